/*
 * Builds the row of filters that a source pin's video or audio passes through. A `tail` pin marks
 * the end of the row: each step connects a filter to it and moves it to that filter's output, so
 * the order of the calls is the order of processing. The profile's parameter set decides which
 * optional filters and plug-ins take part. Failures travel as HError, and nothing here removes
 * filters after one.
 */
#include "graph/chains.h"

#include "baseclasses/task_memory.h"
#include "core/trace.h"
#include "core/video_format.h"
#include "graph/plugins/loader.h"
#include "graph/plugins/plugin_list.h"
#include "platform/guid_text.h"
#include "platform/module.h"
#include "platform/text.h"

#include <zelto/classes.h>
#include <zelto/dmo_wrapper.h>
#include <zelto/profile_views.h>

#include <mediaobj.h>

namespace zelto {
namespace {

// Calls the module's own DllGetClassObject instead of CoCreateInstance, so the registry has no say
// in which module serves the class.
ComPtr<IMediaObject> LoadPlugin(const std::filesystem::path& module, REFCLSID clsid)
{
    // Checked and held while COM loads it again by the same name, which then finds the module
    // already loaded. COM keeps it loaded while its object lives, as long as the graph does.
    const Library checked = LoadInstalledPlugin(PluginFolderOf(ThisModulePath()), module);
    // CoLoadLibrary takes a pointer to writable text, hence a copy of the path as a string.
    std::wstring name = FromPath(module);
    const HINSTANCE library = checked ? CoLoadLibrary(name.data(), TRUE) : nullptr;
    const auto address = library ? GetProcAddress(library, "DllGetClassObject") : nullptr;
    if (!address) {
        // Read straight after the failed step, before another call can replace it. An error of 0
        // would turn into a success code, so E_FAIL stands in for it.
        const DWORD error = GetLastError();
        throw HError{error ? HRESULT_FROM_WIN32(error) : E_FAIL};
    }
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    const auto getClassObject =
        reinterpret_cast<GetClassObject>(reinterpret_cast<void (*)()>(address));
    ComPtr<IClassFactory> factory;
    ThrowHError(getClassObject(clsid, __uuidof(IClassFactory), factory.PutVoid()));
    ComPtr<IMediaObject> plugin;
    ThrowHError(factory->CreateInstance(nullptr, __uuidof(IMediaObject), plugin.PutVoid()));
    return plugin;
}

// Hosts the plug-in, a DMO, in a wrapper filter so that it can join the graph. The plug-in gets
// its settings before the wrapper gets the plug-in, in the group that bears the plug-in's name.
ComPtr<IBaseFilter> create_plugin_filter(IZDParamSet* set, const std::wstring& name, REFCLSID clsid,
                                         const std::filesystem::path& module)
{
    const ComPtr<IMediaObject> plugin = LoadPlugin(module, clsid);
    ThrowHError(QueryObjectParamSet(plugin)->SetParamSet(set, ToAnsi(name).c_str()));
    const ComPtr<IBaseFilter> filter = CreateFilter(CLSID_ZDDMOWrapper);
    ComPtr<IZDDmoWrapper> wrapper;
    ThrowHError(Query(filter, wrapper));
    ThrowHError(wrapper->SetDMO(plugin));
    return filter;
}

/// Null for a plug-in that is not installed, which stays out of the chain.
ComPtr<IBaseFilter> insert_plugin(GraphEditor& editor, IPin* tail, const std::string& list,
                                  int index, ZDPluginType type)
try {
    const auto read = [&](const char* key) {
        return GetParamString(editor.ParamSet(), MakeIndexedName(key, index), list);
    };
    const std::wstring name = read(kPluginNameKey), path = read(kPluginPathKey);
    const std::wstring named = read(kPluginClassKey);
    const CLSID clsid = named.empty() ? GUID_NULL : ParseClsid(named);
    // A profile may come from anyone, so its path alone never decides what code runs.
    const auto plugin = FindInstalledPlugin(PluginFolderOf(ThisModulePath()),
                                            editor.InstalledPlugins(), ToPath(path), clsid, type);
    if (!plugin) {
        // The message names the kind only if the profile gives no class, as in "no video plug-in
        // of the plug-in folder is at" and the path.
        const wchar_t* kind = clsid != GUID_NULL      ? L""
                              : type == ZDPluginVideo ? L"video "
                                                      : L"audio ";
        std::wstring orClass;
        if (clsid != GUID_NULL)
            orClass = L" or has the class " + GuidText(clsid);
        kGraphBuilderLog.Error("CZDGraphBuilder::render_plugins: %s left out - no %splug-in of the "
                               "plug-in folder is at %s%s",
                               name, kind, path, orClass);
        return nullptr;
    }
    // Class and module come from the installed entry that was found, not from the profile's text.
    const ComPtr<IBaseFilter> filter =
        create_plugin_filter(editor.ParamSet(), name, plugin->clsid, plugin->module);
    // DirectShow connects only filters that are in the graph already, so this comes before the
    // connection.
    ThrowHError(editor.Graph().AddFilter(filter, name.c_str()));
    editor.connect_pin_to_filter(tail, filter, Link::Intelligent);
    return filter;
} catch (const HError&) {
    kGraphBuilderLog.Error("CZDGraphBuilder::render_plugins: FAILED - insert_plugin");
    throw;
}

/// Moves `tail` behind the stream's plug-ins, and gives their filters.
FilterList render_plugins(GraphEditor& editor, ComPtr<IPin>& tail, const char* lists, int stream,
                          ZDPluginType type)
{
    const std::string list = MakeIndexedName(lists, stream);
    const ULONG count = GetParamUI4(editor.ParamSet(), kPluginCountKey, list);
    FilterList filters;
    for (ULONG i = 0; i < count; ++i) {
        // A plug-in that is left out does not move `tail`. With three listed and the second not
        // installed, the third connects to the output of the first.
        if (ComPtr<IBaseFilter> filter =
                insert_plugin(editor, tail, list, static_cast<int>(i), type)) {
            tail = find_pin(filter, PINDIR_OUTPUT);
            filters.push_back(std::move(filter));
        }
    }
    return filters;
}

bool IsSwitchedOn(IZDParamSet* set, const char* role, const char* key, int stream)
{
    return GetParamInt(set, key, ToAnsi(VideoFilterName(set, role, stream))) != 0;
}

// Looks only at the first type that the pin offers. A pin without types yields an empty type and
// so counts as not YV12, which brings in the colour converter.
bool is_yv12_output(IPin* output)
{
    const CMediaType type = get_first_media_type(output);
    return type.majortype == MEDIATYPE_Video && type.subtype == MEDIASUBTYPE_YV12;
}

/// In pixels. What the calculator was told goes before what the pin says.
ULONGLONG SourceArea(IZDProfile& profile, IPin* source, ULONG stream)
{
    ComPtr<IZDProfileCalculator> calculator;
    ThrowHError(Query(&profile, calculator));
    // Only S_OK counts as an answer; with any other result the pin's first type is used.
    if (TaskMemory<ZDSource> known; calculator->GetSource(known.Put()) == S_OK) {
        // A stream that the known source lacks has an area of 0, so it never counts as larger than
        // the output.
        if (stream >= std::min(known->videoCount, kZDMaxStreams))
            return 0;
        const ZDVideoFormat& format = known->video[stream].format;
        return ULONGLONG{format.width} * format.height;
    }
    const CMediaType type = get_first_media_type(source);
    if (type.majortype != MEDIATYPE_Video)
        throw HError{E_FAIL};
    const BITMAPINFOHEADER bitmap = CVideoInfoHeader2(&type).bmiHeader;
    // The height is negative for a top-down bitmap, so the sign is dropped. The product is formed
    // in 64 bits, where it cannot overflow.
    return std::abs(LONGLONG{bitmap.biWidth} * bitmap.biHeight);
}

// Compares areas, not sides. A source of 1920x1080 has 2073600 pixels against 414720 for an output
// of 720x576, so the resizer goes before the deinterlacer. Equal areas are not larger, and the
// deinterlacer then goes first.
bool is_source_larger(IZDProfile& profile, IPin* source, ULONG stream)
{
    ComPtr<IZDProfileVideo> video;
    ThrowHError(Query(&profile, video));
    ULONG width = 0, height = 0;
    ThrowHError(video->GetSize(&width, &height, stream));
    return SourceArea(profile, source, stream) > ULONGLONG{width} * height;
}

} // namespace

ComPtr<IPin> render_video_chain(GraphEditor& editor, IZDProfile& profile, IPin* source,
                                const StreamId& stream)
{
    IZDParamSet* set = editor.ParamSet();
    const auto add = [&](const char* role) { return editor.add_filter_ex(role, stream); };
    // These three are in every video chain and join the graph before anything is connected. The
    // optional filters are added only once they are known to be needed, so none is left in the
    // graph unconnected.
    const Stage adjustment = add(kMediaTypeRole);
    const Stage resizer = add(kResizerRole);
    const Stage frameRate = add(kFrameRateRole);

    ComPtr<IPin> tail = editor.Append(source, adjustment);
    const auto append = [&](const Stage& stage) { tail = editor.Append(tail, stage); };
    // Asked only after the adjustment filter is connected and has its settings, since both can
    // affect the types that its output offers.
    if (!is_yv12_output(tail))
        append(add(kColorspaceRole));
    // The deinterlacer works on the smaller of the two pictures.
    if (!IsSwitchedOn(set, kDeinterlacerRole, "video.deinterlace", stream.index)) {
        append(resizer);
    } else if (is_source_larger(profile, source, stream.index)) {
        append(resizer);
        append(add(kDeinterlacerRole));
    } else {
        append(add(kDeinterlacerRole));
        append(resizer);
    }
    append(frameRate);
    if (IsSwitchedOn(set, kWatermarkRole, "video.watermark.enabled", stream.index))
        append(add(kWatermarkRole));
    render_plugins(editor, tail, "video.plugingraph", stream.index, ZDPluginVideo);
    return tail;
}

AudioChain render_audio_chain(GraphEditor& editor, IPin* source, const StreamId& stream)
{
    const Stage processor = editor.add_filter_ex(kSoundProcessorRole, stream);
    AudioChain chain{editor.Append(source, processor, Link::Intelligent)};
    // `chain.output` is passed by reference and moves on to the last plug-in's output. Without
    // plug-ins it stays the sound processor's.
    chain.filters =
        render_plugins(editor, chain.output, "audio.plugingraph", stream.index, ZDPluginAudio);
    chain.filters.push_back(processor.filter);
    return chain;
}

void remove_audio_chain(GraphEditor& editor, const AudioChain& chain)
{
    // RemoveFilter also breaks the connections of the filter, so no pin needs to be disconnected
    // first.
    for (const ComPtr<IBaseFilter>& filter : chain.filters)
        editor.Graph().RemoveFilter(filter);
}

} // namespace zelto
