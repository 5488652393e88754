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
    if (hr == S_OK)
        m_ended = true;
    return hr;
}

HRESULT CInputPinQueue::GetSample(IMediaSample** sample)
{
    if (!sample)
        return E_POINTER;
    *sample = nullptr;
    while (!IsFlushing() || !m_ring.IsEmpty()) {
        auto command = m_ring.Pop();
        if (!command)
            return E_ABORT;
        if (command->kind == Kind::EndOfStream)
            return E_FAIL;
        if (command->kind == Kind::Sample) {
            *sample = command->sample.Detach();
            break;
        }
    }
    return S_OK;
}

void CInputPinQueue::Activate()
{
    m_ring.Reset();
    m_ended = false;
}

} // namespace zelto
