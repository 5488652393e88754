// A filter graph without a clock, for one test. What only arranges the test throws on a failure.
//
//     GraphRig rig;
//     const auto source = rig.Add<TestSource>(Pictures());
//     const auto sink = rig.Add<RecordingSink>();
//     rig.Chain({source, rig.Create(CLSID_Encoder), sink});
//     ASSERT_OK(rig.RunToCompletion());
#pragma once

#include "baseclasses/pin_lookup.h"
#include "tests/support/check.h"
#include "tests/support/deadline.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_source.h"

namespace zelto::test {

struct GraphEvent {
    LONG code;
    HRESULT result;
};

class GraphRig {
public:
    GraphRig();
    ~GraphRig();

    IFilterGraph2* Graph() const { return m_graph; }

    void Add(IBaseFilter* filter, LPCWSTR name = nullptr);
    template <class Filter, class... Arguments>
    ComPtr<Filter> Add(Arguments&&... arguments)
    {
        const auto filter = MakeObject<Filter>(std::forward<Arguments>(arguments)...);
        Add(filter);
        return filter;
    }
    // Adds a filter that COM creates.
    ComPtr<IBaseFilter> Create(REFCLSID clsid);

    // Connects the first free pins, directly.
    HRESULT Connect(IBaseFilter* from, IBaseFilter* to, const AM_MEDIA_TYPE* type = nullptr);
    void Chain(std::initializer_list<IBaseFilter*> filters);

    // These return once the state is reached.
    HRESULT Pause() { return Settle(m_control->Pause()); }
    HRESULT Run();
    HRESULT Stop() { return Settle(m_control->Stop()); }

    // The next EC_COMPLETE, EC_USERABORT or EC_ERRORABORT; this thread's window messages are
    // dispatched meanwhile.
    std::optional<GraphEvent> WaitForEnd(std::chrono::milliseconds limit = kPatience / 2);
    // Runs, waits for the end and stops. Gives the first failure, an abort's included.
    HRESULT RunToCompletion();

private:
    HRESULT Settle(HRESULT changed);

    ComPtr<IFilterGraph2> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaEvent> m_events;
};

} // namespace zelto::test
