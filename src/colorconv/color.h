// ZeColor converts pictures between thirteen pixel formats. A context belongs to one thread at a
// time; contexts are independent of each other.
//
// Subsampled formats are converted in whole pairs: an odd last column is left as it was, and so
// are the rows that have no partner (in their field) on the way into 4:2:0, and the odd last row
// of an interlaced picture. A 4:2:0 chroma plane has width / 2 by height / 2 samples, rounded down.
#pragma once

#include <cstdint>

namespace zelto::colorconv {

enum ZeColorFormat : int32_t {
    kYuy2 = 1,
    kUyvy = 2,
    kPlanar420 = 3, // Y, Cb, Cr
    kNv12 = 4,
    kPlanar420CrCb = 5, // Y, Cr, Cb
    kPlanar420CrCbAlias = 6,
    kRgb32 = 7,  // B, G, R, X
    kArgb32 = 8, // B, G, R, A
    kRgb24 = 9,
    kRgb565 = 10,
    kPalette1 = 11, // the leftmost pixel is in a byte's highest bits
    kPalette4 = 12,
    kPalette8 = 13,
};

enum ZeColorResult : int32_t {
    kColorOk = 0,
    kColorNoContext = -1,
    kColorBadDescription = -2,
    kColorNoConverter = -4,
    kColorNoMemory = -5,
};

struct PaletteEntry {
    uint8_t b, g, r, reserved;
};

struct ZeColorImage {
    int32_t format;
    uint8_t* planes[3];
    int32_t strides[3];
    int32_t flip; // an RGB or palettised picture is stored bottom-up
    PaletteEntry* palette;
    int32_t paletteCount;
};

// Without one that is present, pictures are BT.601 in studio range.
struct ZeColorDesc {
    uint8_t present;
    uint8_t fullRange; // 0 or 1
    uint8_t matrix;    // 1 to 7, as in ITU-T H.264 table E-5
    uint8_t spare;
};

struct ZeColorJob {
    ZeColorImage destination;
    ZeColorImage source;
    int32_t width;
    int32_t height;
    int32_t interlaced; // each field has its own chroma rows
    ZeColorDesc color;
};

static_assert(sizeof(ZeColorDesc) == 4 && sizeof(PaletteEntry) == 4);
static_assert(sizeof(void*) != 4 || (sizeof(ZeColorImage) == 40 && sizeof(ZeColorJob) == 96));

// Bits of ZeColorCreate's mask, placed as in CPUID leaf 1. The first allows vector code; both
// together allow the widest that the processor has. The output is the same.
constexpr uint32_t kFeatureMmx = 1u << 23;
constexpr uint32_t kFeatureSse2 = 1u << 26;

struct ZeColorContext;

// A null mask allows everything. Returns null when memory runs out.
ZeColorContext* ZeColorCreate(const uint32_t* mask);
// Returns a ZeColorResult. Sizes, strides and planes are taken on trust.
int32_t ZeColorConvert(ZeColorContext* context, const ZeColorJob* job);
void ZeColorDestroy(ZeColorContext* context);
uint32_t ZeColorGetVersion();

} // namespace zelto::colorconv
