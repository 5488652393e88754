/*
 * Finds the exact rate behind a rounded frame time, and lays the samples of a stream on one
 * continuous line. Timeline::Place carries the end of the last sample and a shift from one call to
 * the next, so it must see each sample once and in order.
 */
#include "companion/filters/timeline.h"

#include <algorithm>
#include <cmath>

namespace zelto::companion {

AVRational FrameRateOf(REFERENCE_TIME frameTime)
{
    const double rate = double{kUnitsPerSecond} / static_cast<double>(frameTime);
    // Tries a whole rate, then one over 1001. For 333667 the rate is about 29.97: 30/1 misses by
    // 333 units, while 30000/1001 gives 333666.67 and fits.
    for (const AVRational guess :
         {AVRational{static_cast<int>(std::lround(rate)), 1},
          AVRational{static_cast<int>(std::lround(rate * 1.001)) * 1000, 1001}}) {
        if (guess.num > 0 &&
            std::abs(kUnitsPerSecond / av_q2d(guess) - static_cast<double>(frameTime)) < 1)
            return guess;
    }
    AVRational exact;
    av_reduce(&exact.num, &exact.den, kUnitsPerSecond, frameTime, INT_MAX);
    return exact;
}

REFERENCE_TIME Timeline::Place(const AM_SAMPLE2_PROPERTIES& sample, REFERENCE_TIME duration)
{
    constexpr REFERENCE_TIME kLongestGap = 3600 * kUnitsPerSecond;
    constexpr REFERENCE_TIME kLongestStepBack = kUnitsPerSecond / 2;
    constexpr REFERENCE_TIME kFar = REFERENCE_TIME{1} << 60; // Keeps the sums from wrapping.

    // A sample without a time follows directly on the one before.
    REFERENCE_TIME start = m_end;
    if (sample.dwSampleFlags & AM_SAMPLE_TIMEVALID) {
        start = std::clamp(sample.tStart, -kFar, kFar) + m_shift;
        // A leap of more than an hour, or a step back of more than half a second, moves the shift
        // so that this sample and those after it continue from the end. If the line has reached 10
        // s and the times restart at 0, 10 s are added from then on. Smaller steps are returned as
        // they are, for the caller to handle.
        if (std::abs(start - m_end) > kLongestGap ||
            (m_begun && start < m_start - kLongestStepBack)) {
            m_shift += m_end - start;
            start = m_end;
        }
    }
    m_begun = true;
    m_start = start;
    m_end = start + std::min(duration, kLongestGap);
    return start;
}

} // namespace zelto::companion
