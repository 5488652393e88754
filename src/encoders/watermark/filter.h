// The watermark filter stamps a picture into the luma of each sample, on the thread that brings it.
// Settings and picture change under the state lock, and only while the filter is stopped.
#pragma once

#include "baseclasses/com_ptr.h"

namespace zelto {

HRESULT CreateWatermark(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
