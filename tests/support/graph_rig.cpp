/*
 * Builds a filter graph for a test and drives it through its states. Filters are added, then
 * connected by Chain or Connect, and RunToCompletion runs the graph, waits for its end event and
 * stops it. State changes go through Settle, because a graph may finish them after the call
 * returns.
 */
#include "tests/support/graph_rig.h"

namespace zelto::test {

GraphRig::GraphRig()
{
    Require(CreateInstance(CLSID_FilterGraph, m_graph));
    Require(Query(m_graph, m_control));
    Require(Query(m_graph, m_events));
    // Without a clock, renderers do not wait for the samples' times, so the graph runs as fast as
    // it can.
    Require(Query<IMediaFilter>(m_graph)->SetSyncSource(nullptr));
}

GraphRig::~GraphRig()
{
    m_control->Stop();
}

void GraphRig::Add(IBaseFilter* filter, LPCWSTR name)
{
    Require(m_graph->AddFilter(filter, name));
}

ComPtr<IBaseFilter> GraphRig::Create(REFCLSID clsid)
{
    ComPtr<IBaseFilter> filter;
    Require(CreateInstance(clsid, filter));
    Add(filter);
    return filter;
}

HRESULT GraphRig::Connect(IBaseFilter* from, IBaseFilter* to, const AM_MEDIA_TYPE* type)
{
    const ComPtr<IPin> output = FreePin(from, PINDIR_OUTPUT);
    const ComPtr<IPin> input = FreePin(to, PINDIR_INPUT);
    // ConnectDirect puts no other filters in between, so the two pins must agree on a type
    // themselves.
    return output && input ? m_graph->ConnectDirect(output, input, type) : VFW_E_NOT_FOUND;
}

void GraphRig::Chain(std::initializer_list<IBaseFilter*> filters)
{
    // Three filters make two connections, 0 to 1 and 1 to 2; a single filter makes none.
    for (size_t i = 1; i < filters.size(); ++i)
        Require(Connect(filters.begin()[i - 1], filters.begin()[i]));
}

HRESULT GraphRig::Run()
{
    // When Run itself meets a filter that refuses to pause, Wine's graph can never be stopped.
    RETURN_IF_FAILED(m_control->Pause());
    return Settle(m_control->Run());
}

HRESULT GraphRig::Settle(HRESULT changed)
{
    // S_FALSE means that the change is still under way; GetState then waits up to 60 seconds for
    // it.
    if (changed != S_FALSE)
        return changed;
    OAFilterState state;
    return m_control->GetState(std::chrono::milliseconds(kPatience / 2).count(), &state);
}

std::optional<GraphEvent> GraphRig::WaitForEnd(std::chrono::milliseconds limit)
{
    GraphEvent event;
    const auto ended = [&] {
        for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageW(&message);
        LONG_PTR first, second;
        // A timeout of 0 leaves the waiting to WaitUntil. Events of other kinds are freed and
        // passed over.
        while (SUCCEEDED(m_events->GetEvent(&event.code, &first, &second, 0))) {
            event.result = static_cast<HRESULT>(first);
            m_events->FreeEventParams(event.code, first, second);
            if (event.code >= EC_COMPLETE && event.code <= EC_ERRORABORT)
                return true;
        }
        return false;
    };
    return WaitUntil(ended, limit) ? std::optional(event) : std::nullopt;
}

HRESULT GraphRig::RunToCompletion()
{
    RETURN_IF_FAILED(Run());
    const std::optional<GraphEvent> end = WaitForEnd();
    // The graph is stopped before the outcome is judged, so it is also stopped when an exception
    // follows.
    const HRESULT stopped = Stop();
    if (!end)
        throw std::runtime_error("the graph neither completes nor aborts");
    // An abort that carries a success code still counts as a failure.
    if (end->code != EC_COMPLETE)
        return FAILED(end->result) ? end->result : E_ABORT;
    return stopped;
}

} // namespace zelto::test
