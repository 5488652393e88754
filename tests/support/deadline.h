// Turns hangs into failures.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zelto::test {

// Long enough for any test on a busy machine with a sanitizer.
constexpr std::chrono::seconds kPatience{120};

// Ends the process, naming the test, if it still exists when the time is up.
class Deadline {
public:
    explicit Deadline(std::chrono::seconds limit = kPatience);
    ~Deadline();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_met = false;
    std::thread m_watchdog;
};

// Waits for another thread to make the condition true; false if that does not happen in time.
[[nodiscard]] bool WaitUntil(const std::function<bool()>& condition,
                             std::chrono::milliseconds limit = kPatience / 2);

} // namespace zelto::test
