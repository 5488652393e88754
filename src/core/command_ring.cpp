/*
 * Passes commands from producers to a consumer through a ring of fixed size, with one mutex and
 * one condition variable for all waits. Each command gets a rising serial number, and Pop records
 * the last one taken, which is how PushAndWait learns that its command has gone. Flush, abort and
 * close set flags and wake everybody; WaitUntil turns them into the producers' results.
 */
#include "core/command_ring.h"

#include <utility>

namespace zelto {
namespace {

// New segments and signals survive a flush and may be pushed during one.
bool IsFlushable(PinCommand::Kind kind)
{
    return kind == PinCommand::Kind::Sample || kind == PinCommand::Kind::EndOfStream;
}

} // namespace

// The caller holds the lock, and holds it again on return. The checks run before the first sleep
// too, and the condition comes last, so an aborted or closed ring refuses a command even when it
// has room.
template <class Condition>
HRESULT CommandRing::WaitUntil(std::unique_lock<std::mutex>& lock, PinCommand::Kind kind,
                               Condition condition)
{
    const auto flushCount = m_flushCount;
    const auto abortCount = m_abortCount;
    for (;; m_changed.wait(lock)) {
        if (m_aborted || m_abortCount != abortCount)
            return E_ABORT;
        if (m_closed)
            return S_FALSE;
        if (IsFlushable(kind) && (m_flushing || m_flushCount != flushCount))
            return S_FALSE;
        if (condition())
            return S_OK;
    }
}

HRESULT CommandRing::Push(std::unique_lock<std::mutex>& lock, PinCommand& command)
{
    const HRESULT hr = WaitUntil(lock, command.kind, [&] { return m_count < m_slots.size(); });
    if (hr != S_OK)
        return hr;
    At(m_count++) = {std::move(command), ++m_lastPushed};
    m_changed.notify_all();
    return S_OK;
}

HRESULT CommandRing::Push(PinCommand command)
{
    std::unique_lock lock(m_mutex);
    return Push(lock, command);
}

HRESULT CommandRing::PushAndWait(PinCommand command)
{
    const PinCommand::Kind kind = command.kind;
    std::unique_lock lock(m_mutex);
    if (const HRESULT hr = Push(lock, command); hr != S_OK)
        return hr;
    // The lock has not been given up since the push, so m_lastPushed is still this command's
    // serial, and no flush can have slipped in between. The test is >= because the consumer may
    // have taken later commands before this thread wakes.
    return WaitUntil(lock, kind, [this, serial = m_lastPushed] { return m_lastTaken >= serial; });
}

std::optional<PinCommand> CommandRing::Pop()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_count > 0 || m_aborted; });
    if (m_count == 0)
        return std::nullopt;
    // The slot is already free by the count, but no producer can fill it before the command is
    // moved out, because the lock is held until the return value exists.
    Slot& slot = At(0);
    m_first = (m_first + 1) % m_slots.size();
    --m_count;
    m_lastTaken = slot.serial;
    m_changed.notify_all();
    return std::move(slot.command);
}

void CommandRing::BeginFlush()
{
    // Releasing a sample calls into its allocator, so that happens after the lock is given up.
    std::vector<Slot> dropped(m_slots.size());
    const std::lock_guard lock(m_mutex);
    m_flushing = true;
    ++m_flushCount;
    std::size_t kept = 0;
    // Closes the gaps and keeps the order. Sample, NewSegment, Sample, Signal becomes NewSegment,
    // Signal with a count of 2, and the samples move to `dropped`.
    for (std::size_t i = 0; i < m_count; ++i)
        std::swap(At(i), IsFlushable(At(i).command.kind) ? dropped[i] : At(kept++));
    m_count = kept;
    m_changed.notify_all();
}

void CommandRing::EndFlush()
{
    // Nobody needs waking: a producer that the flush concerns has been refused, not left waiting
    // for its end.
    const std::lock_guard lock(m_mutex);
    m_flushing = false;
}

bool CommandRing::IsFlushing() const
{
    const std::lock_guard lock(m_mutex);
    return m_flushing;
}

void CommandRing::Abort()
{
    const std::lock_guard lock(m_mutex);
    m_aborted = true;
    ++m_abortCount;
    m_changed.notify_all();
}

void CommandRing::Close()
{
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

void CommandRing::Reset()
{
    // Declared before the lock, so the old commands are released after it is given up. The serials
    // run on, since starting again would confuse them with m_lastTaken.
    std::vector<Slot> dropped(m_slots.size());
    const std::lock_guard lock(m_mutex);
    m_slots.swap(dropped);
    m_count = 0;
    m_flushing = m_aborted = m_closed = false;
    m_changed.notify_all();
}

} // namespace zelto
