/*
 * Loads the blocks of MCUs that reach past the right or bottom edge of the picture. Each loader
 * turns a block position into a plane position, clamps it to the last column and row, and lets
 * FillBlock store the sample less the level shift.
 */
#include <algorithm>

#include "mjpeg/loaders.h"

namespace zelto::mjpeg {
namespace {

// Calls sampleAt with the column first, then the row. Samples of 0 to 255 become -128 to 127;
// nonZero is left as it was.
void FillBlock(Block& block, auto sampleAt)
{
    for (int row = 0; row < kBlockSide; ++row) {
        for (int column = 0; column < kBlockSide; ++column)
            block.Row(row)[column] = static_cast<int16_t>(sampleAt(column, row) - kLevelShift);
    }
}

// A block that lies wholly outside the plane is mid-grey.
void LoadClamped(Plane plane, int width, int height, int left, int top, int repeat, Block& block)
{
    // Zero is mid-grey here because samples are stored less 128.
    if (width <= left || height <= 0) {
        block = {};
        return;
    }
    // With a repeat of 2, row 3 of the block at top 8 reads plane row (8 + 3) / 2 = 5, so each
    // plane row serves two block rows.
    FillBlock(block, [&](int column, int row) {
        return plane.Row(
            std::min((top + row) / repeat, height - 1))[std::min(left + column, width - 1)];
    });
}

} // namespace

template <McuShape kShape>
void LoadPlanarEdge(const Planes& planes, int width, int height, Block* blocks)
{
    for (int top = 0; top < kShape.Height(); top += kBlockSide) {
        // A luma block that starts below the picture is given height 0, which makes it grey
        // instead of a copy of the last row.
        for (int left = 0; left < kMcuWidth; left += kBlockSide)
            LoadClamped(planes[0], width, top < height ? height : 0, left, top, 1, *blocks++);
    }
    for (const Plane& chroma : {planes[1], planes[2]}) {
        for (int top = 0; top < kShape.chromaDown * kBlockSide; top += kBlockSide)
            LoadClamped(chroma, width / 2, height / 2, 0, top, kShape.ChromaRepeat(), *blocks++);
    }
}

// The template's body is visible only in this source, so each shape that MakeKernels names needs
// its instantiation here to link.
template void LoadPlanarEdge<kMcu422>(const Planes&, int, int, Block*);
template void LoadPlanarEdge<kMcu422Tall>(const Planes&, int, int, Block*);
template void LoadPlanarEdge<kMcu420>(const Planes&, int, int, Block*);

// It is the last pair of pixels that is repeated here.
void LoadPackedEdge(const Planes& planes, int width, int height, Block* blocks)
{
    // Four bytes hold two pixels: luma at 0 and 2, Cb at 1, Cr at 3. For a width of 5 the last
    // pair is (5 - 1) / 2 = 2, so x = 7 reads byte 2 of pair 2.
    const auto pair = [&](int index, int row) {
        return planes[0].Row(std::min(row, height - 1)) + 4 * std::min(index, (width - 1) / 2);
    };
    FillBlock(blocks[0], [&](int x, int row) { return pair(x / 2, row)[x % 2 * 2]; });
    FillBlock(blocks[1], [&](int x, int row) { return pair(4 + x / 2, row)[x % 2 * 2]; });
    FillBlock(blocks[2], [&](int x, int row) { return pair(x, row)[1]; });
    FillBlock(blocks[3], [&](int x, int row) { return pair(x, row)[3]; });
}

} // namespace zelto::mjpeg
