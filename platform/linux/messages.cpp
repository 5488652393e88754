// Windows without a picture, and the queue of the messages that are posted to them.

#include "platform/text.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace {

using ClassId = std::pair<HINSTANCE, std::wstring>;

// Keeps windows as records of an owning thread, a procedure and one user value, all in a single
// desktop behind one lock. PostMessageW may be called from any thread and appends to a shared
// queue; the owning thread takes its messages out with PeekMessageW and hands them to
// DispatchMessageW, which calls the procedure. A class must be registered before a window of it is
// created, under the same module and name. The lock is not recursive, so no procedure is called
// while it is held.
struct Window {
    std::thread::id thread;
    LONG_PTR procedure = 0;
    LONG_PTR userData = 0;

    // Every index other than GWLP_WNDPROC reaches the user value. The reference is good only while
    // the desktop's lock is held.
    LONG_PTR& Field(int index) { return index == GWLP_WNDPROC ? procedure : userData; }
};

struct Desktop {
    std::mutex lock;
    std::map<ClassId, WNDPROC> classes;
    std::map<HWND, Window> windows;
    std::deque<MSG> messages; // Of all threads; each is for a window that exists.
    ULONG_PTR lastHandle = 0;

    auto NextOfThisThread()
    {
        // Finds the oldest message of the calling thread, so each thread sees its messages in the
        // order of posting. The lookup adds no window by accident, because DestroyWindow also
        // drops the messages of the window it removes.
        return std::ranges::find(messages, std::this_thread::get_id(),
                                 [&](const MSG& message) { return windows[message.hwnd].thread; });
    }
};

// Never destroyed: windows may be closed while the process exits.
Desktop& desktop = *new Desktop;

} // namespace

ATOM RegisterClassW(const WNDCLASSW* windowClass)
{
    const std::scoped_lock lock{desktop.lock};
    const ClassId id{windowClass->hInstance, windowClass->lpszClassName};
    // An existing class keeps its procedure, as emplace does not overwrite.
    if (desktop.classes.emplace(id, windowClass->lpfnWndProc).second)
        return 1;
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
}

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR, DWORD, int, int, int, int, HWND, void*,
                     HINSTANCE module, void*)
{
    const std::scoped_lock lock{desktop.lock};
    const ClassId id{module, className};
    if (!desktop.classes.contains(id))
        return nullptr;
    // Counting up before use makes the first handle 1, so none is null, and a closed window's
    // number is not given out again.
    const auto window = reinterpret_cast<HWND>(++desktop.lastHandle);
    desktop.windows[window] = {std::this_thread::get_id(),
                               reinterpret_cast<LONG_PTR>(desktop.classes[id])};
    return window;
}

BOOL DestroyWindow(HWND window)
{
    const std::scoped_lock lock{desktop.lock};
    const auto found = desktop.windows.find(window);
    // Only the thread that created a window may destroy it.
    if (found == desktop.windows.end() || found->second.thread != std::this_thread::get_id())
        return FALSE;
    desktop.windows.erase(found);
    std::erase_if(desktop.messages, [&](const MSG& message) { return message.hwnd == window; });
    return TRUE;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    const std::scoped_lock lock{desktop.lock};
    return desktop.windows.contains(window) ? desktop.windows[window].Field(index) : 0;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    const std::scoped_lock lock{desktop.lock};
    return desktop.windows.contains(window)
               ? std::exchange(desktop.windows[window].Field(index), value)
               : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM)
{
    // DestroyWindow takes the lock itself, so this must be called without it, as it is from a
    // dispatched procedure.
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const std::scoped_lock lock{desktop.lock};
    if (!desktop.windows.contains(window))
        return FALSE;
    desktop.messages.push_back({window, message, wParam, lParam});
    return TRUE;
}

BOOL PeekMessageW(MSG* message, HWND, UINT, UINT, UINT flags)
{
    const std::scoped_lock lock{desktop.lock};
    const auto next = desktop.NextOfThisThread();
    if (next == desktop.messages.end())
        return FALSE;
    *message = *next;
    if (flags & PM_REMOVE)
        desktop.messages.erase(next);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* message)
{
    std::unique_lock lock{desktop.lock};
    if (!desktop.windows.contains(message->hwnd))
        return 0;
    // Read at each dispatch, so a procedure set by SetWindowLongPtrW gets even those messages that
    // were already queued.
    const auto procedure = reinterpret_cast<WNDPROC>(desktop.windows[message->hwnd].procedure);
    // The procedure may post messages or destroy its window, and either would deadlock if the lock
    // were still held.
    lock.unlock();
    return procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT)
{
    std::fprintf(stderr, "%s: %s\n", zelto::ToUtf8(caption ? caption : L"Error").c_str(),
                 zelto::ToUtf8(text).c_str());
    return 1;
}
