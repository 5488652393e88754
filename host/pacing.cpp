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
    const std::lock_guard lock(m_mutex);
    m_cut.reset();
    for (State& state : m_streams)
        state.running = false;
    WakeThoseThatMayGo();
}

void Pacer::Start(Stream stream, REFERENCE_TIME start)
{
    const std::lock_guard lock(m_mutex);
    State& state = m_streams[stream];
    state.running = true;
    state.point = state.reached = start;
    WakeThoseThatMayGo();
}

void Pacer::Leave(Stream stream)
{
    const std::lock_guard lock(m_mutex);
    m_streams[stream].running = false;
    WakeThoseThatMayGo();
}

Pacer::Verdict Pacer::Await(Stream stream, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    std::unique_lock lock(m_mutex);
    State& state = m_streams[stream];
    // The stream whose point is earliest may always go on, so no two streams wait for each other.
    // A point only moves on: a sample that starts before it, as a reordered one may, goes at once.
    state.point = std::max(state.point, start);
    state.awaited = start;
    WakeThoseThatMayGo();
    state.mayGo.wait(lock, [&] { return MayGo(stream); });
    state.awaited.reset();
    if (state.running && m_cut && start >= *m_cut) {
        state.running = false;
        WakeThoseThatMayGo();
        return Verdict::Cut;
    }
    state.reached = std::max(state.reached, stop);
    state.point = std::max(state.point, stop);
    WakeThoseThatMayGo();
    return Verdict::Deliver;
}

void Pacer::Cut()
{
    const std::lock_guard lock(m_mutex);
    for (const State& state : m_streams) {
        if (state.running)
            m_cut = std::max(m_cut.value_or(state.reached), state.reached);
    }
    WakeThoseThatMayGo();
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

bool Pacer::MayGo(Stream stream) const
{
    const State& state = m_streams[stream];
    const std::optional<REFERENCE_TIME> slowest = SlowestBut(stream);
    return !state.running || m_cut || !slowest || *state.awaited <= *slowest + kLead;
}

void Pacer::WakeThoseThatMayGo()
{
    for (Stream stream = 0; stream < m_streams.size(); ++stream) {
        if (m_streams[stream].awaited && MayGo(stream))
            m_streams[stream].mayGo.notify_one();
    }
}

} // namespace zelto::host
