#include "graph/sink/message_window.h"

#include "baseclasses/critical_section.h"
#include "baseclasses/result.h"

namespace zelto {
namespace {

// Held while any window's pointer to its object is used or cleared.
CCritSec ownerLock;

// The class has no procedure of ours, so it and its windows may outlive the module.
HWND NewWindow()
{
    const WNDCLASSW windowClass{.lpfnWndProc = DefWindowProcW,
                                .lpszClassName = L"ZeltoDigitalGraph"};
    if (!RegisterClassW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw HError{E_FAIL};
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0,
                                        HWND_MESSAGE, nullptr, nullptr, nullptr);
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
