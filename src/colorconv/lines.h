// Line converters: each turns one row, or two rows that share 4:2:0 chroma, into another format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colorconv/coefficients.h"

namespace zelto::colorconv {

struct YuvEntry {
    uint8_t y, cb, cr;
};

struct ZeColorLineArgs {
    uint8_t* to[3];
    const uint8_t* from[3];
    ptrdiff_t toStep; // from the first row of a pair to the second, in plane 0
    ptrdiff_t fromStep;
    const ZeColorCoefficients* coefficients;
    const PaletteEntry* palette; // 256 entries
    const YuvEntry* yuvPalette;  // 256 entries
    int width;
    uint8_t alpha; // the fourth byte of 32-bit pixels
};

using LineConverter = void (*)(const ZeColorLineArgs&);

enum class Stores {
    Cached,
    // Around the caches, for pictures too large to be read from them again. Every row of the
    // target starts at a multiple of 16 bytes.
    Streamed,
};

// The converters that exist for each vector type. Planar means 4:2:0 with Cb in plane 1.
struct LineConverters {
    LineConverter planarToYuy2, planarToUyvy, planarToRgb32, planarToRgb24, planarToRgb565;
    LineConverter yuy2ToPlanar, uyvyToPlanar, rgb32ToPlanar, rgb24ToPlanar, rgb565ToPlanar;
    LineConverter rgb32ToYuy2;
    LineConverter interleaveChroma, splitChroma;
    void (*finish)(); // null, or called once the picture is done
};

extern const LineConverters kPlainLines;
extern const LineConverters kSse2Lines;
extern const LineConverters kAvx2Lines;
extern const LineConverters kSse2StreamedLines;
extern const LineConverters kAvx2StreamedLines;

// The rest only move bytes about and exist once. Both formats are RGB or palettised, and differ.
LineConverter RgbLineConverter(int32_t destination, int32_t source);
LineConverter PaletteToPlanarConverter(int32_t source);

YuvEntry ToYuv(PaletteEntry entry, const ZeColorCoefficients& coefficients);

} // namespace zelto::colorconv
