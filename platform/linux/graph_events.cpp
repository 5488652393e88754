/*
 * Queues the graph's events and works out when a run has ended. Notify counts the renderers'
 * completions, records the outcome and wakes the waiting threads. GetEvent takes events off the
 * queue, while WaitForCompletion reads the outcome and leaves both in place. One lock guards all
 * of it.
 */
#include "platform/linux/graph_events.h"

namespace zelto::runtime {
namespace {

// INFINITE comes to 49 days.
std::chrono::milliseconds Timeout(LONG milliseconds)
{
    return std::chrono::milliseconds{static_cast<DWORD>(milliseconds)};
}

} // namespace

HRESULT GraphEvents::GetEvent(LONG* code, LONG_PTR* first, LONG_PTR* second, LONG milliseconds)
{
    std::unique_lock lock{m_lock};
    *code = 0;
    if (!m_raised.wait_for(lock, Timeout(milliseconds), [&] { return !m_events.empty(); }))
        return E_ABORT;
    *code = m_events.front().code;
    *first = m_events.front().first;
    *second = m_events.front().second;
    m_events.pop_front();
    return S_OK;
}

HRESULT GraphEvents::WaitForCompletion(LONG milliseconds, LONG* code)
{
    std::unique_lock lock{m_lock};
    m_raised.wait_for(lock, Timeout(milliseconds), [&] { return m_outcome != 0; });
    *code = m_outcome;
    return m_outcome != 0 ? S_OK : E_ABORT;
}

HRESULT GraphEvents::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR data)
{
    const std::scoped_lock lock{m_lock};
    m_notification = {reinterpret_cast<HWND>(window), static_cast<UINT>(message), 0, data};
    return S_OK;
}

HRESULT GraphEvents::Notify(LONG code, LONG_PTR first, LONG_PTR second)
{
    const std::scoped_lock lock{m_lock};
    if (code == EC_COMPLETE) {
        // With two renderers the first completion leaves 1 and is swallowed; the second reaches 0
        // and goes on as one event for the graph. While no completions are expected, each is
        // dropped.
        if (m_renderersLeft == 0 || --m_renderersLeft > 0)
            return S_OK;
        // A renderer says so again only after a flush, when its stream plays anew: from then on
        // the completions count towards the next one.
        m_renderersLeft = m_renderers;
        first = S_OK;
        second = 0;
    }
    // The first ending holds until ForgetOutcome, so an abort after a completion is queued but
    // doesn't change the outcome.
    if (m_outcome == 0 && code >= EC_COMPLETE && code <= EC_ERRORABORT)
        m_outcome = code;
    m_events.push_back({code, first, second});
    m_raised.notify_all();
    if (m_notification.hwnd)
        PostMessageW(m_notification.hwnd, m_notification.message, 0, m_notification.lParam);
    return S_OK;
}

void GraphEvents::ExpectCompletions(std::size_t renderers)
{
    const std::scoped_lock lock{m_lock};
    m_renderers = m_renderersLeft = renderers;
}

void GraphEvents::ForgetOutcome()
{
    const std::scoped_lock lock{m_lock};
    m_renderers = m_renderersLeft = 0;
    m_outcome = 0;
}

} // namespace zelto::runtime
