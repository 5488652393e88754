/*
 * Instantiates the kernels for simd::Avx2 and collects them in a constant table.
 */
#include "mjpeg/kernel_set.h"
#include "simd/avx2.h"

namespace zelto::mjpeg {

constinit const MJPG_Kernels kAvx2Kernels = MakeKernels<simd::Avx2>();

} // namespace zelto::mjpeg
