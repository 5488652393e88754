/*
 * Builds the tables of the shared converters for AVX2 vectors, with cached and with streamed
 * stores.
 */
#include "colorconv/line_kernels.h"
#include "simd/avx2.h"

namespace zelto::colorconv {

constinit const LineConverters kAvx2Lines = MakeLineConverters<simd::Avx2>();
constinit const LineConverters kAvx2StreamedLines =
    MakeLineConverters<simd::Avx2, Stores::Streamed>();

} // namespace zelto::colorconv
