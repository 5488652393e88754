// Checks of HRESULTs that show the code in hexadecimal when they fail.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <source_location>

#define EXPECT_HR(call, expected) EXPECT_PRED_FORMAT2(zelto::test::SameResult, call, expected)
#define ASSERT_HR(call, expected) ASSERT_PRED_FORMAT2(zelto::test::SameResult, call, expected)
#define EXPECT_OK(call) EXPECT_HR(call, S_OK)
#define ASSERT_OK(call) ASSERT_HR(call, S_OK)

namespace zelto::test {

testing::AssertionResult SameResult(const char* call, const char* expectedName, HRESULT actual,
                                    HRESULT expected);

// For constructors and helpers, where ASSERT_OK cannot stand: throws on a failure.
void Require(HRESULT hr, std::source_location where = std::source_location::current());

} // namespace zelto::test
