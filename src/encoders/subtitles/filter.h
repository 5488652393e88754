// The subpicture encoder passes video through and takes it as the clock of two subtitle streams.
// All three outputs deliver on the thread that brings the video.
#pragma once

#include "baseclasses/com_ptr.h"

namespace zelto {

HRESULT CreateSubpictureEncoder(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
