// A pin of the sink. What comes from upstream goes into the private graph on the same thread. The
// host's interfaces may be called on any thread.
#pragma once

#include "baseclasses/bstr.h"
#include "baseclasses/input_pin.h"
#include "graph/sink/arrival_statistics.h"
#include "graph/sink/forwarding_allocator.h"
#include "graph/sink/stream_link.h"

#include <ocidl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zelto {

class CZeltoDigitalRenderer;

class CZeltoDigitalInputPin
    : public Implements<CRenderedInputPin, IKsPropertySet, IZDRendererPin, ISpecifyPropertyPages,
                        IZDLanguage, IPinConnection> {
public:
    struct Preview {
        ComPtr<IBaseFilter> filter;
        HWND window = nullptr;
    };

    CZeltoDigitalInputPin(CZeltoDigitalRenderer& renderer, std::wstring name);

    UpstreamConnection DescribeConnection();
    /// Starts a run with a stream of a graph that is complete, or with null ends it once that graph
    /// has stopped.
    void AttachStream(CZeltoDigitalSourceStream* stream);
    /// Ends the stream in the private graph where upstream has not ended it, once a delivery under
    /// way is done; for that it waits until `deadline` at most (VFW_E_TIMEOUT). S_FALSE when there
    /// was nothing to end. Call it once the sink has stopped, so that nothing follows the end.
    HRESULT EndStream(std::chrono::steady_clock::time_point deadline);

    void SetPreview(Preview preview);
    Preview GetPreview();
    REFERENCE_TIME LatestSampleTime() const { return m_latestTime; }

    HRESULT CheckMediaType(const CMediaType& type) override;
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    STDMETHODIMP DynamicQueryAccept(const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP NotifyEndOfStream(HANDLE event) override;
    STDMETHODIMP IsEndPin() override { return S_FALSE; }
    STDMETHODIMP DynamicDisconnect() override { return Disconnect(); }

    STDMETHODIMP Set(REFGUID set, DWORD id, void* instance, DWORD instanceSize, void* data,
                     DWORD dataSize) override;
    STDMETHODIMP Get(REFGUID set, DWORD id, void* instance, DWORD instanceSize, void* data,
                     DWORD dataSize, DWORD* returned) override;
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

    STDMETHODIMP GetStatistics(Statistics* statistics) override;
    STDMETHODIMP GetPages(CAUUID* pages) override;
    STDMETHODIMP SetLanguage(BSTR language, BSTR description) override;
    STDMETHODIMP GetLanguage(BSTR* language, BSTR* description) override;

    bool Carries(REFGUID majorType);

private:
    // Completion comes from the private graph.
    void NotifyComplete() override {}

    HRESULT CheckWithProfile(const CMediaType& type);
    void NoteArrival();
    HRESULT WithDownstreamProperties(auto call);

    CZeltoDigitalRenderer& m_renderer;
    StreamLink m_link;
    // A mutex that may be waited for until a deadline, which std::timed_mutex on MinGW's threads
    // does not do.
    class DeliveryLock {
    public:
        void lock();
        bool try_lock_until(std::chrono::steady_clock::time_point deadline);
        void unlock();

    private:
        std::mutex m_lock;
        std::condition_variable m_released;
        bool m_held = false;
    };
    // Held around each delivery of a sample or an end, so that the sink's own end of the stream
    // follows the last sample that upstream delivered.
    DeliveryLock m_deliveryLock;
    const ComPtr<ForwardingAllocator> m_forwarder = MakeObject<ForwardingAllocator>();
    ArrivalStatistics m_statistics;
    std::atomic<REFERENCE_TIME> m_latestTime = 0;
    std::atomic<HANDLE> m_endOfStreamEvent = nullptr;

    std::mutex m_settingsLock; // guards what follows; taken last
    Preview m_preview;
    Bstr m_language{L""};
    Bstr m_description{L""};
};

} // namespace zelto
