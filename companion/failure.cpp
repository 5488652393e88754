/*
 * Prints messages to standard error; a failure is logged first, then its HRESULT is thrown as an
 * HError.
 */
#include "companion/failure.h"

#include <cstdio>

namespace zelto::companion {

void Log(std::string_view message)
{
    // A string_view need not end in a null, so the length bounds the print.
    std::fprintf(stderr, "ZeltoCompanion: %.*s\n", static_cast<int>(message.size()),
                 message.data());
}

void Fail(std::string_view reason, HRESULT result)
{
    Log(reason);
    throw HError{result};
}

} // namespace zelto::companion
