// How the host gives up: with a reason for the user, and the result that lies behind it.
#pragma once

#include "baseclasses/result.h"

#include <string>

namespace zelto::host {

// What Windows fails with when a folder is opened as a file; MinGW's headers lack its name.
inline constexpr LONG kErrorDirectoryNotSupported = 336;

struct Failure : HError {
    Failure(std::string why, HRESULT result) : HError{result}, reason(std::move(why)) {}

    std::string reason;
};

/// "reason: the failure in words (0x80070070)"; a code without words of its own has only the
/// digits.
std::string Explain(std::string_view reason, HRESULT hr);

/// Throws a failure; passes a success code through.
inline HRESULT Check(HRESULT hr, std::string_view reason)
{
    if (FAILED(hr))
        throw Failure(std::string(reason), hr);
    return hr;
}

} // namespace zelto::host
