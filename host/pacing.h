// Keeps the streams of one source in step, as a splitter that reads one file in order keeps them:
// no stream delivers a sample that starts more than kLead after the point that the slowest of the
// other running streams has reached. Each stream's own thread waits here, so the filters downstream
// never have to; a stream that ends, stops or starts again elsewhere holds none back.
//
// It also ends a run early with every stream at one time: Cut fixes the furthest point that any
// stream has delivered to, and from then on each delivers what starts before it, without waiting,
// and ends there.
//
// The streams' threads call Await; the graph's thread calls the rest.
#pragma once

#include "baseclasses/media_type.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace zelto::host {

class Pacer {
public:
    /// How far ahead a stream may run: one run of sound in the muxer's interleaving. The muxer
    /// writes a sample once 2.25 s of newer ones are queued; with the streams this close, its
    /// queues hold little more than that of each stream, with any encoder's delay, far below the
    /// bound that makes it write out of order. And an interrupted run has little to catch up
    /// before its streams end together.
    static constexpr REFERENCE_TIME kLead = kUnitsPerSecond / 4;

    using Stream = std::size_t;
    enum class Verdict { Deliver, Cut };

    Stream Add();
    /// Before a run: nothing is cut, and no stream holds back another until it starts.
    void Begin();
    /// The stream (re)starts at `start`, and holds back the others from there.
    void Start(Stream stream, REFERENCE_TIME start);
    /// The stream holds none back, and waits for none, until it starts again: it has ended,
    /// stopped, or is to start elsewhere.
    void Leave(Stream stream);

    /// For the stream's own thread, with the next sample in hand: waits until the sample may go.
    /// Cut if it lies past the cut; the stream has then ended.
    Verdict Await(Stream stream, REFERENCE_TIME start, REFERENCE_TIME stop);

    /// Ends every running stream at the furthest point that any has delivered to.
    void Cut();

private:
    struct State {
        bool running = false;
        REFERENCE_TIME point = 0;   // the start of the latest sample in hand
        REFERENCE_TIME reached = 0; // the stop of the latest sample delivered
    };

    /// Where the slowest of the other running streams has got to; none: no other runs.
    std::optional<REFERENCE_TIME> SlowestBut(Stream stream) const;

    std::mutex m_mutex;
    std::condition_variable m_moved;
    std::vector<State> m_streams;
    std::optional<REFERENCE_TIME> m_cut;
};

} // namespace zelto::host
