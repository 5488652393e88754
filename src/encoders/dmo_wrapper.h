// The filter that runs a DirectX Media Object with one YV12 input and one output. The object works
// on the upstream filter's thread, and answers for the interfaces that the filter lacks.
#pragma once

#include "baseclasses/com_ptr.h"

namespace zelto {

HRESULT CreateDmoWrapper(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
