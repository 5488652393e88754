/*
 * Builds the table of the shared converters for the plain vector type.
 */
#include "colorconv/line_kernels.h"
#include "simd/plain.h"

namespace zelto::colorconv {

constinit const LineConverters kPlainLines = MakeLineConverters<simd::Plain>();

} // namespace zelto::colorconv
