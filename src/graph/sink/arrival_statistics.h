// How many samples reach a pin of the sink, and how fast. Any thread may call it.
#pragma once

#include <zelto/renderer.h>

#include <array>
#include <chrono>
#include <mutex>
#include <optional>

namespace zelto {

class ArrivalStatistics {
public:
    using Clock = std::chrono::steady_clock;

    void Reset();
    void Count(Clock::time_point now = Clock::now());
    /// The first reading after a reset starts the measurement afresh.
    IZDRendererPin::Statistics Read(Clock::time_point now = Clock::now());

private:
    struct State {
        // Of the previous sample, timed or not: the first timed interval starts at the last
        // untimed sample, since the wait for the stream to start is no part of its rate.
        Clock::time_point lastArrival;
        std::optional<Clock::time_point> start;
        ULONGLONG samples = 0;
        ULONGLONG intervalsWritten = 0;
        std::array<Clock::duration, 128> intervals{};
    };

    double ComputeArrivalRate() const;

    std::mutex m_lock;
    State m_state;
};

} // namespace zelto
