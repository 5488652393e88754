// The system object: it asks each system handler whether its encoder can run on this machine.
#pragma once

#include "baseclasses/com_ptr.h"

namespace zelto {

HRESULT CreateSystem(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
