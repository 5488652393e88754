// GraphEditor is the single steps of building: it creates the filters that a profile names, adds
// them to a graph, connects them and hands them their settings. Failures are thrown as HError.
#pragma once

#include "baseclasses/media_type.h"
#include "baseclasses/pin_lookup.h"
#include "graph/plugins/plugin_list.h"
#include "graph/roles.h"

#include <optional>

namespace zelto {

using FilterList = std::vector<ComPtr<IBaseFilter>>;

/// A filter in the graph, and the object of the profile that holds its settings.
struct Stage {
    ComPtr<IBaseFilter> filter;
    std::wstring group;
};

/// Whether the graph manager may put decoders and converters into a connection.
enum class Link { Direct, Intelligent };

/// The first pin that is not connected; throws VFW_E_NOT_FOUND.
ComPtr<IPin> find_pin(IBaseFilter* filter, PIN_DIRECTION direction);
/// A type of null GUIDs if the pin proposes none.
CMediaType get_first_media_type(IPin* pin);
ComPtr<IBaseFilter> CreateFilter(REFCLSID clsid);

class GraphEditor {
public:
    /// What add_filter and AddListed put into the graph is appended to `added`.
    GraphEditor(IGraphBuilder& graph, IUnknown& profile, FilterList& added);

    IGraphBuilder& Graph() const { return m_graph; }
    IZDParamSet* ParamSet() const { return m_set; }

    /// The filter is aggregated into its adapter, if the role has one that can be created.
    Stage add_filter(const RoleEntry& role);
    Stage add_filter_ex(const char* role, const StreamId& stream);
    void AddListed(IBaseFilter* filter, LPCWSTR name);
    /// Appends a filter that is in the graph already to `added`.
    void List(IBaseFilter* filter);
    /// Does nothing for a filter without IZDObjectParamSet.
    void set_filter_params(const Stage& stage);

    /// The plug-ins of the plug-in folder, listed at the first call, so once for a whole graph.
    const PluginList& InstalledPlugins();

    /// Gives the result of the connection, which the caller may try to mend.
    HRESULT TryConnect(IPin* output, IBaseFilter* filter, Link link = Link::Direct);
    void connect_pin_to_filter(IPin* output, IBaseFilter* filter, Link link = Link::Direct);
    void connect_filters(IBaseFilter* upstream, IBaseFilter* downstream);
    /// Connects and configures the stage, and gives its output pin.
    ComPtr<IPin> Append(IPin* tail, const Stage& stage, Link link = Link::Direct);

private:
    IGraphBuilder& m_graph;
    ComPtr<IZDParamSet> m_set;
    FilterList& m_added;
    std::optional<PluginList> m_plugins;
};

} // namespace zelto
