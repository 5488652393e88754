// CBaseFilter is a filter's state, its place in a graph and its list of pins.
//
// Threads and locks, for all filters built on these classes:
// - State changes come from the graph's thread and hold the state lock. Stop waits for streaming
//   threads under it, so a streaming thread never takes it; State and NotifyEvent need no lock.
//   A filter whose change may take long can hold a lock of its own, taken before the state lock,
//   and take the state lock only where it touches its pins; what it keeps of them past that holds
//   a reference to each.
// - The order is: state lock, then a filter's receive lock, then the receive locks downstream.
// - Pins connect and disconnect without a lock. The graph manager makes those calls one at a time,
//   and a reconnection runs against the stream, which would turn any lock order around.
// - Flushes take no lock, since they must get past a streaming thread that waits.
#pragma once

#include "baseclasses/critical_section.h"
#include "baseclasses/media_type.h"
#include "baseclasses/unknown.h"

#include <string>

namespace zelto {

class CBasePin;

class CBaseFilter : public ComObject<Chain<IBaseFilter, IMediaFilter, IPersist>, IAMovieSetup> {
public:
    CBaseFilter(IUnknown* outer, REFCLSID clsid);

    // The filter owns its pins. If they come and go, the state lock guards the list.
    virtual int GetPinCount() = 0;
    // Null for an index out of range.
    virtual CBasePin* GetPin(int index) = 0;

    STDMETHODIMP GetClassID(CLSID* clsid) override;
    // Makes the connected pins inactive. The state is Stopped before the first one is.
    STDMETHODIMP Stop() override;
    // From Stopped, makes the connected pins active: all of them, or none after a failure.
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD timeout, FILTER_STATE* state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
    STDMETHODIMP EnumPins(IEnumPins** pins) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }
    // It is the module that registers filters.
    STDMETHODIMP Register() override { return S_FALSE; }
    STDMETHODIMP Unregister() override { return S_FALSE; }

    CCritSec& StateLock() const { return m_stateLock; }
    FILTER_STATE State() const { return m_state; }
    bool IsStopped() const { return m_state == State_Stopped; }
    // How often the filter has started to run.
    unsigned RunCount() const { return m_runCount; }

    // The graph that the filter has joined, or null.
    IFilterGraph* Graph() const { return m_graph; }
    // The clock's time since the start given to Run; VFW_E_NO_CLOCK without a clock.
    HRESULT StreamTime(REFERENCE_TIME& time);

    // EC_COMPLETE gets the filter as its second parameter. E_NOTIMPL outside a graph.
    HRESULT NotifyEvent(LONG code, LONG_PTR first = 0, LONG_PTR second = 0);
    // Tells the graph that streaming has failed, with EC_ERRORABORT, and returns the failure.
    HRESULT AbortStreaming(HRESULT failure);
    // Has the graph break a pin's connection and make it again, with the type if one is given.
    HRESULT ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* type);

protected:
    // The pins as they are now.
    std::vector<CBasePin*> Pins();

    std::atomic<FILTER_STATE> m_state = State_Stopped;

private:
    std::vector<CBasePin*> ConnectedPins();
    HRESULT ActivatePins();

    const CLSID m_clsid;
    mutable CCritSec m_stateLock;
    std::atomic<unsigned> m_runCount = 0;
    std::atomic<REFERENCE_TIME> m_startTime = 0;
    // The graph owns the filter, so these two are not counted.
    std::atomic<IFilterGraph*> m_graph = nullptr;
    std::atomic<IMediaEventSink*> m_eventSink = nullptr;

    std::mutex m_settingsLock; // guards what follows; taken last
    std::wstring m_graphName;
    ComPtr<IReferenceClock> m_clock;
};

} // namespace zelto
