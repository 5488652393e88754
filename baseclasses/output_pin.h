// CBaseOutputPin agrees on an allocator with the pin downstream and delivers to it. The Deliver
// calls are made on a streaming thread, the flushes on any; unconnected, all give
// VFW_E_NOT_CONNECTED.
#pragma once

#include "baseclasses/allocator.h"
#include "baseclasses/pin.h"

namespace zelto {

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(CBaseFilter& filter, std::wstring name);

    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    HRESULT CheckConnect(IPin* peer) override;
    HRESULT CompleteConnect(IPin* peer) override;
    HRESULT BreakConnect() override;
    // Commits the allocator.
    HRESULT Active() override;
    // Decommits the allocator.
    HRESULT Inactive() override;

    // Tries the allocator of the pin downstream, then one of our own.
    virtual HRESULT DecideAllocator(IMemInputPin* receiver, ComPtr<IMemAllocator>& allocator);
    // Sets the allocator's properties, mostly with RequireBuffers. `request` arrives with what
    // the pin downstream asks for.
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) = 0;
    // Runs DecideAllocator on the present connection.
    HRESULT NegotiateAllocator();

    // Waits for a free buffer, unless the flags have AM_GBF_NOWAIT.
    HRESULT GetDeliveryBuffer(ComPtr<IMediaSample>& sample, DWORD flags = 0);
    virtual HRESULT Deliver(IMediaSample* sample);
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    IMemAllocator* Allocator() const { return m_allocator; }
    IMemInputPin* ConnectedInput() const { return m_receiver; }

protected:
    // What a pin asks of an allocator: zeros if nothing, but an alignment of at least 1.
    static ALLOCATOR_PROPERTIES RequirementsOf(IMemInputPin* receiver);

private:
    ComPtr<IMemInputPin> m_receiver;
    ComPtr<IMemAllocator> m_allocator;
};

} // namespace zelto
