// The muxer's pins. An input hands its samples to its track writer, either at once on the upstream
// filter's thread or, when it is queued, on the mux thread. The output never delivers a sample: it
// only holds the stream of the pin downstream.
//
// The lock order is: the filter's state lock, an input's receive lock, the muxer core's lock.
#pragma once

#include "baseclasses/input_pin.h"
#include "baseclasses/output_pin.h"
#include "core/input_pin_queue.h"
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
    /// Refuses new samples and ends the upstream filter's wait for room. What is queued stays for
    /// the mux thread.
    void RefuseInput();
    /// Also ends the mux thread's wait.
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

    bool IsQueued() const { return m_queued; }
    /// Whether the end of the stream has reached the track writer.
    bool HasEnded() const { return m_ended; }
    /// The sum of the durations of the samples received in this run.
    REFERENCE_TIME ReceivedDuration() const { return m_receivedDuration; }

    // For the mux thread.
    REFERENCE_TIME TrackTime() const { return m_track->CurrentTime(); }
    /// Waits for a sample and writes it. False once no more will come.
    bool WriteNextQueued();

private:
    HRESULT Accept(IMediaSample* sample);
    HRESULT Write(IMediaSample* sample);
    void EndInput();
    void EndTrack();

    CMpeg4Mux& m_owner;
    CMuxerBaseTrack* m_track = nullptr; // the core's, while connected
    CCritSec m_receiveLock;
    CInputPinQueue m_queue;
    std::atomic<bool> m_active = false;
    std::atomic<bool> m_queued = false;
    std::atomic<bool> m_ended = false;
    std::atomic<REFERENCE_TIME> m_receivedDuration = 0;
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
