// The filter between a video chain and its encoder that feeds a preview; <zelto/video_tee.h> has
// its contract.
#pragma once

#include "baseclasses/class_factory.h"

namespace zelto {

HRESULT CreateVideoTee(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
