// The table through which a frame reaches its inner loops. Every variant of a slot gives the same
// result as the plain one.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "mjpeg/bit_writer.h"
#include "mjpeg/block.h"
#include "mjpeg/quantization.h"
#include "simd/pixels.h"

namespace zelto::mjpeg {

constexpr int kMcuWidth = 16;
constexpr int kLevelShift = 128;

struct Plane {
    const uint8_t* Row(int row) const { return start + stride * row; }

    const uint8_t* start;
    ptrdiff_t stride;
};

// Y, Cb and Cr. A packed picture uses the first alone.
using Planes = std::array<Plane, 3>;

// The blocks of an MCU: its luma from left to right and top to bottom, then Cb, then Cr.
struct McuShape {
    constexpr int LumaBlocks() const { return 2 * lumaDown; }
    constexpr int Height() const { return kBlockSide * lumaDown; }
    // How many rows of a chroma block one row of a planar picture's chroma fills.
    constexpr int ChromaRepeat() const { return 2 * chromaDown / lumaDown; }

    // Vertical sampling factors. The horizontal ones are always 2 and 1.
    int lumaDown;
    int chromaDown;
};

constexpr McuShape kMcu422{1, 1};
constexpr McuShape kMcu422Tall{2, 2};
constexpr McuShape kMcu420{2, 1};
constexpr int kMaxMcuBlocks = 8;

// Weights with 15 fractional bits.
struct RgbMatrix {
    simd::Weights y, cb, cr;
};

// The planes start at the MCU's top left sample.
using Loader = void (*)(const Planes& planes, Block* blocks);
// The picture ends `width` columns and `height` rows from there, perhaps beyond the MCU.
using EdgeLoader = void (*)(const Planes& planes, int width, int height, Block* blocks);
using BlockCoder = void (*)(const Block& block, int dcDifference, const MJPG_HuffmanSet& set,
                            MJPG_BitWriter& writer);
// Turns the whole pairs of a row of pixels into packed 4:2:2.
using RgbConverter = void (*)(const uint8_t* from, uint8_t* to, int width, const RgbMatrix& matrix);

struct MJPG_Kernels {
    Loader loadPlanar422Tall;
    EdgeLoader loadPlanar422TallEdge;
    Loader loadPlanar422;
    EdgeLoader loadPlanar422Edge;
    Loader loadPlanar420;
    EdgeLoader loadPlanar420Edge;
    Loader loadPacked422;
    EdgeLoader loadPacked422Edge;
    void (*fdctQuantize)(std::span<Block> blocks, const Quantizer& quantizer);
    BlockCoder encodeBlockStuffed;
    BlockCoder encodeBlockUnstuffed;
    RgbConverter convertRgb24;
    RgbConverter convertRgb32;
};

extern const MJPG_Kernels kPlainKernels;
extern const MJPG_Kernels kSse2Kernels;
extern const MJPG_Kernels kAvx2Kernels;

// Both deal in MJPG_CpuFlag bits.
uint32_t MJPG_detectCpu();
MJPG_Kernels MJPG_initKernels(uint32_t flags);

} // namespace zelto::mjpeg
