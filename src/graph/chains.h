// The processing between a source pin and a stream's encoder or preview. Failures are thrown as
// HError, and leave in the graph what was added until then.
#pragma once

#include "graph/graph_editor.h"

#include <zelto/profile.h>

namespace zelto {

struct AudioChain {
    ComPtr<IPin> output;
    FilterList filters;
};

/// Gives the output pin of: media type adjustment, [colour converter], resizer and [deinterlacer],
/// frame-rate converter, [watermark], plug-ins.
ComPtr<IPin> render_video_chain(GraphEditor& editor, IZDProfile& profile, IPin* source,
                                const StreamId& stream);

/// The sound processor, then the plug-ins.
AudioChain render_audio_chain(GraphEditor& editor, IPin* source, const StreamId& stream);
void remove_audio_chain(GraphEditor& editor, const AudioChain& chain);

} // namespace zelto
