/*
 * Connects to a pin downstream, settles the buffers with it and passes samples and stream events
 * on. CheckConnect fetches the peer's IMemInputPin, CompleteConnect then negotiates the allocator,
 * and Active must commit it before buffers can be had. Samples travel through m_receiver, while
 * the end of the stream, flushes and segments go through m_connected.
 */
#include "baseclasses/output_pin.h"

#include <algorithm>

namespace zelto {

CBaseOutputPin::CBaseOutputPin(CBaseFilter& filter, std::wstring name)
    : CBasePin(filter, PINDIR_OUTPUT, std::move(name))
{
}

HRESULT CBaseOutputPin::CheckConnect(IPin* peer)
{
    // A peer without IMemInputPin is refused here, before any type is tried.
    RETURN_IF_FAILED(CBasePin::CheckConnect(peer));
    return Query(peer, m_receiver);
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*)
{
    return NegotiateAllocator();
}

HRESULT CBaseOutputPin::BreakConnect()
{
    m_allocator.Reset();
    m_receiver.Reset();
    return S_OK;
}

HRESULT CBaseOutputPin::Active()
{
    return m_allocator ? m_allocator->Commit() : VFW_E_NO_ALLOCATOR;
}

// Decommitting also makes a GetBuffer call that is waiting return with a failure, which frees a
// thread blocked in GetDeliveryBuffer.
HRESULT CBaseOutputPin::Inactive()
{
    return m_allocator ? m_allocator->Decommit() : S_OK;
}

HRESULT CBaseOutputPin::NegotiateAllocator()
{
    if (!m_receiver)
        return VFW_E_NOT_CONNECTED;
    // Decided in a local, so a failed negotiation leaves the present allocator in m_allocator.
    ComPtr<IMemAllocator> allocator;
    RETURN_IF_FAILED(DecideAllocator(m_receiver, allocator));
    m_allocator = std::move(allocator);
    return S_OK;
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* receiver, ComPtr<IMemAllocator>& allocator)
{
    // Each try starts from fresh requirements, since DecideBufferSize may alter `request`. The
    // receiver hears of the allocator only once its size is set.
    const auto tryAllocator = [&] {
        ALLOCATOR_PROPERTIES request = RequirementsOf(receiver);
        RETURN_IF_FAILED(DecideBufferSize(allocator, request));
        return receiver->NotifyAllocator(allocator, FALSE);
    };
    if (SUCCEEDED(receiver->GetAllocator(allocator.Put())) && SUCCEEDED(tryAllocator()))
        return S_OK;
    allocator = MakeObject<CMemAllocator>();
    return tryAllocator();
}

ALLOCATOR_PROPERTIES CBaseOutputPin::RequirementsOf(IMemInputPin* receiver)
{
    ALLOCATOR_PROPERTIES required{};
    // A failed call may have filled in part of the record, so it is cleared again.
    if (FAILED(receiver->GetAllocatorRequirements(&required)))
        required = {};
    required.cbAlign = std::max<LONG>(required.cbAlign, 1);
    return required;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(ComPtr<IMediaSample>& sample, DWORD flags)
{
    if (!m_allocator)
        return VFW_E_NOT_CONNECTED;
    return m_allocator->GetBuffer(sample.Put(), nullptr, nullptr, flags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample)
{
    // The receiver's S_FALSE comes back unchanged, so a caller should go on only after S_OK.
    return m_receiver ? m_receiver->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndOfStream()
{
    return m_connected ? m_connected->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush()
{
    return m_connected ? m_connected->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndFlush()
{
    return m_connected ? m_connected->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return m_connected ? m_connected->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

} // namespace zelto
