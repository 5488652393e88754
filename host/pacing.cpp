/*
 * Holds a stream's thread in Await until its next sample starts within the limit that the other
 * running streams' points set. One mutex guards all the state, while each stream sleeps on a
 * condition variable of its own. Whatever moves a point, stops a stream or sets the cut must
 * therefore end by waking those it frees, or they would sleep on.
 */
#include "host/pacing.h"

#include <algorithm>

namespace zelto::host {

Pacer::Stream Pacer::Add(Kind kind)
{
    const std::lock_guard lock(m_mutex);
    m_streams.emplace_back().ahead = kind == Kind::Pictures ? kAheadOfPictures : kAheadOfSound;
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
    // MayGo reads this for a running stream, so it is set before the first test and stays set
    // while the thread is held.
    state.awaited = start;
    if (!MayGo(stream)) {
        // The point may just have moved on, which can free another stream, so this comes before
        // the sleep.
        WakeThoseThatMayGo();
        do {
            state.held = true;
            state.mayGo.wait(lock);
        } while (!MayGo(stream));
        state.held = false;
    }
    state.awaited.reset();
    // Looked at afresh, as Leave or Begin may have come during the wait. A sample that starts at
    // the cut is refused; one that starts before it goes whole, even if it ends later.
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
        // A second cut never moves the point back, and with no stream running none is set.
        if (state.running)
            m_cut = std::max(m_cut.value_or(state.reached), state.reached);
    }
    WakeThoseThatMayGo();
}

std::optional<REFERENCE_TIME> Pacer::CutAt()
{
    const std::lock_guard lock(m_mutex);
    return m_cut;
}

bool Pacer::Holds(Stream stream)
{
    const std::lock_guard lock(m_mutex);
    return m_streams[stream].held;
}

std::optional<REFERENCE_TIME> Pacer::Limit(Stream stream) const
{
    const bool held = m_streams[stream].held;
    std::optional<REFERENCE_TIME> limit;
    for (Stream other = 0; other < m_streams.size(); ++other) {
        const State& state = m_streams[other];
        if (other == stream || !state.running)
            continue;
        // With pictures at 2 s, sound may start up to 2.25 s. Sound held at 2.3 s goes on once
        // they reach 2.175 s, as half the lead counts then.
        const REFERENCE_TIME to = state.point + (held ? state.ahead / 2 : state.ahead);
        limit = std::min(limit.value_or(to), to);
    }
    return limit;
}

bool Pacer::MayGo(Stream stream) const
{
    const State& state = m_streams[stream];
    const std::optional<REFERENCE_TIME> limit = Limit(stream);
    return !state.running || m_cut || !limit || *state.awaited <= *limit;
}

void Pacer::WakeThoseThatMayGo()
{
    for (Stream stream = 0; stream < m_streams.size(); ++stream) {
        if (m_streams[stream].held && MayGo(stream))
            m_streams[stream].mayGo.notify_one();
    }
}

} // namespace zelto::host
