// The creators of the encoder filters.
#pragma once

#include "baseclasses/com_ptr.h"

namespace zelto {

HRESULT CreateAvcEncoder(IUnknown* outer, ComPtr<IUnknown>& object);
HRESULT CreateMpeg4Encoder(IUnknown* outer, ComPtr<IUnknown>& object);
HRESULT CreateMjpegEncoder(IUnknown* outer, ComPtr<IUnknown>& object);
HRESULT CreateNvidiaEncoder(IUnknown* outer, ComPtr<IUnknown>& object);
HRESULT CreateIntelEncoder(IUnknown* outer, ComPtr<IUnknown>& object);
/// No filter: it only tells whether Media Foundation's encoder can be used.
HRESULT CreateMftProbe(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
