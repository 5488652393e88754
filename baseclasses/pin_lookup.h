// Finding one's way among the pins of anybody's filters. What cannot be found is null or empty.
#pragma once

#include "baseclasses/com_ptr.h"

#include <dshow.h>

#include <vector>

namespace zelto {

std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction);
// The first pin that is not connected.
ComPtr<IPin> FreePin(IBaseFilter* filter, PIN_DIRECTION direction);
ComPtr<IPin> PeerOf(IPin* pin);
ComPtr<IBaseFilter> FilterOf(IPin* pin);
std::vector<ComPtr<IBaseFilter>> FiltersOf(IFilterGraph* graph);

} // namespace zelto
