// Adds a subtitle file to the streams of a graph. Failures throw.
#pragma once

#include "baseclasses/com_ptr.h"

#include <dshow.h>

#include <string>
#include <vector>

namespace zelto::host {

/// Leads the first of `streams`, the video, through a subpicture encoder, whose video output takes
/// its place, and appends the encoder's pin with the subtitles.
void AddSubtitles(IGraphBuilder* graph, const std::string& file, const AM_MEDIA_TYPE& firstType,
                  std::vector<ComPtr<IPin>>& streams);

} // namespace zelto::host
