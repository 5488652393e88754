// The bounded queue between a pin's streaming thread and the one thread that takes its samples.
// Every wait ends with Abort, and a producer's wait ends with a flush or Close too.
#pragma once

#include "baseclasses/com_ptr.h"

#include <dshow.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace zelto {

struct PinCommand {
    enum class Kind {
        Sample,
        EndOfStream,
        NewSegment,
        Signal, // does nothing; once it is taken, all before it have been carried out
    };

    Kind kind = Kind::Signal;
    ComPtr<IMediaSample> sample;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    double rate = 0;
};

class CommandRing {
public:
    explicit CommandRing(std::size_t capacity) : m_slots(capacity) {}

    /// Waits for room. S_FALSE when a flush refuses the command, E_ABORT after Abort.
    HRESULT Push(PinCommand command);
    /// Also waits until the consumer has taken the command; S_FALSE when a flush dropped it.
    HRESULT PushAndWait(PinCommand command);

    /// Waits for a command. After Abort it gives what is pending, and then nothing.
    std::optional<PinCommand> Pop();

    /// Drops the pending samples and ends of stream, and refuses new ones until EndFlush.
    void BeginFlush();
    void EndFlush();
    bool IsFlushing() const;

    void Abort();
    /// Refuses new commands with S_FALSE and ends the producers' waits so; the consumer still
    /// takes what is pending.
    void Close();
    /// Drops everything that is pending, and ends an abort, a flush and a close.
    void Reset();

private:
    struct Slot {
        PinCommand command;
        std::uint64_t serial = 0;
    };

    template <class Condition>
    HRESULT WaitUntil(std::unique_lock<std::mutex>& lock, PinCommand::Kind kind,
                      Condition condition);
    HRESULT Push(std::unique_lock<std::mutex>& lock, PinCommand& command);
    Slot& At(std::size_t position) { return m_slots[(m_first + position) % m_slots.size()]; }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
    std::uint64_t m_lastPushed = 0;
    std::uint64_t m_lastTaken = 0;
    // A waiter may wake only after the flush or abort is over, so it compares these counts.
    std::uint64_t m_flushCount = 0;
    std::uint64_t m_abortCount = 0;
    bool m_flushing = false;
    bool m_aborted = false;
    bool m_closed = false;
};

} // namespace zelto
