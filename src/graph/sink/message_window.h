// A hidden window that calls a function whenever a certain message is posted to it. The call comes
// on the thread that constructed the window, when that dispatches its messages. Any thread may
// destroy it; no call is running or comes after that.
#pragma once

#include <windows.h>

#include <functional>

namespace zelto {

class MessageWindow {
public:
    static constexpr UINT kMessage = WM_USER + 101;

    /// Throws HError if there can be no window.
    explicit MessageWindow(std::function<void()> onMessage);
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;
    ~MessageWindow();

    HWND Handle() const { return m_window; }

private:
    static LRESULT CALLBACK ProcessWindowMessage(HWND window, UINT message, WPARAM, LPARAM);

    const std::function<void()> m_onMessage;
    const HWND m_window;
};

} // namespace zelto
