// A renderer that keeps what reaches its pin. The test's thread may look at any time.
#pragma once

#include "baseclasses/input_pin.h"
#include "baseclasses/seeking.h"
#include "tests/support/packet.h"

#include <condition_variable>
#include <functional>

namespace zelto::test {

struct SinkOptions {
    std::function<bool(const CMediaType&)> accepts; // without it, every type
    ALLOCATOR_PROPERTIES requirements{};
    // After so many samples Receive waits for Resume, a flush or Stop.
    std::optional<size_t> holdAfter;
    // After so many samples Receive answers `refusal`.
    std::optional<size_t> refuseAfter;
    HRESULT refusal = E_FAIL;
};

struct Recording {
    std::vector<Packet> packets;
    // "segment START", "sample", "end", "begin flush" and "end flush", as they came.
    std::vector<std::string> calls;
    bool holding = false;
};

class RecordingPin : public CRenderedInputPin {
public:
    RecordingPin(CBaseFilter& filter, SinkOptions options);

    Recording Recorded() const;
    void Resume();

    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* required) override;
    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT Inactive() override;

private:
    void Note(std::string call);

    mutable std::mutex m_lock;
    std::condition_variable m_resumed;
    SinkOptions m_options;
    Recording m_recording;
};

class RecordingSink : public Implements<CBaseFilter, IAMFilterMiscFlags, CPosPassThru> {
public:
    explicit RecordingSink(SinkOptions options = {}, IUnknown* outer = nullptr)
        : Implements(outer, GUID_NULL), m_pin(*this, std::move(options))
    {
    }

    RecordingPin& Pin() { return m_pin; }
    std::vector<Packet> Packets() const { return m_pin.Recorded().packets; }
    std::vector<std::string> Calls() const { return m_pin.Recorded().calls; }
    bool IsHolding() const { return m_pin.Recorded().holding; }
    void Resume() { m_pin.Resume(); }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

private:
    IPin* UpstreamPin() override { return m_pin.GetConnected(); }

    RecordingPin m_pin;
};

} // namespace zelto::test
