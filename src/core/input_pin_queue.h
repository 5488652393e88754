// Hands an input pin's samples to a consumer thread that takes them when it wants them. The pin's
// streaming thread produces; the graph's threads activate, flush and abort.
#pragma once

#include "core/command_ring.h"

#include <atomic>

namespace zelto {

class CInputPinQueue {
public:
    static constexpr std::size_t kCapacity = 128;

    // The producer's calls wait for room. They give S_FALSE while flushing, inactive or after the
    // end of the stream, and E_ABORT after Abort.
    HRESULT Receive(IMediaSample* sample);
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
    /// Also waits until the consumer has reached it. S_OK when the stream has ended already.
    HRESULT EndOfStream();

    /// Waits for the next sample, through any flush. Without one: E_FAIL at the end of the stream,
    /// and E_ABORT once everything pending at Abort has been taken.
    HRESULT GetSample(IMediaSample** sample);

    void BeginFlush() { m_ring.BeginFlush(); }
    void EndFlush() { m_ring.EndFlush(); }
    bool IsFlushing() const { return m_ring.IsFlushing(); }

    /// Starts a run with an empty queue.
    void Activate();
    /// Refuses further input, also the producer's call that waits; what is pending stays for the
    /// consumer.
    void Deactivate()
    {
        m_ended = true;
        m_ring.Close();
    }
    void Abort() { m_ring.Abort(); }

private:
    CommandRing m_ring{kCapacity};
    std::atomic<bool> m_ended = false;
};

} // namespace zelto
