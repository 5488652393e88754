// The first filter of a video chain; <zelto/media_type_adjustment.h> has its contract.
#pragma once

#include "baseclasses/class_factory.h"

namespace zelto {

HRESULT CreateMediaTypeAdjustment(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
