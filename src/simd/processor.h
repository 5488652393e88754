// What the processor and the operating system together allow. Any thread may ask.
#pragma once

// Marks a kernel's entry point. Everything it calls is inlined, so that the linker never finds an
// AVX2 copy of an inline function to hand to code that must run anywhere.
#define ZELTO_KERNEL [[gnu::flatten]]

namespace zelto::simd {

struct Features {
    bool mmx;
    bool sse;
    bool sse2;
    bool avx2; // with BMI1 and BMI2
};

Features DetectFeatures();

} // namespace zelto::simd
