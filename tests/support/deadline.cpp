#include "tests/support/deadline.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>

namespace zelto::test {

Deadline::Deadline(std::chrono::seconds limit)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    m_watchdog = std::jthread([=](std::stop_token stop) {
        std::mutex mutex;
        std::unique_lock lock(mutex);
        std::condition_variable_any wake;
        if (wake.wait_for(lock, stop, limit, [&] { return stop.stop_requested(); }))
            return;
        std::printf("[  FAILED  ] %s hangs: no end after %d s\n", test ? test->name() : "The test",
                    static_cast<int>(limit.count()));
        std::fflush(stdout);
        std::_Exit(EXIT_FAILURE);
    });
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace zelto::test
