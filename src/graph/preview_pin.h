// The tee's pin "Preview". On the streaming thread it copies frames into buffers of its own, which
// leave through its queue.
#pragma once

#include "core/filter_bases.h"

namespace zelto {

/// The bitmap of a YV12 or I420 frame: a luma plane, then two chroma planes of half its sides.
struct PlanarFrame {
    /// Empty for any other type.
    static PlanarFrame Of(const AM_MEDIA_TYPE& type);

    std::uint64_t Bytes() const;

    DWORD stride = 0;
    DWORD rows = 0;
};

class CPreviewPin final : public CZeltoTransInPlaceOutputPin {
public:
    explicit CPreviewPin(CTransInPlaceFilter& tee);

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT SetMediaType(const CMediaType& type) override;
    HRESULT DecideAllocator(IMemInputPin* receiver, ComPtr<IMemAllocator>& allocator) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;

    /// Waits for a buffer. A frame that fits no buffer is not delivered.
    HRESULT DeliverPreviewCopy(IMediaSample* input, const PlanarFrame& frame);

private:
    PlanarFrame m_destination;
};

} // namespace zelto
