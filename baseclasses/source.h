// CSource is a filter with only outputs. Each CSourceStream has a thread that fills and delivers
// samples for as long as the filter is not stopped.
#pragma once

#include "baseclasses/output_pin.h"

#include <thread>

namespace zelto {

class CSourceStream : public CBaseOutputPin {
public:
    using CBaseOutputPin::CBaseOutputPin;

    // Accepts the types that GetMediaType proposes.
    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

protected:
    // These four run on the stream's thread.
    // Comes before the first sample, after a restart too: the place for DeliverNewSegment.
    virtual HRESULT OnThreadStartPlay() { return S_OK; }
    // Comes last, however the thread ends: at the end of the stream, on a refusal or a failure,
    // and when asked to stop.
    virtual void OnThreadEnd() {}
    // S_OK delivers the sample; S_FALSE ends the stream without it.
    virtual HRESULT FillBuffer(IMediaSample* sample) = 0;
    // Filling or delivering has failed, and not because the graph stops: aborts the graph.
    virtual void OnStreamFailed(HRESULT failure);

    // Lets a FillBuffer that takes long give up when the thread has to end.
    bool IsStopRequested() const { return m_stopRequested; }
    // After a seek: flushes downstream and starts the thread again, if it had been started.
    HRESULT Restart();

private:
    void StartThread();
    HRESULT Play();

    std::atomic<bool> m_stopRequested = false;
    std::thread m_thread;
};

class CSource : public CBaseFilter {
public:
    using CBaseFilter::CBaseFilter;

    int GetPinCount() override { return static_cast<int>(m_streams.size()); }
    CBasePin* GetPin(int index) override;

    // Adds a pin, constructed from this filter and the arguments. One that is fed from outside
    // needs no thread and derives from CBaseOutputPin.
    template <class Stream, class... Arguments>
    Stream& AddStream(Arguments&&... arguments)
    {
        auto stream = std::make_unique<Stream>(*this, std::forward<Arguments>(arguments)...);
        CAutoLock lock(StateLock());
        return static_cast<Stream&>(*m_streams.emplace_back(std::move(stream)));
    }

private:
    std::vector<std::unique_ptr<CBaseOutputPin>> m_streams;
};

} // namespace zelto
