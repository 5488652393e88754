/*
 * Builds the constant table of kernels instantiated for simd::Sse2.
 */
#include "mjpeg/kernel_set.h"
#include "simd/sse2.h"

namespace zelto::mjpeg {

constinit const MJPG_Kernels kSse2Kernels = MakeKernels<simd::Sse2>();

} // namespace zelto::mjpeg
