// For tests that draw their choices at random.
#pragma once

#include <cstdlib>
#include <random>

namespace zelto::test {

// A seed in ZELTO_TEST_SEED repeats the choices of an earlier run; without one each run draws its
// own. Give it in the failure's trace.
inline unsigned RandomSeed()
{
    const char* seed = std::getenv("ZELTO_TEST_SEED");
    return seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : std::random_device()();
}

} // namespace zelto::test
