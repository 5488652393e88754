#include "baseclasses/pin_lookup.h"

namespace zelto {

std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction)
{
    std::vector<ComPtr<IPin>> pins;
    ComPtr<IEnumPins> enumerator;
    if (FAILED(filter->EnumPins(enumerator.Put())))
        return pins;
    for (ComPtr<IPin> pin; enumerator->Next(1, pin.Put(), nullptr) == S_OK;) {
        PIN_DIRECTION found;
        if (SUCCEEDED(pin->QueryDirection(&found)) && found == direction)
            pins.push_back(pin);
    }
    return pins;
}

ComPtr<IPin> FreePin(IBaseFilter* filter, PIN_DIRECTION direction)
{
    for (const ComPtr<IPin>& pin : PinsOf(filter, direction)) {
        if (!PeerOf(pin))
            return pin;
    }
    return nullptr;
}

ComPtr<IPin> PeerOf(IPin* pin)
{
    ComPtr<IPin> peer;
    return SUCCEEDED(pin->ConnectedTo(peer.Put())) ? peer : nullptr;
}

ComPtr<IBaseFilter> FilterOf(IPin* pin)
{
    PIN_INFO info{};
    return SUCCEEDED(pin->QueryPinInfo(&info)) ? ComPtr<IBaseFilter>::Adopt(info.pFilter) : nullptr;
}

std::vector<ComPtr<IBaseFilter>> FiltersOf(IFilterGraph* graph)
{
    std::vector<ComPtr<IBaseFilter>> filters;
    ComPtr<IEnumFilters> enumerator;
    if (FAILED(graph->EnumFilters(enumerator.Put())))
        return filters;
    for (ComPtr<IBaseFilter> filter; enumerator->Next(1, filter.Put(), nullptr) == S_OK;)
        filters.push_back(filter);
    return filters;
}

} // namespace zelto
