#include "colorconv/line_kernels.h"
#include "simd/avx2.h"

namespace zelto::colorconv {

constinit const LineConverters kAvx2Lines = MakeLineConverters<simd::Avx2>();

} // namespace zelto::colorconv
