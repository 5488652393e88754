// What a video renderer does apart from drawing: it holds a frame while paused, shows each at its
// time on the graph's clock, drops late ones, and keeps count. Frames wait and are drawn on the
// upstream filter's thread. Locks: state, receive, frame, then those of the derived class.
#pragma once

#include "baseclasses/input_pin.h"
#include "baseclasses/seeking.h"

#include <zelto/interface_id.h>

#include <amvideo.h>

#include <chrono>
#include <condition_variable>

ZELTO_BIND_IID(IQualProp, 1BD0ECB0, F8E2, 11CE, AAC6, 0020AF0B99A3)

namespace zelto {

class CBaseVideoRenderer;

class CRendererInputPin : public CRenderedInputPin {
public:
    CRendererInputPin(CBaseVideoRenderer& renderer, std::wstring name);

    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT Run(REFERENCE_TIME start) override;

private:
    void EndReceive();

    CBaseVideoRenderer& m_renderer;
    CCritSec m_receiveLock;
};

class CBaseVideoRenderer : public Implements<CBaseFilter, CPosPassThru, IQualProp> {
public:
    using Implements::Implements;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &InputPin() : nullptr; }

    // A pause is complete once there is a frame to show, or the stream has ended.
    STDMETHODIMP Pause() override;
    STDMETHODIMP GetState(DWORD timeout, FILTER_STATE* state) override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;

    // Since the filter left Stopped. Times are in milliseconds, the rate in frames per 100 s.
    STDMETHODIMP get_FramesDroppedInRenderer(int* frames) override;
    STDMETHODIMP get_FramesDrawn(int* frames) override;
    STDMETHODIMP get_AvgFrameRate(int* rate) override;
    STDMETHODIMP get_Jitter(int* deviation) override;
    STDMETHODIMP get_AvgSyncOffset(int* mean) override;
    STDMETHODIMP get_DevSyncOffset(int* deviation) override;

protected:
    virtual CRendererInputPin& InputPin() = 0;
    /// A failure costs that frame alone; the stream goes on.
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;

    /// Draws the frame that is waiting for its time, if there is one.
    HRESULT RenderCurrentSample();

private:
    friend CRendererInputPin;
    using Clock = std::chrono::steady_clock;
    using FrameLock = std::unique_lock<std::mutex>;

    struct Series {
        void Add(double value);
        double Mean() const { return count > 0 ? sum / count : 0; }
        double Deviation() const;

        int count = 0;
        double sum = 0;
        double squares = 0;
    };
    struct Statistics {
        int drawn = 0;
        int dropped = 0;
        Clock::time_point lastDrawn;
        Series intervals;
        Series lateness;
    };

    IPin* UpstreamPin() override { return InputPin().GetConnected(); }

    HRESULT Present(IMediaSample* sample);
    void FinishStream();
    void Rewind();
    void Wake();
    bool IsInterrupted() { return IsStopped() || InputPin().IsFlushing(); }
    bool IsReady();
    std::optional<REFERENCE_TIME> Lateness(std::optional<REFERENCE_TIME> due);
    void WaitWhileEarly(FrameLock& lock, std::optional<REFERENCE_TIME> due);
    void DrawOrDrop(IMediaSample* sample, std::optional<REFERENCE_TIME> late,
                    REFERENCE_TIME duration);
    void ReportQuality(REFERENCE_TIME late, REFERENCE_TIME start);
    Statistics CurrentStatistics();

    std::mutex m_frameLock; // guards what follows
    std::condition_variable m_changed;
    IMediaSample* m_current = nullptr; // the caller of Receive holds it
    bool m_ended = false;
    std::optional<REFERENCE_TIME> m_lastStop;
    Statistics m_statistics;
};

} // namespace zelto
