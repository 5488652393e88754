/*
 * Turns each source pin into a chain of filters, chosen by the pin's first media type, and ends it
 * in a preview renderer or in the muxer. The codec for a stream comes from the profile under the
 * stream's number, so the order of the Render calls decides which settings a pin gets. Streams
 * find their shared muxer by its name in the graph, so the first one that needs it also creates
 * the file writer. Failures are thrown and end the render, except that a failed audio preview or a
 * missing audio encoder is worked around.
 */
#include "graph/stream_renderer.h"

#include "core/trace.h"
#include "core/zero_renderer.h"

#include <zelto/foreign/classes.h>
#include <zelto/foreign/media_subtypes.h>

namespace zelto {
namespace {

constexpr const ComponentLog& kLog = kGraphBuilderLog;

/// The rate control that only gathers statistics.
constexpr int kFirstPass = 3;

bool IsPassedThroughAudio(REFGUID subtype)
{
    return subtype == MEDIASUBTYPE_DOLBY_AC3 || subtype == kSubtypeOtherAc3 ||
           subtype == kSubtypeWaveAc3 || subtype == MEDIASUBTYPE_DTS || subtype == kSubtypeWaveDts;
}

// A renderer with IVideoWindow becomes a child that fills the window: a client area of 640 by 480
// gives position 0, 0 and that size. A windowless one is only told where to draw. One with neither
// interface is left alone, and that is no failure.
HRESULT HandOverWindow(IBaseFilter* renderer, HWND window)
{
    if (const auto child = Query<IVideoWindow>(renderer)) {
        RECT area{};
        GetClientRect(window, &area);
        RETURN_IF_FAILED(child->put_Owner(reinterpret_cast<OAHWND>(window)));
        RETURN_IF_FAILED(child->SetWindowPosition(area.left, area.top, area.right - area.left,
                                                  area.bottom - area.top));
        RETURN_IF_FAILED(child->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS));
        return child->put_AutoShow(OATRUE);
    }
    const auto windowless = Query<IVMRWindowlessControl>(renderer);
    return windowless ? windowless->SetVideoClippingWindow(window) : S_OK;
}

// IFileSinkFilter is required, IFileSinkFilter2 is not. The mode is set before the name, so that
// it is already in force when the writer learns of its file; a refusal of the mode is ignored.
HRESULT SetOutputFile(IBaseFilter* writer, LPCWSTR name)
{
    ComPtr<IFileSinkFilter> sink;
    RETURN_IF_FAILED(Query(writer, sink));
    if (const auto sinkWithMode = Query<IFileSinkFilter2>(writer))
        sinkWithMode->SetMode(AM_FILE_OVERWRITE);
    return sink->SetFileName(name, nullptr);
}

/// The muxers write through an IStream on the writer's input pin, which Wine's File Writer lacks.
void ConnectMuxerToWriter(GraphEditor& editor, IBaseFilter* muxer, const Stage& writer,
                          const std::wstring& clsid)
{
    // Tried without throwing, so that the log can name the likely cause first. The message appears
    // only if the writer still has a free input pin and that pin lacks IStream; any failure is
    // thrown below.
    const HRESULT hr = editor.TryConnect(find_pin(muxer, PINDIR_OUTPUT), writer.filter);
    if (const ComPtr<IPin> input = FreePin(writer.filter, PINDIR_INPUT);
        FAILED(hr) && input && !Query<IStream>(input))
        kLog.Error("CZDGraphBuilder::add_muxer_and_sink: FAILED - %s - the file writer %s has no "
                   "IStream on its input pin, as Wine's File Writer has none: register one that "
                   "has, such as ZeltoCompanion's, in the process with CoRegisterClassObject",
                   HResultText(hr), clsid);
    ThrowHError(hr);
}

} // namespace

// The file name is kept as a pointer and the profile as a reference, so both must outlive this
// object. The rate control is read once, and a later change to the profile does not reach this
// render.
StreamRenderer::StreamRenderer(IGraphBuilder& graph, IZDProfile& profile, LPCWSTR fileName,
                               FilterList& added, RenderMode mode)
    : m_editor(graph, profile, added), m_profile(profile), m_fileName(fileName), m_mode(mode)
{
    ThrowHError(profile.GetRateCtrl(&m_rateControl));
}

void StreamRenderer::Render(const ZDRenderPin& entry)
{
    const CMediaType type = get_first_media_type(entry.pin);
    // The tests by subtype come before those by major type, because a passed-through format under
    // MEDIATYPE_Audio would otherwise be sent to an encoder. A pin that fits no branch stays
    // unconnected, without an error.
    if (type.subtype == MEDIASUBTYPE_DVD_SUBPICTURE && m_mode == RenderMode::Encode) {
        connect_stream_to_muxer(entry.pin);
    } else if (type.majortype == MEDIATYPE_Video) {
        RenderVideo(entry);
    } else if (IsPassedThroughAudio(type.subtype)) {
        connect_stream_to_muxer(entry.pin);
        // Counted although no codec is looked up, so that numbers keep to the pins: after an AC-3
        // pin, a PCM pin is stream 1 and gets the second codec entry.
        ++m_audioStreams;
    } else if (type.majortype == MEDIATYPE_Audio) {
        RenderAudio(entry.pin);
    }
}

// The returned id has the number before the increment: a counter of 0 yields stream 0 and becomes
// 1. If the profile names no codec this throws, and the counter stays.
StreamId StreamRenderer::NextStream(const char* codecKey, int& counter)
{
    std::string codec =
        GetParamAnsi(m_editor.ParamSet(), MakeIndexedName(codecKey, counter), kFilterGraphObject);
    if (codec.empty())
        throw HError{E_FAIL};
    return {std::move(codec), counter++};
}

void StreamRenderer::RenderVideo(const ZDRenderPin& entry)
{
    kLog.Progress("render_internal_graph video");
    const StreamId stream = NextStream(kVideoCodecKey, m_videoStreams);
    const ComPtr<IPin> tail = render_video_chain(m_editor, m_profile, entry.pin, stream);
    ComPtr<IBaseFilter> preview = entry.previewFilter;
    if (m_mode == RenderMode::Preview) {
        render_video_preview(tail, preview);
    } else {
        // A window without a filter needs a renderer made for it. With neither, the encoder path
        // gets no preview branch at all.
        if (entry.previewWindow && !preview)
            preview = CreateFilter(CLSID_VideoMixingRenderer);
        render_video_encoder(tail, preview, stream);
    }
    // By now a renderer exists whenever a window was given, since either branch has made one if
    // the host brought none.
    if (entry.previewWindow)
        ThrowHError(HandOverWindow(preview, entry.previewWindow));
}

void StreamRenderer::RenderAudio(IPin* source)
{
    kLog.Progress("render_internal_graph audio");
    const StreamId stream = NextStream(kAudioCodecKey, m_audioStreams);
    const AudioChain chain = render_audio_chain(m_editor, source, stream);
    kLog.Progress("render_internal_graph audio chain");
    if (m_mode == RenderMode::Encode) {
        render_audio_encoder(chain.output, stream);
        kLog.Progress("render_internal_graph audio enc");
    } else if (FAILED(render_audio_preview(chain.output))) {
        kLog.Error("CZDGraphBuilder::render_audio_preview: FAILED");
        remove_audio_chain(m_editor, chain);
    }
}

ComPtr<IBaseFilter> StreamRenderer::add_muxer_and_sink()
{
    // A first pass needs no file, so neither muxer nor writer is created. Each call adds a new
    // sink, unlike the muxer below.
    if (m_rateControl == kFirstPass) {
        const ComPtr<IBaseFilter> sink = NewZeroRenderer();
        ThrowHError(m_editor.Graph().AddFilter(sink, L"ZeroRenderer"));
        return sink;
    }
    const RoleEntry muxerRole = ReadRole(m_editor.ParamSet(), kMuxerRole);
    // This is how the second and later streams join the file: the lookup by the role's name finds
    // the muxer that an earlier stream added, already connected to its writer.
    if (ComPtr<IBaseFilter> earlier;
        SUCCEEDED(m_editor.Graph().FindFilterByName(muxerRole.name.c_str(), earlier.Put())))
        return earlier;

    RoleEntry writerRole = ReadRole(m_editor.ParamSet(), kFileWriterRole);
    writerRole.proxy.clear(); // the writer has no settings for an adapter to map
    const Stage muxer = m_editor.add_filter(muxerRole);
    const Stage writer = m_editor.add_filter(writerRole);
    ThrowHError(SetOutputFile(writer.filter, m_fileName));
    m_editor.set_filter_params(muxer);
    ConnectMuxerToWriter(m_editor, muxer.filter, writer, writerRole.clsid);
    return muxer.filter;
}

void StreamRenderer::connect_stream_to_muxer(IPin* output)
{
    m_editor.connect_pin_to_filter(output, add_muxer_and_sink());
}

void StreamRenderer::render_video_encoder(IPin* tail, IBaseFilter* preview, const StreamId& stream)
try {
    const ComPtr<IBaseFilter> muxer = add_muxer_and_sink();
    const Stage tee = m_editor.add_filter_ex(kTeeRole, stream);
    const Stage encoder = m_editor.add_filter_ex(kVideoEncoderRole, stream);
    // The path is tail, tee, encoder, muxer; Append hands back the pin from which the next step
    // continues.
    const ComPtr<IPin> coded = m_editor.Append(m_editor.Append(tail, tee), encoder);
    m_editor.connect_pin_to_filter(coded, muxer);
    if (preview) {
        ThrowHError(m_editor.Graph().AddFilter(preview, nullptr));
        // Fed from the tee, so the preview shows the picture before it is encoded.
        ConnectVideoRenderer(find_pin(tee.filter, PINDIR_OUTPUT), preview);
    }
} catch (const HError&) {
    kLog.Error("CZDGraphBuilder::render_video_encoder: FAILED");
    throw;
}

void StreamRenderer::render_audio_encoder(IPin* tail, const StreamId& stream)
try {
    constexpr char kConnectedLine[] = "connect_filters\t\t(pLastInChain, pAudioEncoder)";
    const auto progress = [](const char* step) { kLog.Progress("render_audio_encoder %s", step); };
    const ComPtr<IBaseFilter> muxer = add_muxer_and_sink();
    progress("add_muxer_and_sink");
    progress("get_audio_codec");
    Stage encoder;
    // Caught here and not passed on, because a missing encoder has a fallback. Failures in the
    // connections that follow still end the render.
    const HRESULT created = Guarded([&] {
        encoder = m_editor.add_filter_ex(kAudioEncoderRole, stream);
        return S_OK;
    });
    progress("add_filter_ex pAudioEncoder");
    // Without an encoder the sound goes into the file as it is.
    if (FAILED(created)) {
        progress(kConnectedLine);
        return m_editor.connect_pin_to_filter(tail, muxer);
    }
    m_editor.connect_pin_to_filter(tail, encoder.filter);
    progress(kConnectedLine);
    // The encoder gets its settings after its input is connected and before its output is; keep
    // the three steps in this order.
    m_editor.set_filter_params(encoder);
    progress("set_filter_params_ex\t"
             "(pAudioEncoder, g_key_audio_encoder_name , audioCodec, iStreamNo)");
    m_editor.connect_filters(encoder.filter, muxer);
    progress("connect_filters\t\t(pAudioEncoder, pMuxer);");
} catch (const HError&) {
    kLog.Error("CZDGraphBuilder::render_audio_encoder: FAILED");
    throw;
}

void StreamRenderer::render_video_preview(IPin* tail, ComPtr<IBaseFilter>& preview)
try {
    // The new renderer goes back through the reference, because RenderVideo still has to give it
    // the window.
    if (!preview)
        preview = CreateFilter(CLSID_VideoMixingRenderer);
    m_editor.AddListed(preview, L"VideoPreview");
    ConnectVideoRenderer(tail, preview);
} catch (const HError&) {
    // The render fails with this, and its Reset takes the listed preview out with the rest.
    kLog.Error("CZDGraphBuilder::render_video_preview: FAILED");
    throw;
}

HRESULT StreamRenderer::render_audio_preview(IPin* tail)
{
    return Guarded([&] {
        const ComPtr<IBaseFilter> renderer = CreateFilter(CLSID_DSoundRender);
        ThrowHError(m_editor.Graph().AddFilter(renderer, L"AudioPreview"));
        const HRESULT hr = m_editor.TryConnect(tail, renderer);
        // Listed only once it plays: one that was refused is gone for good.
        if (FAILED(hr))
            m_editor.Graph().RemoveFilter(renderer);
        else
            m_editor.List(renderer);
        return hr;
    });
}

void StreamRenderer::ConnectVideoRenderer(IPin* output, IBaseFilter* renderer)
{
    // A direct connection is tried first. Only if it is refused does a colour converter go in
    // between, and then a failure is thrown. The converter is listed so that it is removed
    // together with the render's other filters.
    if (SUCCEEDED(m_editor.TryConnect(output, renderer)))
        return;
    const ComPtr<IBaseFilter> converter = CreateFilter(CLSID_ForeignColorspace);
    m_editor.AddListed(converter, nullptr);
    m_editor.connect_pin_to_filter(output, converter);
    m_editor.connect_filters(converter, renderer);
}

} // namespace zelto
