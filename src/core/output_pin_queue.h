// Delivers an output pin's stream on a thread of its own, so that the filter's streaming thread
// goes on while downstream works. The graph's threads start, stop and flush it.
#pragma once

#include "baseclasses/output_pin.h"
#include "core/command_ring.h"

#include <thread>

namespace zelto {

/// Whether a failure only says that a pin or an allocator is stopping.
bool IsRefusal(HRESULT hr);

class COutputPinQueue {
public:
    static constexpr std::size_t kCapacity = 64;

    /// Delivers through CBaseOutputPin's own methods, past the overrides that lead here.
    explicit COutputPinQueue(CBaseOutputPin& pin) : m_pin(pin) {}
    ~COutputPinQueue() { Stop(); }

    /// E_FAIL when the thread runs already.
    HRESULT Start();
    /// Carries out what is queued and ends the thread; E_FAIL when there is none.
    HRESULT Stop();

    // These wait for room. They give E_FAIL while stopped, and the first two S_FALSE while
    // flushing. Once a delivery has failed nothing more is delivered, and the first two return
    // that failure until a flush or a restart.
    HRESULT Receive(IMediaSample* sample);
    /// A stream that has lost samples must not seem complete, so it ends in EC_ERRORABORT instead.
    HRESULT EndOfStream();
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
    /// Waits until all that is queued has been carried out.
    HRESULT Drain();

    /// For a stream that may have gaps: a delivery that fails loses only its own sample.
    void IgnoreFailures() { m_ignoresFailures = true; }

    /// Drops the queued samples, and overtakes the one being delivered.
    HRESULT BeginFlush();
    HRESULT EndFlush();

private:
    void DeliverAll();
    HRESULT CarryOut(const PinCommand& command);

    CBaseOutputPin& m_pin;
    CommandRing m_ring{kCapacity};
    bool m_ignoresFailures = false; // set before the first Start
    std::atomic<bool> m_running = false;
    std::atomic<HRESULT> m_failure = S_OK;
    std::mutex m_threadMutex; // serialises Start and Stop
    std::thread m_thread;
};

/// Makes an output pin class deliver through a queue, whose thread runs while the pin is active.
template <class Pin>
class QueuedOutputPin : public Pin {
public:
    using Pin::Pin;

    HRESULT Active() override
    {
        RETURN_IF_FAILED(m_queue.Start());
        const HRESULT hr = Pin::Active();
        if (FAILED(hr))
            m_queue.Stop();
        return hr;
    }
    HRESULT Inactive() override
    {
        m_queue.Stop();
        return Pin::Inactive();
    }

    HRESULT Deliver(IMediaSample* sample) override { return m_queue.Receive(sample); }
    HRESULT DeliverEndOfStream() override { return m_queue.EndOfStream(); }
    HRESULT DeliverBeginFlush() override { return m_queue.BeginFlush(); }
    HRESULT DeliverEndFlush() override { return m_queue.EndFlush(); }
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override
    {
        return m_queue.NewSegment(start, stop, rate);
    }

    COutputPinQueue& Queue() { return m_queue; }

private:
    COutputPinQueue m_queue{*this};
};

} // namespace zelto
