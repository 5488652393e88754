/*
 * Counts samples and keeps the latest intervals between them in a ring, from which a reading
 * derives the rate. One lock guards the whole state.
 */
#include "graph/sink/arrival_statistics.h"

#include <numeric>

namespace zelto {
namespace {

// The first samples of a run fill the graph's empty queues, faster than the stream goes.
constexpr ULONGLONG kUntimedSamples = 11;

} // namespace

void ArrivalStatistics::Reset()
{
    const std::lock_guard lock(m_lock);
    m_state = {};
}

void ArrivalStatistics::Count(Clock::time_point now)
{
    const std::lock_guard lock(m_lock);
    // Samples 1 to 11 only set lastArrival; the 12th writes the first interval. Once 128 are
    // written, the next replaces the oldest.
    if (++m_state.samples > kUntimedSamples)
        m_state.intervals[m_state.intervalsWritten++ % m_state.intervals.size()] =
            now - m_state.lastArrival;
    m_state.lastArrival = now;
}

IZDRendererPin::Statistics ArrivalStatistics::Read(Clock::time_point now)
{
    const std::lock_guard lock(m_lock);
    // Drops what was counted before this reading, so samples and elapsed time share one starting
    // point.
    if (!m_state.start)
        m_state = {.start = now};
    return {.elapsed = (now - *m_state.start) / std::chrono::milliseconds(1),
            .samples = m_state.samples,
            .rate = ComputeArrivalRate()};
}

double ArrivalStatistics::ComputeArrivalRate() const
{
    const auto& intervals = m_state.intervals;
    // Slots not yet written are zero and add nothing. Three intervals of 40 ms give 3 / 0.12 = 25
    // per second.
    const std::chrono::duration<double> sum = std::reduce(intervals.begin(), intervals.end());
    const auto count = std::min<ULONGLONG>(m_state.intervalsWritten, intervals.size());
    return sum.count() > 0 ? static_cast<double>(count) / sum.count() : 0;
}

} // namespace zelto
