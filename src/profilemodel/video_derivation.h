// Obtains size, aspects, frame rate and bit rate of a video stream, each by its ZDCalcType.
#pragma once

#include "profilemodel/video_stream.h"

namespace zelto {

/// With `write`, and unless the profile is locked, stores each value that the constraints allow.
HRESULT DeriveVideoValues(const VideoStream& stream, const ZDVideoFormat& source, bool write);

} // namespace zelto
