#include "mjpeg/kernels.h"

#include "mjpeg/mjpeg.h"
#include "simd/processor.h"

namespace zelto::mjpeg {

uint32_t MJPG_detectCpu()
{
    const simd::Features features = simd::DetectFeatures();
    uint32_t flags = MJPG_CPU_X86;
    if (features.mmx)
        flags |= MJPG_CPU_MMX;
    if (features.sse)
        flags |= MJPG_CPU_MMXEXT | MJPG_CPU_SSE;
    if (features.sse2)
        flags |= MJPG_CPU_SSE2;
    return flags;
}

// Each flag opens its slots to fast routines. Those are SSE2, which every build requires, or AVX2
// when the highest flag is set and the processor has it.
MJPG_Kernels MJPG_initKernels(uint32_t flags)
{
    const bool wide = (flags & MJPG_CPU_SSE2) && simd::DetectFeatures().avx2;
    const MJPG_Kernels& fast = wide ? kAvx2Kernels : kSse2Kernels;
    MJPG_Kernels kernels = kPlainKernels;
    if (flags & MJPG_CPU_X86) {
        kernels.encodeBlockStuffed = fast.encodeBlockStuffed;
        kernels.encodeBlockUnstuffed = fast.encodeBlockUnstuffed;
    }
    if (flags & MJPG_CPU_MMX) {
        kernels.loadPlanar422Tall = fast.loadPlanar422Tall;
        kernels.loadPlanar420 = fast.loadPlanar420;
    }
    if (flags & (MJPG_CPU_MMX | MJPG_CPU_SSE2)) {
        kernels.loadPlanar422 = fast.loadPlanar422;
        kernels.loadPacked422 = fast.loadPacked422;
        kernels.convertRgb24 = fast.convertRgb24;
        kernels.convertRgb32 = fast.convertRgb32;
    }
    if (flags & (MJPG_CPU_MMX | MJPG_CPU_SSE | MJPG_CPU_SSE2))
        kernels.fdctQuantize = fast.fdctQuantize;
    return kernels;
}

} // namespace zelto::mjpeg
