// A source with a pin and a thread for each stream. Each pin can seek.
#pragma once

#include "baseclasses/seeking.h"
#include "baseclasses/source.h"
#include "tests/support/streams.h"

namespace zelto::test {

class TestSourcePin : public Implements<CSourceStream, CSourceSeeking> {
public:
    TestSourcePin(CSource& source, Stream stream);

    // How many samples the pin downstream has taken since the stream last started.
    int Taken() const { return m_taken; }
    // What ended the stream, if that was a failure.
    HRESULT Failure() const { return m_failure; }

    HRESULT GetMediaType(int position, CMediaType& type) override;
    HRESULT DecideAllocator(IMemInputPin* receiver, ComPtr<IMemAllocator>& allocator) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;
    HRESULT Deliver(IMediaSample* sample) override;

private:
    HRESULT OnThreadStartPlay() override;
    HRESULT FillBuffer(IMediaSample* sample) override;
    void OnStreamFailed(HRESULT failure) override;
    HRESULT ChangeStart() override { return Restart(); }

    const Stream m_stream;
    int m_next = 0;
    REFERENCE_TIME m_origin = 0;
    std::atomic<int> m_taken = 0;
    std::atomic<HRESULT> m_failure = S_OK;
};

class TestSource : public CSource {
public:
    template <std::same_as<Stream>... Streams>
    explicit TestSource(Streams... streams) : TestSource(std::vector<Stream>{std::move(streams)...})
    {
    }
    explicit TestSource(std::vector<Stream> streams);

    TestSourcePin& Pin(int index = 0) { return static_cast<TestSourcePin&>(*GetPin(index)); }
};

} // namespace zelto::test
