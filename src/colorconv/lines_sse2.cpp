#include "colorconv/line_kernels.h"
#include "simd/sse2.h"

namespace zelto::colorconv {

constinit const LineConverters kSse2Lines = MakeLineConverters<simd::Sse2>();

} // namespace zelto::colorconv
