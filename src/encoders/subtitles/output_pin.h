// CSubpictureOutputPin sends an engine's entries as DVD subpictures, each when the video reaches
// it. It works on the video's streaming thread; the engine changes only while the filter is
// stopped.
#pragma once

#include "baseclasses/output_pin.h"

#include <zelto/subtitles.h>

#include <optional>

namespace zelto {

class CSubpictureOutputPin : public Implements<CBaseOutputPin, ISPEncoder> {
public:
    CSubpictureOutputPin(CBaseFilter& filter, std::wstring name);

    STDMETHODIMP SetSubtitle(ISubtitle* subtitle) override;
    STDMETHODIMP GetSubtitle(ISubtitle** subtitle) override;

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT GetMediaType(int position, CMediaType& type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;
    HRESULT CompleteConnect(IPin* peer) override;
    HRESULT Active() override;
    /// Starts again at the first entry.
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    /// Sends the next entry if it is due at this picture. One that cannot be sent is skipped.
    void FollowVideo(IMediaSample* picture);

private:
    void MoveTo(LONG index);
    HRESULT DeliverEntry(const SubtitleEntry& entry);
    void SendPalette();
    template <class Value>
    void SetPeerProperty(DWORD id, Value value);

    ComPtr<ISubpic> m_engine;
    LONG m_index = 0;
    std::optional<SubtitleEntry> m_next; // the entry at that index, until all are sent
    bool m_segmentSent = false;
    bool m_paletteSent = false;
    DWORD m_textColor;
};

} // namespace zelto
