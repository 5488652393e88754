// Loaders bring one MCU of the picture into blocks. The lanes of V work on successive rows.
#pragma once

#include "mjpeg/kernels.h"
#include "simd/pixels.h"
#include "simd/processor.h"

namespace zelto::mjpeg {

template <class V>
void StoreShifted(V samples, Block& block, int row)
{
    Sub16(samples, V::Splat16(kLevelShift)).Store(block.Row(row));
}

// Each row of the plane fills kRepeat rows of the block.
template <class V, int kRepeat>
void LoadBlock(const uint8_t* from, ptrdiff_t stride, Block& block)
{
#pragma GCC unroll 8
    for (int row = 0; row < kBlockSide; row += V::kLanes)
        StoreShifted(V::LoadWidened(from + row / kRepeat * stride, kRepeat > 1 ? 0 : stride), block,
                     row);
}

template <class V, McuShape kShape>
ZELTO_KERNEL void LoadPlanar(const Planes& planes, Block* blocks)
{
    constexpr int kRepeat = kShape.ChromaRepeat();
    const Plane luma = planes[0];
    for (int i = 0; i < kShape.LumaBlocks(); ++i)
        LoadBlock<V, 1>(luma.Row(i / 2 * kBlockSide) + i % 2 * kBlockSide, luma.stride, *blocks++);
    for (const Plane& chroma : {planes[1], planes[2]}) {
        for (int i = 0; i < kShape.chromaDown; ++i)
            LoadBlock<V, kRepeat>(chroma.Row(i * kBlockSide / kRepeat), chroma.stride, *blocks++);
    }
}

template <class V>
ZELTO_KERNEL void LoadPacked(const Planes& planes, Block* blocks)
{
    const Plane packed = planes[0];
#pragma GCC unroll 8
    for (int row = 0; row < kBlockSide; row += V::kLanes) {
        const V left = V::Load(packed.Row(row), packed.stride);
        const V right = V::Load(packed.Row(row) + 16, packed.stride);
        const V chroma = PackUnsigned16(OddBytes(left), OddBytes(right));
        StoreShifted(EvenBytes(left), blocks[0], row);
        StoreShifted(EvenBytes(right), blocks[1], row);
        StoreShifted(EvenBytes(chroma), blocks[2], row);
        StoreShifted(OddBytes(chroma), blocks[3], row);
    }
}

// These repeat the picture's last column and row. They exist in plain form only.
template <McuShape kShape>
void LoadPlanarEdge(const Planes& planes, int width, int height, Block* blocks);
void LoadPackedEdge(const Planes& planes, int width, int height, Block* blocks);

} // namespace zelto::mjpeg
