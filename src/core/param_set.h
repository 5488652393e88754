// The parameter set; <zelto/param_set.h> has its contract. It has no thread lock.
#pragma once

#include "baseclasses/class_factory.h"

#include <zelto/param_set.h>

namespace zelto {

/// An empty set, its own lock off and its constraints lock on.
ComPtr<IZDParamSet> NewParamSet();

HRESULT CreateParamSet(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
