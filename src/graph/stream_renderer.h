// StreamRenderer is one render of the graph builder. It numbers the source pins by their kind,
// gives each its chain, and ends it in a preview or in the muxer. Failures are thrown as HError.
#pragma once

#include "graph/chains.h"

#include <zelto/graph_builder.h>

namespace zelto {

enum class RenderMode { Encode, Preview };

class StreamRenderer {
public:
    StreamRenderer(IGraphBuilder& graph, IZDProfile& profile, LPCWSTR fileName, FilterList& added,
                   RenderMode mode);

    void Render(const ZDRenderPin& entry);

private:
    void RenderVideo(const ZDRenderPin& entry);
    void RenderAudio(IPin* source);
    StreamId NextStream(const char* codecKey, int& counter);

    /// The muxer that all streams share; in a first pass, a null sink for this stream alone.
    ComPtr<IBaseFilter> add_muxer_and_sink();
    void connect_stream_to_muxer(IPin* output);
    void render_video_encoder(IPin* tail, IBaseFilter* preview, const StreamId& stream);
    void render_audio_encoder(IPin* tail, const StreamId& stream);
    /// Makes a renderer if `preview` has none.
    void render_video_preview(IPin* tail, ComPtr<IBaseFilter>& preview);
    /// Not throwing: a machine may have no sound.
    HRESULT render_audio_preview(IPin* tail);
    void ConnectVideoRenderer(IPin* output, IBaseFilter* renderer);

    GraphEditor m_editor;
    IZDProfile& m_profile;
    const LPCWSTR m_fileName;
    const RenderMode m_mode;
    int m_rateControl = 0;
    int m_videoStreams = 0;
    int m_audioStreams = 0;
};

} // namespace zelto
