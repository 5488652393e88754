/*
 * Provides the steps from which the chains are built: create a filter, add it to the graph,
 * connect it and give it its settings. A role read from the profile's parameter set names the
 * filter's class and, if there is one, the adapter around it. Filters that go through AddListed or
 * List are recorded in the caller's list, by which they can be removed later. Apart from
 * TryConnect, which returns its result, failures are thrown as HError.
 */
#include "graph/graph_editor.h"

#include "core/object_table.h"
#include "graph/plugins/loader.h"
#include "platform/module.h"

namespace zelto {
namespace {

// The adapter is the outer object of a COM aggregate and the filter the inner one. By the rules of
// aggregation, a query on the returned filter goes to the adapter, so set_filter_params can reach
// an interface that only the adapter has.
ComPtr<IBaseFilter> CreateInAdapter(REFCLSID clsid, REFCLSID adapterClsid)
{
    ComPtr<IUnknown> adapter;
    if (adapterClsid != GUID_NULL)
        CreateObjectInstance(adapterClsid, adapter);
    ComPtr<IUnknown> inner;
    ThrowHError(CreateObjectInstance(clsid, inner, adapter));
    if (adapter) {
        ComPtr<IZDParamSetProxy> proxy;
        ThrowHError(Query(adapter, proxy));
        ThrowHError(proxy->SetFilter(inner));
    }
    ComPtr<IBaseFilter> filter;
    ThrowHError(Query(inner, filter));
    return filter;
}

template <class Char>
const Char* NullIfEmpty(const std::basic_string<Char>& text)
{
    // The pointer belongs to `text` and is good only as long as that string lives.
    return text.empty() ? nullptr : text.c_str();
}

} // namespace

ComPtr<IPin> find_pin(IBaseFilter* filter, PIN_DIRECTION direction)
{
    ComPtr<IPin> pin = FreePin(filter, direction);
    if (!pin)
        throw HError{VFW_E_NOT_FOUND};
    return pin;
}

CMediaType get_first_media_type(IPin* pin)
{
    std::vector<CMediaType> types;
    ThrowHError(GetMediaTypes(pin, types));
    // A pin that offers nothing gives an empty type instead of an error, so callers have to look
    // at the major type.
    return types.empty() ? CMediaType() : std::move(types.front());
}

ComPtr<IBaseFilter> CreateFilter(REFCLSID clsid)
{
    return CreateInAdapter(clsid, GUID_NULL);
}

GraphEditor::GraphEditor(IGraphBuilder& graph, IUnknown& profile, FilterList& added)
    : m_graph(graph), m_added(added)
{
    ThrowHError(QueryObjectParamSet(&profile)->GetParamSet(m_set.Put(), nullptr));
}

const PluginList& GraphEditor::InstalledPlugins()
{
    // The folder is listed on first use and once per editor, so a profile without plug-ins costs
    // no search.
    if (!m_plugins)
        m_plugins = ListPluginsOrNone(PluginFolderOf(ThisModulePath()));
    return *m_plugins;
}

Stage GraphEditor::add_filter(const RoleEntry& role)
{
    const CLSID clsid = ParseClsid(role.clsid);
    const ComPtr<IBaseFilter> filter =
        CreateInAdapter(clsid, role.proxy.empty() ? GUID_NULL : ParseClsid(role.proxy));
    AddListed(filter, NullIfEmpty(role.name));
    return {filter, role.name};
}

Stage GraphEditor::add_filter_ex(const char* role, const StreamId& stream)
{
    return add_filter(ReadRole(m_set, role, stream));
}

void GraphEditor::AddListed(IBaseFilter* filter, LPCWSTR name)
{
    // A filter that the graph refuses is never listed.
    ThrowHError(m_graph.AddFilter(filter, name));
    List(filter);
}

void GraphEditor::List(IBaseFilter* filter)
{
    m_added.push_back(filter);
}

void GraphEditor::set_filter_params(const Stage& stage)
{
    // A filter without this interface takes no settings and is passed over. The temporary string
    // lasts until SetParamSet returns.
    if (const auto receiver = Query<IZDObjectParamSet>(stage.filter))
        ThrowHError(receiver->SetParamSet(m_set, NullIfEmpty(ToAnsi(stage.group))));
}

HRESULT GraphEditor::TryConnect(IPin* output, IBaseFilter* filter, Link link)
{
    const ComPtr<IPin> input = FreePin(filter, PINDIR_INPUT);
    if (!input)
        return VFW_E_NOT_FOUND;
    // ConnectDirect joins just these two pins, while Connect may put further filters between them.
    return link == Link::Direct ? m_graph.ConnectDirect(output, input, nullptr)
                                : m_graph.Connect(output, input);
}

void GraphEditor::connect_pin_to_filter(IPin* output, IBaseFilter* filter, Link link)
{
    ThrowHError(TryConnect(output, filter, link));
}

void GraphEditor::connect_filters(IBaseFilter* upstream, IBaseFilter* downstream)
{
    connect_pin_to_filter(find_pin(upstream, PINDIR_OUTPUT), downstream);
}

// The stage's filter must be in the graph already. The pin returned is the `tail` for the next
// call.
ComPtr<IPin> GraphEditor::Append(IPin* tail, const Stage& stage, Link link)
{
    connect_pin_to_filter(tail, stage.filter, link);
    // Settings decide the output type, so they go in before the output connects.
    set_filter_params(stage);
    return find_pin(stage.filter, PINDIR_OUTPUT);
}

} // namespace zelto
