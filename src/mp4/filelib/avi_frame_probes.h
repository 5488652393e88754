// Tells key frames from others by their first bytes, for AVI files that are read without an index.
#pragma once

#include "mp4/filelib/reader.h"

namespace zelto::filelib {

// True when the frame is not a key frame. The reader is little-endian and holds just the frame.
using AviFrameProbe = bool (*)(Reader frame, uint16_t bitCount);

// Null for a codec that has none.
AviFrameProbe AviFindFrameProbe(FourCC compression);

} // namespace zelto::filelib
