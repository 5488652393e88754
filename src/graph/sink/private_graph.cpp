#include "graph/sink/private_graph.h"

#include "baseclasses/source.h"
#include "core/object_table.h"

#include <zelto/classes.h>
#include <zelto/graph_builder.h>

namespace zelto {
namespace {

ZELTO_GUID(kSourceClass, 07C23B01, E821, 4AC1, 8339, 5D68CD9FABAA);

constexpr std::size_t kMaxStreams = 256;

HRESULT RenderGraph(IGraphBuilder* graph, std::span<const ZDRenderPin> entries, IZDProfile* profile,
                    LPCWSTR fileName, bool previewOnly)
{
    ComPtr<IZDGraphBuilder> builder;
    RETURN_IF_FAILED(CreateObjectInstance(CLSID_ZDGraphBuilder, builder));
    RETURN_IF_FAILED(builder->SetFilterGraph(graph));
    RETURN_IF_FAILED(builder->SetProfile(profile));
    RETURN_IF_FAILED(builder->SetFileName(fileName));
    // The builder wants an array even when there are no streams.
    constexpr ZDRenderPin kNone{};
    return builder->render_graph_ex(entries.empty() ? &kNone : entries.data(),
                                    static_cast<int>(std::min(entries.size(), kMaxStreams)),
                                    previewOnly);
}

HRESULT SendEventsTo(IGraphBuilder* graph, HWND window)
{
    ComPtr<IMediaEventEx> events;
    RETURN_IF_FAILED(Query(graph, events));
    return events->SetNotifyWindow(reinterpret_cast<OAHWND>(window), MessageWindow::kMessage, 0);
}

} // namespace

CZeltoDigitalGraph::CZeltoDigitalGraph(CBaseFilter& renderer)
    : m_renderer(renderer), m_window([this] { OnGraphEvent(); })
{
}

HRESULT CZeltoDigitalGraph::BuildGraph(std::span<const Input> inputs, IZDProfile* profile,
                                       LPCWSTR fileName, bool previewOnly)
{
    if (!profile || !fileName)
        return E_INVALIDARG;
    ComPtr<IGraphBuilder> graph;
    RETURN_IF_FAILED(CreateInstance(CLSID_FilterGraph, graph));

    const auto source = MakeObject<CSource>(nullptr, kSourceClass);
    std::vector<ComPtr<CZeltoDigitalInputPin>> pins;
    std::vector<CZeltoDigitalInputPin::Preview> previews; // the entries hold no references
    std::vector<ZDRenderPin> entries;
    for (const auto& [pin, index] : inputs) {
        auto& stream = source->AddStream<CZeltoDigitalSourceStream>(
            L"Output " + std::to_wstring(index), pin->DescribeConnection());
        const auto& preview = previews.emplace_back(pin->GetPreview());
        entries.push_back({&stream, preview.filter, preview.filter ? preview.window : nullptr});
        pins.push_back(pin);
    }
    RETURN_IF_FAILED(graph->AddFilter(source, nullptr));
    RETURN_IF_FAILED(RenderGraph(graph, entries, profile, fileName, previewOnly));
    RETURN_IF_FAILED(SendEventsTo(graph, m_window.Handle()));

    m_attached = std::move(pins);
    for (std::size_t i = 0; i < entries.size(); ++i)
        m_attached[i]->AttachStream(static_cast<CZeltoDigitalSourceStream*>(entries[i].pin));
    const std::lock_guard lock(m_graphLock);
    m_graph = graph;
    m_finishing = false;
    return S_OK;
}

HRESULT CZeltoDigitalGraph::DestroyGraph()
{
    const ComPtr<IGraphBuilder> graph = Graph();
    // Stopping also sends home the threads that wait inside the graph, from upstream or ending
    // its streams.
    const HRESULT stopped = graph ? Control(&IMediaControl::Stop) : S_OK;
    for (std::thread& ending : std::exchange(m_endings, {}))
        ending.join();
    if (!graph)
        return S_OK;
    for (const ComPtr<CZeltoDigitalInputPin>& pin : std::exchange(m_attached, {}))
        pin->AttachStream(nullptr);
    const HRESULT silenced = SendEventsTo(graph, nullptr);
    const std::lock_guard lock(m_graphLock);
    m_graph.Reset();
    return FAILED(stopped) ? stopped : silenced;
}

HRESULT CZeltoDigitalGraph::FinishStreams(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<CZeltoDigitalInputPin*> open;
    for (const ComPtr<CZeltoDigitalInputPin>& pin : m_attached) {
        if (!pin->IsAtEndOfStream())
            open.push_back(pin.Get());
    }
    if (open.empty())
        return S_OK;
    {
        const std::lock_guard lock(m_graphLock);
        m_finishing = true;
    }
    // Renderers hold what comes while they are paused, and report their end only while they run;
    // the host's graph has paused this one on its way to Stop.
    RETURN_IF_FAILED(Control(&IMediaControl::Run));
    // An end can take long to go through (a converter fills out the last picture's time, an
    // encoder writes what it holds), and one stream's end may wait for another's.
    RETURN_IF_FAILED(Guarded([&] {
        for (CZeltoDigitalInputPin* pin : open)
            m_endings.emplace_back([this, pin, deadline] { EndStream(*pin, deadline); });
        return S_OK;
    }));
    return WaitForCompletion(deadline);
}

void CZeltoDigitalGraph::EndStream(CZeltoDigitalInputPin& pin,
                                   std::chrono::steady_clock::time_point deadline)
{
    // As any streaming thread does, so that the wait for completion hears of it at once.
    if (const HRESULT hr = pin.EndStream(deadline); FAILED(hr)) {
        if (const auto events = Query<IMediaEventSink>(Graph()))
            events->Notify(EC_ERRORABORT, hr, 0);
    }
}

HRESULT CZeltoDigitalGraph::WaitForCompletion(std::chrono::steady_clock::time_point deadline)
{
    ComPtr<IMediaEvent> events;
    RETURN_IF_FAILED(Query(Graph(), events));
    // Wine's GetEvent does not wait, whatever time it is given.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    LONG outcome = 0;
    if (events->WaitForCompletion(static_cast<LONG>(std::max<long long>(left.count(), 0)),
                                  &outcome) != S_OK)
        return VFW_E_TIMEOUT;
    if (outcome == EC_COMPLETE)
        return S_OK;
    if (outcome == EC_USERABORT)
        return E_ABORT;
    LONG code;
    LONG_PTR first, second;
    while (SUCCEEDED(events->GetEvent(&code, &first, &second, 0))) {
        events->FreeEventParams(code, first, second);
        if (code == EC_ERRORABORT && FAILED(static_cast<HRESULT>(first)))
            return static_cast<HRESULT>(first);
    }
    return E_FAIL;
}

ComPtr<IGraphBuilder> CZeltoDigitalGraph::Graph()
{
    const std::lock_guard lock(m_graphLock);
    return m_graph;
}

HRESULT CZeltoDigitalGraph::Control(decltype(&IMediaControl::Run) change)
{
    ComPtr<IMediaControl> control;
    RETURN_IF_FAILED(Query(Graph(), control));
    return (control.Get()->*change)();
}

void CZeltoDigitalGraph::OnGraphEvent()
{
    // Held throughout, so that no event of this run reaches the host after Stop has returned.
    const std::lock_guard lock(m_graphLock);
    if (m_finishing)
        return;
    const auto events = Query<IMediaEventEx>(m_graph);
    LONG code;
    LONG_PTR first, second;
    // The graph posts a message for each event, so those behind the one passed on come with the
    // next messages.
    while (events && SUCCEEDED(events->GetEvent(&code, &first, &second, 0))) {
        events->FreeEventParams(code, first, second);
        if (code == EC_COMPLETE || code == EC_USERABORT || code == EC_ERRORABORT) {
            m_renderer.NotifyEvent(
                code, first, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(&m_renderer)));
            return;
        }
    }
}

} // namespace zelto
