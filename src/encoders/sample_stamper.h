// The times and flags of coded samples, over one run of an encoder. Used on the streaming thread.
#pragma once

#include "core/video_format.h"

namespace zelto {

/// Counts in ticks: `rate` of them make a second, and `scale` a picture.
class SampleStamper {
public:
    /// The rate is not 0.
    explicit SampleStamper(FrameRate rate = {1, 1}) : m_rate(rate) {}

    /// Numbers the pictures from 0. The first one's start is where tick 0 lies in the stream.
    std::int64_t CountPicture(IMediaSample* picture);
    std::int64_t Pictures() const { return m_pictures; }
    std::int64_t Units() const { return m_units; }

    /// Stamps the next unit as one picture long, from that tick.
    HRESULT StampAtTick(IMediaSample* unit, std::int64_t tick, bool key);
    HRESULT Stamp(IMediaSample* unit, REFERENCE_TIME start, REFERENCE_TIME stop, bool key);

private:
    FrameRate m_rate;
    std::int64_t m_firstTick = 0;
    std::int64_t m_pictures = 0;
    std::int64_t m_units = 0;
};

} // namespace zelto
