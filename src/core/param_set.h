// Makes parameter sets; <zelto/param_set.h> says what they do.
#pragma once

#include "baseclasses/com_ptr.h"

#include <zelto/param_set.h>

namespace zelto {

/// An empty set, its own lock off and its constraints lock on.
ComPtr<IZDParamSet> NewParamSet();

} // namespace zelto
