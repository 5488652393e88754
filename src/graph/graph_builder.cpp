/*
 * Implements the COM object that turns a profile, a graph and a file name into a rendered graph.
 * The caller sets these three in any order, and rendering is refused until all are there. Each
 * source pin then goes through one StreamRenderer, and the filters listed in `m_added` are what
 * Reset takes out again, on request or after a failed render. Exceptions from the rendering code
 * end at this object's methods and become HRESULTs.
 */
#include "graph/graph_builder.h"

#include "baseclasses/pin_lookup.h"
#include "core/trace.h"
#include "graph/stream_renderer.h"

namespace zelto {
namespace {

/// The first filter or pin of the graph that has the interface.
template <class Interface>
ComPtr<Interface> FindInterfaceInGraph(IFilterGraph* graph)
{
    // Each filter is asked first, then its input pins, then its output pins, before the next
    // filter has its turn. Without a match the result is null.
    for (const ComPtr<IBaseFilter>& filter : FiltersOf(graph)) {
        if (const auto found = Query<Interface>(filter))
            return found;
        for (const PIN_DIRECTION direction : {PINDIR_INPUT, PINDIR_OUTPUT}) {
            for (const ComPtr<IPin>& pin : PinsOf(filter, direction)) {
                if (const auto found = Query<Interface>(pin))
                    return found;
            }
        }
    }
    return nullptr;
}

void OfferFileName(IFilterGraph* graph, LPCOLESTR name)
{
    const auto sink = FindInterfaceInGraph<IFileSinkFilter>(graph);
    // A graph without a file sink is no error, since the name may be set before there is anything
    // to write to.
    if (!sink || FAILED(sink->SetFileName(name, nullptr)))
        return;
    if (const auto sinkWithMode = FindInterfaceInGraph<IFileSinkFilter2>(graph))
        sinkWithMode->SetMode(AM_FILE_OVERWRITE);
}

HRESULT CheckPinsAreFree(std::span<const ZDRenderPin> entries)
{
    for (const ZDRenderPin& entry : entries) {
        if (!entry.pin)
            return E_POINTER;
        // Any answer but VFW_E_NOT_CONNECTED, other failures included, counts as a pin in use.
        if (ComPtr<IPin> peer; entry.pin->ConnectedTo(peer.Put()) != VFW_E_NOT_CONNECTED)
            return VFW_E_ALREADY_CONNECTED;
    }
    return S_OK;
}

template <class Interface>
HRESULT Keep(ComPtr<Interface>& member, Interface* object)
{
    // A null argument is refused and leaves the object held so far in place.
    if (!object)
        return E_POINTER;
    member = object;
    return S_OK;
}

template <class Interface>
HRESULT HandOut(const ComPtr<Interface>& member, Interface** result)
{
    RETURN_IF_FAILED(member.CopyTo(result));
    return member ? S_OK : E_NOINTERFACE;
}

class CZDGraphBuilder final : public ComObject<IZDGraphBuilder> {
public:
    using ComObject::ComObject;

    STDMETHODIMP SetProfile(IZDProfile* profile) override { return Keep(m_profile, profile); }
    STDMETHODIMP GetProfile(IZDProfile** profile) override { return HandOut(m_profile, profile); }
    STDMETHODIMP SetFilterGraph(IGraphBuilder* graph) override { return Keep(m_graph, graph); }
    STDMETHODIMP GetFilterGraph(IGraphBuilder** graph) override { return HandOut(m_graph, graph); }

    STDMETHODIMP SetFileName(LPCOLESTR name) override
    {
        return Guarded([&] {
            if (m_graph)
                OfferFileName(m_graph, name);
            // Kept even if a sink took it, because rendering needs it later. A null name clears
            // it, and the builder is then no longer ready.
            m_fileName = name ? Bstr(name) : Bstr();
            return S_OK;
        });
    }
    STDMETHODIMP GetFileName(BSTR* name) override
    {
        return m_fileName.Get() ? CopyToBstr(m_fileName.View(), name) : SetOut(name, nullptr);
    }

    STDMETHODIMP render_graph_ex(const ZDRenderPin* entries, int count, BOOL previewOnly) override
    {
        if (!is_ready())
            return FailRender(VFW_E_CANNOT_RENDER);
        if (!entries)
            return E_POINTER;
        // A negative count is treated as 0, which renders no streams.
        const std::span streams(entries, std::max(count, 0));
        // All pins are checked before the first filter is added. A refusal here returns without
        // Reset, so an earlier rendering stays in the graph.
        RETURN_IF_FAILED(CheckPinsAreFree(streams));
        const HRESULT hr = Guarded([&] {
            StreamRenderer renderer(*m_graph, *m_profile, m_fileName.Get(), m_added,
                                    previewOnly ? RenderMode::Preview : RenderMode::Encode);
            for (const ZDRenderPin& entry : streams)
                renderer.Render(entry);
            // A preview keeps the clock, as it has to run in real time.
            return previewOnly ? S_OK : RemoveClock();
        });
        return FAILED(hr) ? FailRender(hr) : hr;
    }

    STDMETHODIMP Reset() override
    {
        if (!is_ready())
            return VFW_E_CANNOT_RENDER;
        // The list is emptied before the removal starts, so a second Reset finds nothing to do.
        // The old list lives until the loop ends.
        for (const ComPtr<IBaseFilter>& filter : std::exchange(m_added, {}))
            m_graph->RemoveFilter(filter);
        return S_OK;
    }

private:
    bool is_ready() const
    {
        constexpr std::size_t kShortestFileName = 4;
        // The file name is required for a preview too. A name of four characters such as "a.ts"
        // passes, and "a.b" does not.
        return m_graph && m_profile && m_fileName.View().size() >= kShortestFileName;
    }

    /// Without a clock the graph runs as fast as its filters can.
    HRESULT RemoveClock()
    {
        ComPtr<IMediaFilter> graph;
        RETURN_IF_FAILED(Query(m_graph, graph));
        return graph->SetSyncSource(nullptr);
    }

    HRESULT FailRender(HRESULT failure)
    {
        kGraphBuilderLog.Error("CZDGraphBuilder::render_graph_ex: FAILED");
        // The result of Reset is ignored, so the caller learns why the rendering failed and not
        // how the cleaning up went.
        Reset();
        return failure;
    }

    ComPtr<IZDProfile> m_profile;
    ComPtr<IGraphBuilder> m_graph;
    Bstr m_fileName;
    FilterList m_added;
};

} // namespace

HRESULT CreateGraphBuilder(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<CZDGraphBuilder>(outer, object);
}

} // namespace zelto
