// The event side of the filter graph manager. Any thread calls it; its lock is a leaf, so filters
// may raise events while the graph changes state.
#pragma once

#include <dshow.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace zelto::runtime {

class GraphEvents : public IMediaEventEx, public IMediaEventSink {
public:
    HRESULT GetEvent(LONG* code, LONG_PTR* first, LONG_PTR* second, LONG milliseconds) override;
    HRESULT WaitForCompletion(LONG milliseconds, LONG* code) override;
    HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR data) override;
    HRESULT Notify(LONG code, LONG_PTR first, LONG_PTR second) override;

protected:
    // Starts a run, which is complete when that many renderers have said so. One that had ended
    // before a pause says so again. After a completion the count starts again, so that streams
    // that a seek of their own plays again complete again.
    void ExpectCompletions(std::size_t renderers);
    // The streams start anew, so WaitForCompletion has something to wait for again.
    void ForgetOutcome();

private:
    struct Event {
        LONG code;
        LONG_PTR first, second;
    };

    std::mutex m_lock;
    std::condition_variable m_raised;
    std::deque<Event> m_events;
    std::size_t m_renderers = 0;
    std::size_t m_renderersLeft = 0;
    LONG m_outcome = 0; // The event that ended the run.
    MSG m_notification{};
};

} // namespace zelto::runtime
