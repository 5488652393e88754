// Times of streams that the muxers will count rather than read.
#pragma once

#include "baseclasses/media_type.h"
#include "companion/ffmpeg.h"

namespace zelto::companion {

constexpr AVRational kUnit{1, kUnitsPerSecond};

// The rate that a frame time was rounded from: 30000/1001 for 333666 and for 333667.
AVRational FrameRateOf(REFERENCE_TIME frameTime);

// Places a stream's samples on one line that starts at 0. A gap stays a gap, but where the times
// start again or leap by hours the stream just goes on.
class Timeline {
public:
    // Gives the sample's start.
    REFERENCE_TIME Place(const AM_SAMPLE2_PROPERTIES& sample, REFERENCE_TIME duration);
    REFERENCE_TIME End() const { return m_end; }

private:
    REFERENCE_TIME m_start = 0;
    REFERENCE_TIME m_end = 0;
    REFERENCE_TIME m_shift = 0;
    bool m_begun = false;
};

} // namespace zelto::companion
