/*
 * Turns the pin's streaming calls into commands on a ring, from which GetSample takes samples on
 * the consumer's thread. The flag m_ended closes the producer's side, whether the end was reached
 * or the queue was deactivated.
 */
#include "core/input_pin_queue.h"

namespace zelto {

using Kind = PinCommand::Kind;

HRESULT CInputPinQueue::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    return m_ended ? S_FALSE : m_ring.Push({Kind::Sample, sample});
}

HRESULT CInputPinQueue::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    if (m_ended || IsFlushing())
        return S_FALSE;
    return m_ring.Push({Kind::NewSegment, nullptr, start, stop, rate});
}

HRESULT CInputPinQueue::EndOfStream()
{
    if (m_ended)
        return S_OK;
    const HRESULT hr = m_ring.PushAndWait({Kind::EndOfStream});
    // S_FALSE means that a flush or a stop intervened, so the stream stays open for samples after
    // the flush.
    if (hr == S_OK)
        m_ended = true;
    return hr;
}

HRESULT CInputPinQueue::GetSample(IMediaSample** sample)
{
    if (!sample)
        return E_POINTER;
    *sample = nullptr;
    while (auto command = m_ring.Pop()) {
        if (command->kind == Kind::Sample)
            return command->sample.CopyTo(sample);
        if (command->kind == Kind::EndOfStream) {
            // A flush at this moment may keep the producer from learning that its end was taken.
            m_ended = true;
            return E_FAIL;
        }
    }
    return E_ABORT;
}

void CInputPinQueue::Activate()
{
    m_ring.Reset();
    // Cleared last, so that input is refused until the ring is empty.
    m_ended = false;
}

} // namespace zelto
