// Events without a name.

#include <windows.h>

#include <condition_variable>
#include <mutex>

namespace {

struct Event {
    const bool manualReset;
    bool isSet;
    std::mutex lock;
    std::condition_variable changed;
};

} // namespace

HANDLE CreateEventW(void*, BOOL manualReset, BOOL isSet, LPCWSTR)
{
    return new (std::nothrow) Event{manualReset != FALSE, isSet != FALSE};
}

BOOL SetEvent(HANDLE handle)
{
    Event& event = *static_cast<Event*>(handle);
    const std::scoped_lock lock{event.lock};
    event.isSet = true;
    // A manual-reset event lets all its waiters through, so waking one thread would not do.
    event.changed.notify_all();
    return TRUE;
}

// With 0 milliseconds this just tests the event, since wait_for checks the condition before it
// gives up.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    Event& event = *static_cast<Event*>(handle);
    std::unique_lock lock{event.lock};
    const auto isSet = [&] { return event.isSet; };
    if (milliseconds == INFINITE)
        event.changed.wait(lock, isSet);
    else if (!event.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), isSet))
        return WAIT_TIMEOUT;
    // An automatic event is cleared under the same lock, so of several woken threads one passes
    // and the rest wait on.
    event.isSet = event.manualReset;
    return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE event)
{
    delete static_cast<Event*>(event);
    return TRUE;
}
