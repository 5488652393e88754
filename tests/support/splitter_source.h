// A source whose streams one thread delivers, in the order of their times, as a splitter reads a
// file. A stream's lead has it come that much earlier in that order than its times say. Live, it
// delivers each packet no sooner than its time after the start, as a capture device does.
//
//     const auto source = rig.Add<SplitterSource>(
//         std::vector<SplitStream>{{Pictures()}, {Tone(), 5 * kUnitsPerSecond}});
#pragma once

#include "baseclasses/source.h"
#include "tests/support/streams.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zelto::test {

struct SplitStream {
    Stream stream;
    REFERENCE_TIME lead = 0;
};

class SplitterPin : public CBaseOutputPin {
public:
    SplitterPin(CBaseFilter& filter, SplitStream stream);

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT GetMediaType(int position, CMediaType& type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;

    // How many samples the pin downstream has taken in this run.
    int Taken() const { return m_taken; }

private:
    friend class SplitterSource;

    // When the next packet is due, if the stream goes on; for the source's thread.
    std::optional<REFERENCE_TIME> Due();
    // Delivers the next packet; false when the stream cannot go on.
    bool DeliverNext();

    const SplitStream m_split;
    int m_next = 0;
    std::optional<Packet> m_packet;
    REFERENCE_TIME m_lastStart = 0;
    bool m_stopped = false;
    std::atomic<int> m_taken = 0;
};

class SplitterSource : public CSource {
public:
    enum class Pace { AsTaken, Live };
    explicit SplitterSource(std::vector<SplitStream> streams, Pace pace = Pace::AsTaken);
    ~SplitterSource() override;

    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    SplitterPin& Pin(int index) { return static_cast<SplitterPin&>(*GetPin(index)); }

private:
    void Play();
    // False when Stop came first.
    bool WaitUntilDue(std::chrono::steady_clock::time_point due);

    const Pace m_pace;
    std::mutex m_stopLock;
    std::condition_variable m_stopping;
    std::atomic<bool> m_stopRequested = false;
    std::thread m_thread;
};

} // namespace zelto::test
