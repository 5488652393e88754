/*
 * Builds the tables of the shared converters for SSE2 vectors, with cached and with streamed
 * stores.
 */
#include "colorconv/line_kernels.h"
#include "simd/sse2.h"

namespace zelto::colorconv {

constinit const LineConverters kSse2Lines = MakeLineConverters<simd::Sse2>();
constinit const LineConverters kSse2StreamedLines =
    MakeLineConverters<simd::Sse2, Stores::Streamed>();

} // namespace zelto::colorconv
