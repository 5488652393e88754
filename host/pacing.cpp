#include "host/pacing.h"

#include <algorithm>

namespace zelto::host {

Pacer::Stream Pacer::Add()
{
    const std::lock_guard lock(m_mutex);
    m_streams.emplace_back();
    return m_streams.size() - 1;
}

void Pacer::Begin()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cut.reset();
        for (State& state : m_streams)
            state.running = false;
    }
    m_moved.notify_all();
}

void Pacer::Start(Stream stream, REFERENCE_TIME start)
{
    {
        const std::lock_guard lock(m_mutex);
        m_streams[stream] = {.running = true, .point = start, .reached = start};
    }
    m_moved.notify_all();
}

void Pacer::Leave(Stream stream)
{
    {
        const std::lock_guard lock(m_mutex);
        m_streams[stream].running = false;
    }
    m_moved.notify_all();
}

Pacer::Verdict Pacer::Await(Stream stream, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    std::unique_lock lock(m_mutex);
    State& state = m_streams[stream];
    // The stream whose point is earliest may always go on, so no two streams wait for each other.
    state.point = std::max(state.point, start);
    m_moved.notify_all();
    m_moved.wait(lock, [&] {
        const std::optional<REFERENCE_TIME> slowest = SlowestBut(stream);
        return !state.running || m_cut || !slowest || start <= *slowest + kLead;
    });
    if (state.running && m_cut && start >= *m_cut) {
        state.running = false;
        lock.unlock();
        m_moved.notify_all();
        return Verdict::Cut;
    }
    state.reached = std::max(state.reached, stop);
    return Verdict::Deliver;
}

void Pacer::Cut()
{
    {
        const std::lock_guard lock(m_mutex);
        for (const State& state : m_streams) {
            if (state.running)
                m_cut = std::max(m_cut.value_or(state.reached), state.reached);
        }
    }
    m_moved.notify_all();
}

std::optional<REFERENCE_TIME> Pacer::SlowestBut(Stream stream) const
{
    std::optional<REFERENCE_TIME> slowest;
    for (Stream other = 0; other < m_streams.size(); ++other) {
        if (const State& state = m_streams[other]; other != stream && state.running)
            slowest = std::min(slowest.value_or(state.point), state.point);
    }
    return slowest;
}

} // namespace zelto::host
