/*
 * Moves a filter between Stopped, Paused and Running and tells its connected pins what the change
 * asks of them. Pause activates the pins, Run goes through Pause when the filter is stopped, and
 * Stop makes the pins inactive again. The state lock covers these changes and the walks over the
 * pin list, while a second lock guards the clock and the graph name. Events and reconnections go
 * to the graph given to JoinFilterGraph.
 */
#include "baseclasses/filter.h"

#include "baseclasses/enumerator.h"
#include "baseclasses/pin.h"
#include "baseclasses/scope_guard.h"

namespace zelto {

CBaseFilter::CBaseFilter(IUnknown* outer, REFCLSID clsid) : ComObject(outer), m_clsid(clsid) {}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* clsid)
{
    return SetOut(clsid, m_clsid);
}

STDMETHODIMP CBaseFilter::Stop()
{
    return Guarded([&] {
        CAutoLock lock(m_stateLock);
        if (m_state.exchange(State_Stopped) == State_Stopped)
            return S_OK;
        HRESULT result = S_OK;
        // A failing pin does not end the loop, since the others must still become inactive. If the
        // second and third of three pins fail, all three are told and the second's code is
        // returned.
        for (CBasePin* pin : ConnectedPins()) {
            const HRESULT hr = Guarded([&] { return pin->Inactive(); });
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        }
        return result;
    });
}

STDMETHODIMP CBaseFilter::Pause()
{
    return Guarded([&] {
        CAutoLock lock(m_stateLock);
        // From Running, only the state changes; the pins stay active and are not told.
        if (IsStopped())
            RETURN_IF_FAILED(ActivatePins());
        m_state = State_Paused;
        return S_OK;
    });
}

HRESULT CBaseFilter::ActivatePins()
{
    const std::vector<CBasePin*> pins = ConnectedPins();
    size_t active = 0;
    // If pin 2 fails, active is 2, so pins 1 and 0 become inactive, in that order; the failed pin
    // is left out.
    ScopeGuard undo([&] {
        while (active > 0)
            pins[--active]->Inactive();
    });
    for (; active < pins.size(); ++active)
        RETURN_IF_FAILED(pins[active]->Active());
    undo.Dismiss();
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME start)
{
    return Guarded([&] {
        CAutoLock lock(m_stateLock);
        // Stored even when the filter already runs, so a repeated Run shifts StreamTime without
        // telling the pins.
        m_startTime = start;
        if (m_state == State_Running)
            return S_OK;
        if (IsStopped())
            RETURN_IF_FAILED(Pause());
        ++m_runCount;
        // Set first: an end of stream that comes while the pins are told must find it.
        m_state = State_Running;
        // A failure leaves the filter Paused, even if it came from Stopped; Stop then makes the
        // pins inactive.
        ScopeGuard undo([&] { m_state = State_Paused; });
        for (CBasePin* pin : ConnectedPins())
            RETURN_IF_FAILED(pin->Run(start));
        undo.Dismiss();
        return S_OK;
    });
}

STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* state)
{
    return SetOut(state, State());
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* clock)
{
    // Declared before the lock, so the old clock is released after the unlocking.
    ComPtr<IReferenceClock> other = clock;
    std::lock_guard lock(m_settingsLock);
    std::swap(m_clock, other);
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** clock)
{
    std::lock_guard lock(m_settingsLock);
    return m_clock.CopyTo(clock);
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& time)
{
    ComPtr<IReferenceClock> clock;
    // The reference keeps the clock alive if SetSyncSource replaces it during GetTime, which runs
    // outside the lock.
    RETURN_IF_FAILED(GetSyncSource(clock.Put()));
    if (!clock)
        return VFW_E_NO_CLOCK;
    RETURN_IF_FAILED(clock->GetTime(&time));
    time -= m_startTime;
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** pins)
{
    // The enumerator keeps this loader, and with it a reference to the filter that owns the pins.
    const auto load = [filter = ComPtr(this)] {
        CAutoLock lock(filter->m_stateLock);
        const std::vector<CBasePin*> current = filter->Pins();
        return std::vector<ComPtr<IPin>>(current.begin(), current.end());
    };
    return Enumerator<IEnumPins, IPin*, ComPtr<IPin>>::Create(load, pins);
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR id, IPin** pin)
{
    RETURN_IF_FAILED(SetOut(pin, nullptr));
    if (!id)
        return E_POINTER;
    return Guarded([&] {
        CAutoLock lock(m_stateLock);
        for (CBasePin* candidate : Pins()) {
            if (candidate->Name() == id)
                return ComPtr(candidate).CopyTo(pin);
        }
        return VFW_E_NOT_FOUND;
    });
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* info)
{
    RETURN_IF_FAILED(SetOut(info, FILTER_INFO{}));
    info->pGraph = ComPtr(Graph()).Detach();
    std::lock_guard lock(m_settingsLock);
    // copy writes no terminator; the cleared FILTER_INFO supplies it, as the last place is left
    // alone.
    m_graphName.copy(info->achName, std::size(info->achName) - 1);
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name)
{
    m_graph = graph;
    // A null graph gives a null sink, so NotifyEvent then returns E_NOTIMPL.
    m_eventSink = Query<IMediaEventSink>(graph).Get();
    return Guarded([&] {
        std::lock_guard lock(m_settingsLock);
        m_graphName = name ? name : L"";
        return S_OK;
    });
}

HRESULT CBaseFilter::NotifyEvent(LONG code, LONG_PTR first, LONG_PTR second)
{
    if (code == EC_COMPLETE)
        second = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    // Loaded once, so the test and the call see the same pointer.
    IMediaEventSink* sink = m_eventSink;
    return sink ? sink->Notify(code, first, second) : E_NOTIMPL;
}

HRESULT CBaseFilter::AbortStreaming(HRESULT failure)
{
    NotifyEvent(EC_ERRORABORT, failure);
    return failure;
}

HRESULT CBaseFilter::ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* type)
{
    if (!Graph())
        return VFW_E_NOT_IN_GRAPH;
    const auto graph = Query<IFilterGraph2>(Graph());
    if (!graph)
        return Graph()->Reconnect(pin);
    if (!type)
        return graph->ReconnectEx(pin, nullptr);
    // The type may be the pin's own, which the disconnection clears.
    const CMediaType copy(*type);
    return graph->ReconnectEx(pin, &copy);
}

std::vector<CBasePin*> CBaseFilter::Pins()
{
    std::vector<CBasePin*> pins;
    for (int i = 0, count = GetPinCount(); i < count; ++i)
        pins.push_back(GetPin(i));
    return pins;
}

std::vector<CBasePin*> CBaseFilter::ConnectedPins()
{
    std::vector<CBasePin*> pins = Pins();
    std::erase_if(pins, [](const CBasePin* pin) { return !pin->IsConnected(); });
    return pins;
}

} // namespace zelto
