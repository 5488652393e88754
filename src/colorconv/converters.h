// Frame converters: a walk over the rows of a picture, and the line converter that it calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colorconv/color.h"
#include "colorconv/lines.h"

namespace zelto::colorconv {

enum class Walk {
    None,
    Rows,     // one packed row at a time
    RowPairs, // into 4:2:0
    Copy,     // the same layout on both sides
    Chroma,   // copies the luma and converts the chroma rows
    Blank,    // into a palettised format
};

struct FrameConverter {
    Walk walk = Walk::None;
    LineConverter line = nullptr;
    uint8_t alpha = 0;
    void (*finish)() = nullptr; // the line converters'

    explicit operator bool() const { return walk != Walk::None; }
};

// Empty for a pair without a direct converter.
FrameConverter ZeColorSelectConverter(int32_t destination, int32_t source,
                                      const LineConverters& lines);

void RunConverter(const FrameConverter& converter, ZeColorJob job,
                  const ZeColorCoefficients& coefficients);

// A target this large takes a good part of a last-level cache, and writing it pushes out much of
// what the caches held; a smaller one is likely to be read from them again.
constexpr uint64_t kStreamingBytes = 2 << 20;

// Whether stores into the job's target should go around the caches: where it is large, its lines
// would otherwise be read from memory only to be overwritten. Its rows must be aligned as streamed
// stores need.
bool ShouldStream(const ZeColorJob& job);

// Cuts a job down to the pixels that a walk in row pairs fills.
void KeepWholePairs(ZeColorJob& job);

// The planes of a YV12 picture in one block of memory.
ZeColorImage Yv12Image(uint8_t* data, int32_t stride, int32_t height);

inline uint8_t* RowOf(const ZeColorImage& image, int plane, int row)
{
    return image.planes[plane] + ptrdiff_t{image.strides[plane]} * row;
}

} // namespace zelto::colorconv
