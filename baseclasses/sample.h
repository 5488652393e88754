// CMediaSample is a buffer with its times and flags. The thread that filled it hands it on; its
// last release returns it to its allocator. The functions below work on anybody's samples.
#pragma once

#include "baseclasses/media_type.h"
#include "baseclasses/unknown.h"

#include <optional>

namespace zelto {

class CMediaSample : public ComObject<Chain<IMediaSample2, IMediaSample>> {
public:
    // The buffer stays its provider's.
    CMediaSample(IMemAllocator& allocator, std::span<BYTE> buffer);

    STDMETHODIMP GetPointer(BYTE** buffer) override;
    STDMETHODIMP_(LONG) GetSize() override;
    STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
    STDMETHODIMP SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
    STDMETHODIMP IsSyncPoint() override { return HasFlag(AM_SAMPLE_SPLICEPOINT); }
    STDMETHODIMP SetSyncPoint(BOOL on) override { return SetFlag(AM_SAMPLE_SPLICEPOINT, on); }
    STDMETHODIMP IsPreroll() override { return HasFlag(AM_SAMPLE_PREROLL); }
    STDMETHODIMP SetPreroll(BOOL on) override { return SetFlag(AM_SAMPLE_PREROLL, on); }
    STDMETHODIMP_(LONG) GetActualDataLength() override { return m_state.length; }
    STDMETHODIMP SetActualDataLength(LONG length) override;
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** type) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* type) override;
    STDMETHODIMP IsDiscontinuity() override { return HasFlag(AM_SAMPLE_DATADISCONTINUITY); }
    STDMETHODIMP SetDiscontinuity(BOOL on) override;
    STDMETHODIMP GetMediaTime(LONGLONG* start, LONGLONG* stop) override;
    STDMETHODIMP SetMediaTime(LONGLONG* start, LONGLONG* stop) override;
    STDMETHODIMP GetProperties(DWORD size, BYTE* properties) override;
    STDMETHODIMP SetProperties(DWORD size, const BYTE* properties) override;

protected:
    void FinalRelease() override;

    std::span<BYTE> m_buffer;

private:
    // What each use of the buffer starts afresh.
    struct State {
        LONG length;
        DWORD flags = 0;
        DWORD typeSpecificFlags = 0;
        DWORD streamId = AM_STREAM_MEDIA;
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        std::optional<std::pair<LONGLONG, LONGLONG>> mediaTime;
        std::optional<CMediaType> type;
    };

    HRESULT HasFlag(DWORD flag) const { return m_state.flags & flag ? S_OK : S_FALSE; }
    HRESULT SetFlag(DWORD flag, bool on);
    AM_SAMPLE2_PROPERTIES Properties();

    IMemAllocator& m_allocator;
    State m_state;
};

// The whole buffer of a sample; empty if it gives none.
std::span<BYTE> SampleBuffer(IMediaSample* sample);
// The part of the buffer that holds data.
std::span<BYTE> SampleData(IMediaSample* sample);
// Copies data into the buffer and sets the length; VFW_E_BUFFER_OVERFLOW if it does not fit.
HRESULT SetSampleData(IMediaSample* sample, std::span<const BYTE> data);

// The type that starts with this sample, if it carries one.
std::optional<CMediaType> SampleType(IMediaSample* sample);

// A sample's properties, also without IMediaSample2. pMediaType is null: use SampleType.
AM_SAMPLE2_PROPERTIES SampleProperties(IMediaSample* sample);
// Sets the times, flags and stream id; the length and the type stay.
HRESULT SetSampleProperties(IMediaSample* sample, const AM_SAMPLE2_PROPERTIES& properties);

// Copies the data and everything said about it.
HRESULT CopySample(IMediaSample* from, IMediaSample* to);

} // namespace zelto
