// Pins that take samples. Receive, NewSegment and EndOfStream come on the upstream filter's
// streaming thread; a flush comes on any thread.
#pragma once

#include "baseclasses/pin.h"
#include "baseclasses/sample.h"

namespace zelto {

class CBaseInputPin : public Implements<CBasePin, IMemInputPin> {
public:
    CBaseInputPin(CBaseFilter& filter, std::wstring name);

    STDMETHODIMP EndOfStream() override { return S_OK; }
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    // Checks the state and any type that the sample carries, and records its properties. An
    // override calls this first and goes on only after S_OK.
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
    STDMETHODIMP ReceiveCanBlock() override { return S_OK; }

    HRESULT BreakConnect() override;
    HRESULT Active() override;
    // Decommits the allocator, which wakes an upstream filter that waits for a buffer.
    HRESULT Inactive() override;

    // S_OK if samples are welcome, S_FALSE during a flush, a failure when stopped or broken.
    virtual HRESULT CheckStreaming();

    bool IsFlushing() const { return m_flushing; }
    IMemAllocator* Allocator() const { return m_allocator; }
    bool IsReadOnly() const { return m_readOnly; }
    // Of the last sample received, as SampleProperties gives them; for the streaming thread.
    const AM_SAMPLE2_PROPERTIES& SampleProps() const { return m_sampleProps; }

protected:
    ComPtr<IMemAllocator> m_allocator;
    AM_SAMPLE2_PROPERTIES m_sampleProps{};

private:
    std::atomic<bool> m_readOnly = false;
    std::atomic<bool> m_flushing = false;
    std::atomic<bool> m_failed = false;
};

// The pin of a filter in which a stream ends. It reports completion once in every run, as soon as
// the filter runs and the stream has ended.
class CRenderedInputPin : public CBaseInputPin {
public:
    using CBaseInputPin::CBaseInputPin;

    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP EndFlush() override;
    HRESULT Active() override;
    HRESULT Run(REFERENCE_TIME start) override;

    bool IsAtEndOfStream() const { return m_atEndOfStream; }

protected:
    // Sends EC_COMPLETE. The graph expects one from each filter, however many pins it has.
    virtual void NotifyComplete();

private:
    void CompleteIfDue();
    void Rewind();

    std::atomic<bool> m_atEndOfStream = false;
    std::atomic<unsigned> m_completedRun = 0;
};

} // namespace zelto
