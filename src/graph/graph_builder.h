// The graph builder; <zelto/graph_builder.h> has its contract. It works on its caller's thread.
#pragma once

#include "baseclasses/class_factory.h"

namespace zelto {

HRESULT CreateGraphBuilder(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
