/*
 * Converts rows between RGB and palettised formats, and palettised row pairs to planar 4:2:0, one
 * pixel at a time. The two selectors at the end map format codes to template instances, which then
 * read indices, palettes and steps from the line's arguments. The planar converter looks its
 * colours up in a table of YUV entries, and ToYuv computes such an entry from a palette colour.
 */
#include <algorithm>
#include <cstring>

#include "colorconv/lines.h"

namespace zelto::colorconv {
namespace {

// The leftmost pixel is in the top bits of its byte. With one bit per pixel, x = 10 reads byte 1
// shifted right by 5; with four bits, x = 0 is the high half of byte 0 and x = 1 the low half.
template <int kBits>
int IndexAt(const uint8_t* row, int x)
{
    constexpr int kPerByte = 8 / kBits;
    return (row[x / kPerByte] >> (8 - kBits * (x % kPerByte + 1))) & ((1 << kBits) - 1);
}

template <int kToBits, int kFromBits>
void RgbToRgb(const ZeColorLineArgs& line)
{
    uint8_t* to = line.to[0];
    for (int x = 0; x < line.width; ++x, to += kToBits / 8) {
        // Three bytes are copied, not four: at 24 bits a fourth would land in the next pixel, or
        // past the row after the last one.
        if constexpr (kFromBits <= 8)
            std::memcpy(to, &line.palette[IndexAt<kFromBits>(line.from[0], x)], 3);
        else
            std::memcpy(to, line.from[0] + x * (kFromBits / 8), 3);
        if constexpr (kToBits == 32)
            to[3] = line.alpha;
    }
}

template <int kToBits>
LineConverter RgbLineFrom(int32_t source)
{
    switch (source) {
    case kPalette1:
        return RgbToRgb<kToBits, 1>;
    case kPalette4:
        return RgbToRgb<kToBits, 4>;
    case kPalette8:
        return RgbToRgb<kToBits, 8>;
    case kRgb24:
        return RgbToRgb<kToBits, 24>;
    // Every other code is taken for 32-bit RGB, so the caller must have checked the format.
    default:
        return RgbToRgb<kToBits, 32>;
    }
}

template <int kBits>
void PaletteToPlanar(const ZeColorLineArgs& line)
{
    for (int pair = 0; pair < line.width / 2; ++pair) {
        int cb = 0;
        int cr = 0;
        for (int row = 0; row < 2; ++row) {
            const uint8_t* indices = line.from[0] + row * line.fromStep;
            for (int x = 2 * pair; x < 2 * pair + 2; ++x) {
                const YuvEntry entry = line.yuvPalette[IndexAt<kBits>(indices, x)];
                line.to[0][row * line.toStep + x] = entry.y;
                cb += entry.cb;
                cr += entry.cr;
            }
        }
        // Adding 2 rounds the average of the four samples to the nearest: a sum of 43 gives 11,
        // not 10. The largest sum, 1020, gives 255 and still fits.
        line.to[1][pair] = static_cast<uint8_t>((cb + 2) >> 2);
        line.to[2][pair] = static_cast<uint8_t>((cr + 2) >> 2);
    }
}

} // namespace

LineConverter RgbLineConverter(int32_t destination, int32_t source)
{
    return destination == kRgb24 ? RgbLineFrom<24>(source) : RgbLineFrom<32>(source);
}

LineConverter PaletteToPlanarConverter(int32_t source)
{
    if (source == kPalette1)
        return PaletteToPlanar<1>;
    return source == kPalette4 ? PaletteToPlanar<4> : PaletteToPlanar<8>;
}

YuvEntry ToYuv(PaletteEntry entry, const ZeColorCoefficients& coefficients)
{
    // Half of the divisor is added before the shift, so the result is rounded: a luma sum of
    // 1000000 gives 31, where the shift alone would give 30. The clamp must come before the cast,
    // or 256 would wrap to 0. Luma weights count in 1/32768, chroma weights in 1/65536.
    const auto weigh = [&](const simd::Weights& weights, int shift) {
        const int sum = weights.b * entry.b + weights.g * entry.g + weights.r * entry.r;
        const int value = weights.offset + ((sum + (1 << (shift - 1))) >> shift);
        return static_cast<uint8_t>(std::clamp(value, 0, 255));
    };
    return {weigh(coefficients.luma, 15), weigh(coefficients.cb, 16), weigh(coefficients.cr, 16)};
}

} // namespace zelto::colorconv
