// The muxer's pins. An input hands its samples to its track writer at once, on the upstream
// filter's thread, and never makes that thread wait for another input. The output never delivers a
// sample: it only holds the stream of the pin downstream.
//
// The lock order is: the filter's state lock, an input's receive lock, the filter's end lock, the
// muxer core's lock.
#pragma once

#include "baseclasses/input_pin.h"
#include "baseclasses/output_pin.h"
#include "mp4/muxer_seeking.h"
#include "mp4/track.h"

namespace zelto {

class CMuxerInputPin : public Implements<CBaseInputPin, IKsPropertySet> {
public:
    CMuxerInputPin(CMpeg4Mux& owner, std::wstring name);

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT CompleteConnect(IPin* peer) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* required) override;

    HRESULT Active() override;
    /// Refuses new samples.
    void RefuseInput() { m_active = false; }
    HRESULT Inactive() override;

    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // Takes the palette of DVD subpictures.
    STDMETHODIMP Set(REFGUID set, DWORD id, void* instance, DWORD instanceSize, void* data,
                     DWORD dataSize) override;
    STDMETHODIMP Get(REFGUID set, DWORD id, void* instance, DWORD instanceSize, void* data,
                     DWORD dataSize, DWORD* returned) override;
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

    /// Whether the end of the stream has reached the track writer.
    bool HasEnded() const { return m_ended; }
    /// The sum of the durations of the samples received in this run.
    REFERENCE_TIME ReceivedDuration() const { return m_receivedDuration; }
    /// How many samples were received in this run.
    int64_t SamplesReceived() const { return m_samplesReceived; }
    MuxerTrackType Kind() const { return m_track->GetTrackType(); }
    bool IsSparse() const { return m_track->IsSparse(); }
    bool IsAudio() const { return m_track->IsAudio(); }
    int64_t SamplesLost() const { return m_track->SamplesLost(); }

private:
    HRESULT Accept(IMediaSample* sample);
    HRESULT Write(IMediaSample* sample);
    /// Counts a sample that the file lacks, and aborts the graph's streaming.
    HRESULT Lose(HRESULT failure);
    void EndTrack();
    /// With the sync setting, the other inputs' samples wait for this one's.
    void ExpectMore();

    CMpeg4Mux& m_owner;
    CMuxerBaseTrack* m_track = nullptr; // the core's, while connected
    CCritSec m_receiveLock;
    std::atomic<bool> m_active = false;
    std::atomic<bool> m_interleaved = false; // the others wait for it, in this run
    std::atomic<bool> m_ended = false;
    std::atomic<REFERENCE_TIME> m_receivedDuration = 0;
    std::atomic<int64_t> m_samplesReceived = 0;
};

class CMuxerOutputPin final : public Implements<CBaseOutputPin, CMuxerSeeking> {
public:
    explicit CMuxerOutputPin(CMpeg4Mux& owner);

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT GetMediaType(int position, CMediaType& type) override;
    HRESULT CompleteConnect(IPin* peer) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    /// Null while inactive.
    IStream* Stream() const { return m_stream; }

private:
    CMpeg4Mux& Muxer() override { return m_owner; }

    CMpeg4Mux& m_owner;
    ComPtr<IStream> m_stream;
};

} // namespace zelto
