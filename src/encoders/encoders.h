// The creators of the software encoder filters.
#pragma once

#include "baseclasses/com_ptr.h"

namespace zelto {

HRESULT CreateAvcEncoder(IUnknown* outer, ComPtr<IUnknown>& object);
HRESULT CreateMpeg4Encoder(IUnknown* outer, ComPtr<IUnknown>& object);
HRESULT CreateMjpegEncoder(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
