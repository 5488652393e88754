/*
 * Compares HRESULTs for googletest or throws on failed ones, with the codes in the messages
 * written by Hexadecimal.
 */
#include "tests/support/check.h"

#include <sstream>
#include <stdexcept>

namespace zelto::test {
namespace {

std::string Hexadecimal(HRESULT hr)
{
    std::ostringstream text;
    // std::hex writes the bit pattern of a negative number, so E_FAIL reads 0x80004005.
    text << "0x" << std::hex << std::uppercase << hr;
    return text.str();
}

} // namespace

testing::AssertionResult SameResult(const char* call, const char* expectedName, HRESULT actual,
                                    HRESULT expected)
{
    // The codes must be equal: S_FALSE does not pass for S_OK, though both mean success.
    if (actual == expected)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << call << " gives " << Hexadecimal(actual) << ", not "
                                       << expectedName << " (" << Hexadecimal(expected) << ")";
}

void Require(HRESULT hr, std::source_location where)
{
    // Any success code passes here, S_FALSE included.
    if (FAILED(hr))
        throw std::runtime_error(std::string(where.file_name()) + ":" +
                                 std::to_string(where.line()) + " fails with " + Hexadecimal(hr));
}

} // namespace zelto::test
