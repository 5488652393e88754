/*
 * Builds the constant table of kernels instantiated for simd::Plain.
 */
#include "mjpeg/kernel_set.h"
#include "simd/plain.h"

namespace zelto::mjpeg {

constinit const MJPG_Kernels kPlainKernels = MakeKernels<simd::Plain>();

} // namespace zelto::mjpeg
