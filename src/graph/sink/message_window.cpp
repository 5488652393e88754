#include "graph/sink/message_window.h"

#include "baseclasses/critical_section.h"
#include "baseclasses/result.h"

#include <mutex>

namespace zelto {
namespace {

// Held while any window's pointer to its object is used or cleared.
CCritSec ownerLock;

constexpr const wchar_t* kClassName = L"ZeltoDigitalGraph";
std::mutex classLock; // guards the flag below
bool classRegistered = false;

// Once for all threads: Wine answers a registration that races another with "already exists"
// before the class can be found. The class has no procedure of ours, so it and its windows may
// outlive the module.
void RegisterWindowClass()
{
    const std::scoped_lock lock(classLock);
    if (classRegistered)
        return;
    const WNDCLASSW windowClass{.lpfnWndProc = DefWindowProcW, .lpszClassName = kClassName};
    if (!RegisterClassW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw HError{E_FAIL};
    classRegistered = true;
}

HWND NewWindow()
{
    RegisterWindowClass();
    const HWND window =
        CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    return window ? window : throw HError{E_FAIL};
}

void Route(HWND window, WNDPROC procedure, MessageWindow* owner)
{
    const CAutoLock lock(ownerLock);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

} // namespace

MessageWindow::MessageWindow(std::function<void()> onMessage)
    : m_onMessage(std::move(onMessage)), m_window(NewWindow())
{
    Route(m_window, ProcessWindowMessage, this);
}

MessageWindow::~MessageWindow()
{
    Route(m_window, DefWindowProcW, nullptr);
    // Only its own thread can destroy a window.
    if (!DestroyWindow(m_window))
        PostMessageW(m_window, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK MessageWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM first,
                                                     LPARAM second)
{
    if (message != kMessage)
        return DefWindowProcW(window, message, first, second);
    const CAutoLock lock(ownerLock);
    if (auto* owner = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        owner->m_onMessage();
    return 0;
}

} // namespace zelto
