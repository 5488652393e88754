// The pin through which one of the sink's streams enters the private graph. It has no thread: the
// sink's pin delivers through it on the thread from upstream. It knows nothing of that pin, since
// a host may keep the private graph for longer than the sink.
#pragma once

#include "baseclasses/output_pin.h"
#include "baseclasses/seeking.h"

namespace zelto {

/// A connection of the sink, as it is when the private graph is built.
struct UpstreamConnection {
    CMediaType type;
    ALLOCATOR_PROPERTIES buffers{};
    bool readOnly = false;
    CSourceSeeking::Segment segment;
};

class CZeltoDigitalSourceStream final : public Implements<CBaseOutputPin, CSourceSeeking> {
public:
    CZeltoDigitalSourceStream(CBaseFilter& source, std::wstring name, UpstreamConnection upstream);

    /// Whether the pin downstream would switch to the type in mid-stream.
    HRESULT QueryDownstreamAccept(const CMediaType& type);
    /// Takes the type as its own, and reconnects if the pin downstream has IPinConnection.
    HRESULT ChangeMediaType(const CMediaType& type);
    HRESULT NotifyDownstreamAllocator(bool readOnly);

    STDMETHODIMP Disconnect() override { return DisconnectInternal(); }
    HRESULT GetMediaType(int position, CMediaType& type) override;
    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT DecideAllocator(IMemInputPin* receiver, ComPtr<IMemAllocator>& allocator) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;

private:
    std::mutex m_offeredLock; // guards the type; taken last
    UpstreamConnection m_upstream;
};

} // namespace zelto
