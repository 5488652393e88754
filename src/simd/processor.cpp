/*
 * Asks the compiler's runtime about each instruction set, and reports avx2 only where BMI1 and
 * BMI2 are present too.
 */
#include "simd/processor.h"

namespace zelto::simd {

Features DetectFeatures()
{
    return {.mmx = __builtin_cpu_supports("mmx") != 0,
            .sse = __builtin_cpu_supports("sse") != 0,
            .sse2 = __builtin_cpu_supports("sse2") != 0,
            .avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                    __builtin_cpu_supports("bmi2")};
}

} // namespace zelto::simd
