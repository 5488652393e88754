// CTransformFilter turns the samples of its pin "In" into those of its pin "Out". Receive,
// NewSegment and EndOfStream run on the upstream filter's thread, under the receive lock.
#pragma once

#include "baseclasses/input_pin.h"
#include "baseclasses/output_pin.h"
#include "baseclasses/seeking.h"

#include <atomic>

namespace zelto {

class CTransformFilter;

// Hands every decision and every sample to the filter.
class CTransformInputPin : public CBaseInputPin {
public:
    explicit CTransformInputPin(CTransformFilter& filter, std::wstring name = L"In");

    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT SetMediaType(const CMediaType& type) override;
    HRESULT CompleteConnect(IPin* peer) override;
    HRESULT BreakConnect() override;
    HRESULT CheckStreaming() override;

protected:
    CTransformFilter& m_transform;
};

// Connects only after the input. Seeking and quality messages go on upstream.
class CTransformOutputPin : public Implements<CBaseOutputPin, CPosPassThru> {
public:
    explicit CTransformOutputPin(CTransformFilter& filter, std::wstring name = L"Out");

    STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT GetMediaType(int position, CMediaType& type) override;
    HRESULT SetMediaType(const CMediaType& type) override;
    HRESULT CheckConnect(IPin* peer) override;
    HRESULT CompleteConnect(IPin* peer) override;
    HRESULT BreakConnect() override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;

protected:
    IPin* UpstreamPin() override;

    CTransformFilter& m_transform;
};

class CTransformFilter : public CBaseFilter {
public:
    CTransformFilter(IUnknown* outer, REFCLSID clsid);

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override;
    // Both serve every pin that GetPin gives, so a filter may add outputs.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    virtual HRESULT CheckInputType(const CMediaType& type) = 0;
    virtual HRESULT CheckTransform(const CMediaType& input, const CMediaType& output) = 0;
    // The output types; asked only while the input is connected.
    virtual HRESULT GetMediaType(int position, CMediaType& type) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) = 0;
    virtual HRESULT SetMediaType(PIN_DIRECTION, const CMediaType&) { return S_OK; }
    virtual HRESULT CompleteConnect(PIN_DIRECTION, IPin*) { return S_OK; }
    virtual HRESULT BreakConnect(PIN_DIRECTION) { return S_OK; }

    // Takes an output buffer, has Transform fill it and delivers it.
    virtual HRESULT Receive(IMediaSample* sample);
    // These four pass the call on downstream.
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    CTransformInputPin& InputPin() const { return *m_input; }
    CTransformOutputPin& OutputPin() const { return *m_output; }
    CCritSec& ReceiveLock() const { return m_receiveLock; }
    // From the start of Stop the input refuses samples without waiting for the receive lock.
    bool IsStopping() const { return m_stopping; }

protected:
    // S_OK delivers the output, S_FALSE drops it.
    virtual HRESULT Transform(IMediaSample* input, IMediaSample* output);
    // Called on leaving Stopped if the input and an output are connected. Both hooks hold the
    // state lock and the receive lock; each start that succeeded is followed by one stop.
    virtual HRESULT StartStreaming() { return S_OK; }
    virtual HRESULT StopStreaming() { return S_OK; }

    // Takes an output buffer and gives it the times and flags of the last sample received.
    HRESULT InitializeOutputSample(ComPtr<IMediaSample>& output);
    // Acts on what a transform returned for a sample.
    HRESULT DeliverOrSkip(HRESULT transformed, IMediaSample* sample);

    // A derived constructor may put pins of its own here.
    std::unique_ptr<CTransformInputPin> m_input;
    std::unique_ptr<CTransformOutputPin> m_output;

private:
    std::vector<CBaseOutputPin*> ConnectedOutputs();
    HRESULT Start();
    HRESULT EndStreaming();

    mutable CCritSec m_receiveLock;
    std::atomic<bool> m_stopping = false;
    bool m_streaming = false;
    bool m_sampleSkipped = false;
    bool m_qualityChanged = false;
};

} // namespace zelto
