/*
 * Ends the process when a test outlasts its limit, and polls conditions with a timeout. A
 * Deadline's thread sleeps on m_changed until the destructor sets m_met under the lock, wakes it
 * and joins it.
 */
#include "tests/support/deadline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace zelto::test {

Deadline::Deadline(std::chrono::seconds limit)
{
    // This is null outside a test, hence the substitute name in the message.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    m_watchdog = std::thread([this, test, limit] {
        std::unique_lock lock(m_lock);
        if (m_changed.wait_for(lock, limit, [&] { return m_met; }))
            return;
        std::printf("[  FAILED  ] %s hangs: no end after %d s\n", test ? test->name() : "The test",
                    static_cast<int>(limit.count()));
        // _Exit flushes no streams and runs no destructors, so the message must be flushed first.
        std::fflush(stdout);
        std::_Exit(EXIT_FAILURE);
    });
}

Deadline::~Deadline()
{
    {
        std::lock_guard lock(m_lock);
        m_met = true;
    }
    m_changed.notify_one();
    m_watchdog.join();
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tried at least once, even with a limit of zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace zelto::test
