// How the host gives up: with a reason for the user, and the result that lies behind it.
#pragma once

#include "baseclasses/result.h"

#include <string>

namespace zelto::host {

struct Failure : HError {
    Failure(std::string why, HRESULT result) : HError{result}, reason(std::move(why)) {}

    std::string reason;
};

/// Throws a failure; passes a success code through.
inline HRESULT Check(HRESULT hr, std::string_view reason)
{
    if (FAILED(hr))
        throw Failure(std::string(reason), hr);
    return hr;
}

} // namespace zelto::host
