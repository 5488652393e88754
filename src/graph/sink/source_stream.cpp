/*
 * Offers the private graph the one media type that the sink's connection has, and connects with
 * that connection's buffer needs and read-only flag. A change of type in mid-stream replaces the
 * offered type first and then reconnects in place. The lock guards just the type, since the rest
 * of m_upstream stays as it was constructed.
 */
#include "graph/sink/source_stream.h"

namespace zelto {

CZeltoDigitalSourceStream::CZeltoDigitalSourceStream(CBaseFilter& source, std::wstring name,
                                                     UpstreamConnection upstream)
    : Implements(source, std::move(name)), m_upstream(std::move(upstream))
{
    // ChangeMediaType reconnects while the graph is active, which this permits.
    m_canReconnectWhenActive = true;
    SetSegment(m_upstream.segment);
}

HRESULT CZeltoDigitalSourceStream::GetMediaType(int position, CMediaType& type)
{
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    const std::lock_guard lock(m_offeredLock);
    type = m_upstream.type;
    return S_OK;
}

HRESULT CZeltoDigitalSourceStream::CheckMediaType(const CMediaType& type)
{
    const std::lock_guard lock(m_offeredLock);
    return type == m_upstream.type ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CZeltoDigitalSourceStream::DecideAllocator(IMemInputPin* receiver,
                                                   ComPtr<IMemAllocator>& allocator)
{
    RETURN_IF_FAILED(CBaseOutputPin::DecideAllocator(receiver, allocator));
    // Sent once the base class has settled the allocator; TRUE tells the receiver that it must not
    // change the samples in place.
    return m_upstream.readOnly ? receiver->NotifyAllocator(allocator, TRUE) : S_OK;
}

HRESULT CZeltoDigitalSourceStream::DecideBufferSize(IMemAllocator* allocator,
                                                    ALLOCATOR_PROPERTIES& request)
{
    // Upstream may have asked for nothing, and an allocator without buffers cannot be committed.
    request = Covering(m_upstream.buffers, {.cBuffers = 1, .cbBuffer = 1});
    return RequireBuffers(allocator, request);
}

HRESULT CZeltoDigitalSourceStream::QueryDownstreamAccept(const CMediaType& type)
{
    if (!IsConnected())
        return E_FAIL;
    const auto connection = Query<IPinConnection>(GetConnected());
    return connection ? connection->DynamicQueryAccept(&type) : GetConnected()->QueryAccept(&type);
}

HRESULT CZeltoDigitalSourceStream::ChangeMediaType(const CMediaType& type)
{
    {
        // The new type must be in place before the reconnection, or CheckMediaType would refuse it
        // if asked. The lock is let go before any call downstream, since a call back into this pin
        // would wait for it forever.
        const std::lock_guard lock(m_offeredLock);
        m_upstream.type = type;
    }
    const auto connection = Query<IPinConnection>(GetConnected());
    if (!connection || connection->DynamicQueryAccept(&type) != S_OK)
        return E_FAIL;
    RETURN_IF_FAILED(GetConnected()->ReceiveConnection(this, &type));
    return SetMediaType(type);
}

HRESULT CZeltoDigitalSourceStream::NotifyDownstreamAllocator(bool readOnly)
{
    // Without an allocator there is nothing to announce yet, and that counts as success.
    if (Allocator())
        RETURN_IF_FAILED(ConnectedInput()->NotifyAllocator(Allocator(), readOnly));
    return S_OK;
}

} // namespace zelto
