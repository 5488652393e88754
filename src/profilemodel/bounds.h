// Ranges and narrowing for numbers that come from a host or a profile file, and so may be anything.
#pragma once

#include <windows.h>

#include <cstdint>

namespace zelto {

/// Both ends are allowed. The minimum may exceed the maximum; then nothing is contained.
struct Bounds {
    ULONG min = 0;
    ULONG max = 0;

    constexpr bool Contains(std::int64_t value) const { return min <= value && value <= max; }
    constexpr ULONG Clamp(ULONG value) const
    {
        return value > max ? max : value < min ? min : value;
    }
};

/// What a setter does with a value outside its bounds.
enum class OutOfRange { Refuse, Clamp };

/// Truncates, and stops at 0 and at the largest value. NaN gives 0.
template <class Number>
constexpr ULONG Saturate(Number value)
{
    constexpr ULONG kLargest = UINT32_MAX;
    return value >= static_cast<Number>(kLargest) ? kLargest
           : value > 0                            ? static_cast<ULONG>(value)
                                                  : 0;
}

} // namespace zelto
