// How the companion gives up: it says why on standard error, then throws to the nearest guard.
#pragma once

#include "baseclasses/result.h"

#include <string_view>

namespace zelto::companion {

void Log(std::string_view message);

[[noreturn]] void Fail(std::string_view reason, HRESULT result = E_FAIL);

/// The guard of a plain function: false if the body gave up.
template <class Body>
bool Succeeds(Body body)
{
    return SUCCEEDED(Guarded([&] {
        body();
        return S_OK;
    }));
}

} // namespace zelto::companion
