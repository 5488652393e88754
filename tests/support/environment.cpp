// Linked into every program that uses test_support. Each test runs in the multithreaded apartment,
// under a deadline, and fails if it leaves one of the program's COM objects alive.

#include "baseclasses/apartment.h"
#include "baseclasses/unknown.h"
#include "tests/support/deadline.h"

#include <gtest/gtest.h>

#include <optional>

namespace zelto::test {
namespace {

class Surroundings final : public testing::EmptyTestEventListener {
    void OnTestProgramStart(const testing::UnitTest&) override { m_apartment.emplace(); }
    void OnTestProgramEnd(const testing::UnitTest&) override { m_apartment.reset(); }

    void OnTestStart(const testing::TestInfo&) override
    {
        m_objectsBefore = CUnknown::ObjectsAlive();
        m_deadline.emplace(3 * kPatience); // A test may wait more than once.
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        m_deadline.reset();
        EXPECT_LE(CUnknown::ObjectsAlive(), m_objectsBefore) << "COM objects are left alive";
    }

    std::optional<Apartment> m_apartment;
    std::optional<Deadline> m_deadline;
    int m_objectsBefore = 0;
};

[[maybe_unused]] const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new Surroundings);
    return true;
}();

} // namespace
} // namespace zelto::test
