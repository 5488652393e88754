// Keeps the streams of one source in step, as a splitter that reads one file in order keeps them:
// no stream delivers a sample that starts more than a lead after the point that another running
// stream has reached, a quarter of a second ahead of pictures and a second ahead of sound. A
// stream's point is the start of the sample it waits to deliver, and the end of the one it
// delivers: pictures far apart, a slide a second, hold the others back only while they wait
// their turn, not while they are coded. Each stream's own thread waits here, so the filters
// downstream never have to, and is woken only once it may go on. A stream that ends, or whose
// thread stops, holds none back; a stream that is to start elsewhere leaves, and so ends its own
// wait; a run that begins afresh ends every wait.
//
// A stream held back goes on only once it has half its lead to run again, so streams that code
// at much the same pace take turns in strides, and their threads sleep a few times a second
// rather than at every sample of the others: each sleep gives the core away, and on a busy
// machine the thread gets it back late.
//
// It also ends a run early with every stream at one time: Cut fixes the furthest point that any
// stream has delivered to, and from then on each delivers what starts before it, without waiting,
// and ends there.
//
// The streams' threads call Await; the graph's thread calls the rest.
#pragma once

#include "baseclasses/media_type.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace zelto::host {

class Pacer {
public:
    /// How far a stream may run ahead of pictures, and of sound. The muxer writes a sample once
    /// 2.25 s of newer ones are queued, and only what every stream has reached; with the streams
    /// this close, its queues hold little more than that of each stream, with any encoder's
    /// delay, far below the bound that makes it write out of order. What lies ahead is most of
    /// what an interrupted run must catch up before its streams end together: a quarter of a
    /// second of pictures, which may cost an encoder as much to code, and a second of sound,
    /// which codes many times faster than it plays. The rest is the last sample of the stream
    /// that is furthest, which the others catch up to its end; the file source sends a picture
    /// that lasts long, a slide shown for minutes, in pieces no longer than the lead ahead of
    /// pictures, and ends the piece that a cut falls in at the cut.
    static constexpr REFERENCE_TIME kAheadOfPictures = kUnitsPerSecond / 4;
    static constexpr REFERENCE_TIME kAheadOfSound = kUnitsPerSecond;

    using Stream = std::size_t;
    enum class Kind { Pictures, Sound };
    enum class Verdict { Deliver, Cut };

    Stream Add(Kind kind);
    /// Before a run: nothing is cut, and no stream holds back another until it starts.
    void Begin();
    /// The stream (re)starts at `start`, and holds back the others from there. From the stream's
    /// own thread, or while it has none: never while that thread waits here.
    void Start(Stream stream, REFERENCE_TIME start);
    /// The stream holds none back, and waits for none, until it starts again: it has ended,
    /// stopped, or is to start elsewhere.
    void Leave(Stream stream);

    /// For the stream's own thread, with the next sample in hand: waits until the sample may go.
    /// Cut if it lies past the cut; the stream has then ended.
    Verdict Await(Stream stream, REFERENCE_TIME start, REFERENCE_TIME stop);

    /// Ends every running stream at the furthest point that any has delivered to.
    void Cut();
    /// That point, once there is one.
    std::optional<REFERENCE_TIME> CutAt();

    /// Whether the stream's thread waits here to be let go.
    bool Holds(Stream stream);

private:
    struct State {
        REFERENCE_TIME ahead = 0; // how far another may run ahead of it
        bool running = false;
        REFERENCE_TIME point = 0;              // see above
        REFERENCE_TIME reached = 0;            // the stop of the latest sample delivered
        std::optional<REFERENCE_TIME> awaited; // the start of the sample it waits to deliver
        bool held = false;                     // its thread sleeps until it may go on
        std::condition_variable mayGo;
    };

    /// Where the others let the stream go to; none: no other runs.
    std::optional<REFERENCE_TIME> Limit(Stream stream) const;
    bool MayGo(Stream stream) const;
    /// With the lock held, after anything has moved: wakes each held stream that may now go.
    void WakeThoseThatMayGo();

    std::mutex m_mutex;
    std::deque<State> m_streams; // which keeps each where it is as more are added
    std::optional<REFERENCE_TIME> m_cut;
};

} // namespace zelto::host
