/*
 * Holds each frame back until the graph's clock reaches its start time, then draws or drops it and
 * tells the upstream filter how late it was. The streaming thread enters through the pin's Receive
 * or EndOfStream and sleeps on m_changed, which state changes and flushes signal. m_frameLock
 * guards the current sample, the mark for the end and the statistics. The pin's m_receiveLock is
 * held for as long as a frame is being handled, so a stop or a flush can wait for the thread to
 * leave.
 */
#include "graph/preview/video_renderer.h"

#include "baseclasses/scope_guard.h"

#include <algorithm>
#include <cmath>

namespace zelto {
namespace {

using namespace std::chrono_literals;
using MediaDuration = std::chrono::duration<REFERENCE_TIME, std::ratio<1, kUnitsPerSecond>>;
using Milliseconds = std::chrono::duration<double, std::milli>;

// The graph's clock need not keep pace with ours, so a wait looks at it again after this.
constexpr MediaDuration kLongestSleep = 50ms;
// However late the stream runs, the picture changes this often.
constexpr auto kLongestFreeze = 250ms;

} // namespace

CRendererInputPin::CRendererInputPin(CBaseVideoRenderer& renderer, std::wstring name)
    : CRenderedInputPin(renderer, std::move(name)), m_renderer(renderer)
{
}

STDMETHODIMP CRendererInputPin::Receive(IMediaSample* sample)
{
    CAutoLock lock(m_receiveLock);
    // S_FALSE also ends here, so a sample that the base class turns away without an error is not
    // shown.
    if (const HRESULT hr = CRenderedInputPin::Receive(sample); hr != S_OK)
        return hr;
    return Guarded([&] {
        // A type on the sample holds from that sample on, so it is set before the frame is drawn.
        // Preroll samples still change the type but are not shown.
        if (const auto type = SampleType(sample))
            RETURN_IF_FAILED(SetMediaType(*type));
        return sample->IsPreroll() == S_OK ? S_OK : m_renderer.Present(sample);
    });
}

STDMETHODIMP CRendererInputPin::EndOfStream()
{
    CAutoLock lock(m_receiveLock);
    if (const HRESULT hr = CheckStreaming(); hr != S_OK)
        return hr;
    // Blocks until the last frame's stop time, so the base class hears of the end only when that
    // frame has had its time.
    m_renderer.FinishStream();
    return CRenderedInputPin::EndOfStream();
}

STDMETHODIMP CRendererInputPin::BeginFlush()
{
    // The base class goes first so that the streaming thread, once woken, finds the flush under
    // way and leaves.
    RETURN_IF_FAILED(CRenderedInputPin::BeginFlush());
    EndReceive();
    return S_OK;
}

STDMETHODIMP CRendererInputPin::EndFlush()
{
    // Forgets the end of the stream and the last stop time, which belong to the data before the
    // flush.
    m_renderer.Rewind();
    return CRenderedInputPin::EndFlush();
}

HRESULT CRendererInputPin::Active()
{
    m_renderer.Rewind();
    return CRenderedInputPin::Active();
}

HRESULT CRendererInputPin::Inactive()
{
    EndReceive();
    return CRenderedInputPin::Inactive();
}

HRESULT CRendererInputPin::Run(REFERENCE_TIME start)
{
    m_renderer.Wake();
    return CRenderedInputPin::Run(start);
}

/// Returns once the streaming thread has seen the stop or the flush, and left.
void CRendererInputPin::EndReceive()
{
    // The wake has to come first: the streaming thread holds m_receiveLock while it sleeps in
    // Present. The lock is taken only to wait for it and is dropped at once.
    m_renderer.Wake();
    CAutoLock lock(m_receiveLock);
}

STDMETHODIMP CBaseVideoRenderer::Pause()
{
    CAutoLock stateLock(StateLock());
    // Counting starts over only when coming from stopped, so a pause in the middle keeps the
    // figures.
    if (IsStopped()) {
        const FrameLock lock(m_frameLock);
        m_statistics = {};
    }
    RETURN_IF_FAILED(CBaseFilter::Pause());
    const FrameLock lock(m_frameLock);
    // S_FALSE says that the pause is not complete until a first frame arrives.
    return IsReady() ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseVideoRenderer::GetState(DWORD timeout, FILTER_STATE* state)
{
    if (!state)
        return E_POINTER;
    // The wait gives up m_frameLock, which lets Present store a frame and signal it.
    FrameLock lock(m_frameLock);
    const bool ready =
        m_changed.wait_for(lock, std::chrono::milliseconds(timeout), [&] { return IsReady(); });
    *state = State();
    return ready ? S_OK : VFW_S_STATE_INTERMEDIATE;
}

STDMETHODIMP CBaseVideoRenderer::Run(REFERENCE_TIME start)
{
    CAutoLock lock(StateLock());
    // Comparing the counts tells whether the base class took this as a new run, so EC_COMPLETE is
    // sent once for each run.
    const unsigned runs = RunCount();
    RETURN_IF_FAILED(CBaseFilter::Run(start));
    // The graph waits for every renderer, also for one that has nothing to show.
    if (RunCount() != runs && !InputPin().IsConnected())
        NotifyEvent(EC_COMPLETE, S_OK);
    return S_OK;
}

HRESULT CBaseVideoRenderer::RenderCurrentSample()
{
    const FrameLock lock(m_frameLock);
    // There is a current sample only while Present holds one; at other times nothing is drawn.
    return m_current ? DoRenderSample(m_current) : S_OK;
}

HRESULT CBaseVideoRenderer::Present(IMediaSample* sample)
{
    REFERENCE_TIME start = 0, stop = 0;
    const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
    const auto due = timed ? std::optional(start) : std::nullopt;
    std::optional<REFERENCE_TIME> late;
    {
        FrameLock lock(m_frameLock);
        m_current = sample;
        // Declared after the lock, so it clears m_current before the lock is released on every way
        // out.
        const ScopeGuard forget([&] { m_current = nullptr; });
        m_lastStop = timed ? std::optional(stop) : std::nullopt;
        // A paused renderer shows the frame at once as a still picture. It is drawn again when the
        // filter runs and the frame is due.
        if (State() == State_Paused)
            DoRenderSample(sample);
        m_changed.notify_all();

        // WaitWhileEarly also returns when the filter is paused during the wait. The loop then
        // waits for the next run instead of drawing too soon.
        do {
            m_changed.wait(lock, [&] { return IsInterrupted() || State() == State_Running; });
            WaitWhileEarly(lock, due);
            if (IsInterrupted())
                return S_FALSE;
        } while (State() != State_Running);
        late = Lateness(due);
        DrawOrDrop(sample, late, stop - start);
    }
    // Left until m_frameLock is free, because it calls into another filter.
    if (late)
        ReportQuality(*late, start);
    return S_OK;
}

/// Lets the last frame stay for its time.
void CBaseVideoRenderer::FinishStream()
{
    FrameLock lock(m_frameLock);
    // Makes a paused renderer ready even if no frame came before the end.
    m_ended = true;
    m_changed.notify_all();
    WaitWhileEarly(lock, m_lastStop);
}

void CBaseVideoRenderer::Rewind()
{
    const FrameLock lock(m_frameLock);
    m_ended = false;
    m_lastStop.reset();
}

void CBaseVideoRenderer::Wake()
{
    // Holding the lock keeps the signal from falling between a waiter's check and its sleep, where
    // it would be missed.
    const FrameLock lock(m_frameLock);
    m_changed.notify_all();
}

bool CBaseVideoRenderer::IsReady()
{
    // Only a paused filter with a connected pin has to wait, for either a frame or the end of the
    // stream.
    return State() != State_Paused || m_current || m_ended || !InputPin().IsConnected();
}

/// Negative before the time; nothing without a time or a clock.
std::optional<REFERENCE_TIME> CBaseVideoRenderer::Lateness(std::optional<REFERENCE_TIME> due)
{
    REFERENCE_TIME now;
    return due && SUCCEEDED(StreamTime(now)) ? std::optional(now - *due) : std::nullopt;
}

/// Also returns when the filter ceases to run, or is flushed.
void CBaseVideoRenderer::WaitWhileEarly(FrameLock& lock, std::optional<REFERENCE_TIME> due)
{
    while (State() == State_Running && !IsInterrupted()) {
        // A missing time or clock counts as 0, so such a frame does not wait. One that is 120 ms
        // early sleeps for 50, 50 and about 20 ms, and reads the clock again each time.
        const MediaDuration early(-Lateness(due).value_or(0));
        if (early <= 0ms)
            return;
        m_changed.wait_for(lock, std::clamp<MediaDuration>(early, 1ms, kLongestSleep));
    }
}

void CBaseVideoRenderer::DrawOrDrop(IMediaSample* sample, std::optional<REFERENCE_TIME> late,
                                    REFERENCE_TIME duration)
{
    constexpr REFERENCE_TIME kAlwaysTolerated = MediaDuration(20ms).count();
    const Clock::time_point now = Clock::now();
    const Clock::duration interval = now - m_statistics.lastDrawn;
    const bool first = m_statistics.drawn == 0;
    // All three have to hold for a drop. A 40 ms frame that is 45 ms late is dropped if the last
    // was drawn 100 ms ago, but drawn if it is 30 ms late. An empty `late` compares as less than
    // any value, so frames without a time are not dropped.
    if (!first && late > std::max(duration, kAlwaysTolerated) && interval < kLongestFreeze) {
        ++m_statistics.dropped;
        return;
    }
    DoRenderSample(sample);
    ++m_statistics.drawn;
    m_statistics.lastDrawn = now;
    // The first frame has no predecessor, so its interval means nothing.
    if (!first)
        m_statistics.intervals.Add(Milliseconds(interval).count());
    if (late)
        m_statistics.lateness.Add(Milliseconds(MediaDuration(*late)).count());
}

/// Asks upstream for a thousandth less for each millisecond of delay, down to a half.
void CBaseVideoRenderer::ReportQuality(REFERENCE_TIME late, REFERENCE_TIME start)
{
    constexpr LONG kFullRate = 1000;
    // A frame 30 ms late asks for 970, one 800 ms late for 500, and one that is early for the full
    // 1000.
    const auto less = std::clamp<REFERENCE_TIME>(MediaDuration(late) / 1ms, 0, kFullRate / 2);
    if (const auto upstream = Query<IQualityControl>(UpstreamPin()))
        upstream->Notify(this, {Famine, kFullRate - static_cast<LONG>(less), late, start + late});
}

// Keeps running sums only, so the mean and the deviation need no list of values.
void CBaseVideoRenderer::Series::Add(double value)
{
    ++count;
    sum += value;
    squares += value * value;
}

double CBaseVideoRenderer::Series::Deviation() const
{
    // Divides by count - 1, hence the test for more than one value. For 30 and 50 this is (3400 -
    // 80 * 40) / 1 = 200, whose root is about 14.1. Rounding can bring the difference just under
    // zero, which max keeps away from sqrt.
    return count > 1 ? std::sqrt(std::max(0.0, (squares - sum * Mean()) / (count - 1))) : 0;
}

// Returns a copy, so a getter works on figures that belong together while frames go on being
// drawn.
CBaseVideoRenderer::Statistics CBaseVideoRenderer::CurrentStatistics()
{
    const FrameLock lock(m_frameLock);
    return m_statistics;
}

STDMETHODIMP CBaseVideoRenderer::get_FramesDroppedInRenderer(int* frames)
{
    return SetOut(frames, CurrentStatistics().dropped);
}

STDMETHODIMP CBaseVideoRenderer::get_FramesDrawn(int* frames)
{
    return SetOut(frames, CurrentStatistics().drawn);
}

STDMETHODIMP CBaseVideoRenderer::get_AvgFrameRate(int* rate)
{
    const Milliseconds interval(CurrentStatistics().intervals.Mean());
    // The rate is in hundredths of a frame per second: a mean interval of 40 ms gives 100 s / 40
    // ms = 2500. Before a second frame the mean has no interval to go on, and the rate is 0.
    return SetOut(rate, interval > 0ms ? std::lround(100s / interval) : 0);
}

STDMETHODIMP CBaseVideoRenderer::get_Jitter(int* deviation)
{
    return SetOut(deviation, std::lround(CurrentStatistics().intervals.Deviation()));
}

STDMETHODIMP CBaseVideoRenderer::get_AvgSyncOffset(int* mean)
{
    // In milliseconds, positive when frames are late. Dropped frames are not part of it, since
    // DrawOrDrop adds a value only for those it draws.
    return SetOut(mean, std::lround(CurrentStatistics().lateness.Mean()));
}

STDMETHODIMP CBaseVideoRenderer::get_DevSyncOffset(int* deviation)
{
    return SetOut(deviation, std::lround(CurrentStatistics().lateness.Deviation()));
}

} // namespace zelto
