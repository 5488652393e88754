// The fixed-point matrices between YCbCr and RGB. Qn means n fractional bits.
#pragma once

#include "colorconv/color.h"
#include "simd/pixels.h"

namespace zelto::colorconv {

struct ZeColorCoefficients {
    int16_t lumaGain;   // Q13, negated
    int16_t crToRed;    // Q13
    int16_t crToGreen;  // Q15, negative
    int16_t cbToGreen;  // Q15, to be subtracted
    int16_t cbToBlue;   // Q13
    simd::Weights luma; // Q15; its offset is the black level in both directions
    simd::Weights cb;   // Q16
    simd::Weights cr;   // Q16
};

// Null when the description is invalid.
const ZeColorCoefficients* FindCoefficients(ZeColorDesc description);

} // namespace zelto::colorconv
