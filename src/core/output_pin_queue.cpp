/*
 * Queues an output pin's calls on a ring and carries them out in order on one worker thread, which
 * runs from Start to Stop. The first real delivery failure stays in m_failure: the worker then
 * delivers nothing more, and upstream learns of it from its next Receive or EndOfStream. EndFlush
 * and Start clear it.
 */
#include "core/output_pin_queue.h"

#include "baseclasses/apartment.h"

namespace zelto {

using Kind = PinCommand::Kind;

bool IsRefusal(HRESULT hr)
{
    return hr == VFW_E_WRONG_STATE || hr == VFW_E_NOT_COMMITTED || hr == E_ABORT;
}

HRESULT COutputPinQueue::Start()
{
    const std::lock_guard lock(m_threadMutex);
    if (m_running)
        return E_FAIL;
    m_ring.Reset();
    m_failure = S_OK;
    try {
        m_thread = std::thread(&COutputPinQueue::DeliverAll, this);
    } catch (const std::system_error&) {
        return E_FAIL;
    }
    m_running = true;
    return S_OK;
}

HRESULT COutputPinQueue::Stop()
{
    const std::lock_guard lock(m_threadMutex);
    // The exchange lets one call alone join the thread; a further Stop, such as the destructor's,
    // ends here.
    if (!m_running.exchange(false))
        return E_FAIL;
    // Pop still hands out what is pending after this and then gives nothing, which ends
    // DeliverAll.
    m_ring.Abort();
    m_thread.join();
    return S_OK;
}

HRESULT COutputPinQueue::Receive(IMediaSample* sample)
{
    if (!m_running)
        return E_FAIL;
    RETURN_IF_FAILED(m_failure);
    return m_ring.Push({Kind::Sample, sample});
}

HRESULT COutputPinQueue::EndOfStream()
{
    if (!m_running)
        return E_FAIL;
    const HRESULT queued = m_ring.Push({Kind::EndOfStream});
    // Read after the push, which may have waited for room while a delivery failed.
    RETURN_IF_FAILED(m_failure);
    return queued;
}

HRESULT COutputPinQueue::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return m_running ? m_ring.Push({Kind::NewSegment, nullptr, start, stop, rate}) : E_FAIL;
}

HRESULT COutputPinQueue::Drain()
{
    return m_running ? m_ring.PushAndWait({Kind::Signal}) : E_FAIL;
}

HRESULT COutputPinQueue::BeginFlush()
{
    // The ring goes first, so that DeliverAll already sees the flush when downstream starts to
    // fail deliveries, and does not keep those failures.
    m_ring.BeginFlush();
    return m_pin.CBaseOutputPin::DeliverBeginFlush();
}

HRESULT COutputPinQueue::EndFlush()
{
    // A sample that the thread took before the flush must arrive while downstream still refuses it.
    Drain();
    m_failure = S_OK;
    const HRESULT hr = m_pin.CBaseOutputPin::DeliverEndFlush();
    // Comes last, so that new samples are refused until downstream has left its flush.
    m_ring.EndFlush();
    return hr;
}

void COutputPinQueue::DeliverAll()
{
    const Apartment apartment(COINIT_APARTMENTTHREADED);
    while (const auto command = m_ring.Pop()) {
        const HRESULT hr = Guarded([&] { return CarryOut(*command); });
        if (m_ignoresFailures)
            continue;
        if (FAILED(hr) && !IsRefusal(hr) && !m_ring.IsFlushing() && SUCCEEDED(m_failure.load()))
            m_failure = hr;
        // Upstream has nothing more to send, so no later call would learn of the failure.
        if (command->kind == Kind::EndOfStream && FAILED(m_failure.load()))
            m_pin.Filter().AbortStreaming(m_failure);
    }
}

HRESULT COutputPinQueue::CarryOut(const PinCommand& command)
{
    // After a failure commands are still taken but not delivered, which makes room for a waiting
    // producer and lets Drain return.
    RETURN_IF_FAILED(m_failure);
    switch (command.kind) {
    case Kind::Sample:
        return m_pin.CBaseOutputPin::Deliver(command.sample);
    case Kind::EndOfStream:
        return m_pin.CBaseOutputPin::DeliverEndOfStream();
    case Kind::NewSegment:
        // Many pins have no use for segments and say so; no sample is lost by that.
        m_pin.CBaseOutputPin::DeliverNewSegment(command.start, command.stop, command.rate);
        break;
    case Kind::Signal:
        break;
    }
    return S_OK;
}

} // namespace zelto
