// Every kernel, for one vector type V.
#pragma once

#include "mjpeg/block_coder.h"
#include "mjpeg/kernels.h"
#include "mjpeg/loaders.h"
#include "mjpeg/transform.h"

namespace zelto::mjpeg {

// A pair takes its chroma from its first pixel.
template <class V, class Layout>
ZELTO_KERNEL void ConvertRgb(const uint8_t* from, uint8_t* to, int width, const RgbMatrix& matrix)
{
    const auto step = [matrix](const uint8_t* rgb, uint8_t* packed) {
        const auto run = Layout::template Load<V>(rgb);
        // The weights 1 and 0 keep the first pixel of each pair and drop the second. The 15 passed
        // to Weigh matches the fractional bits of RgbMatrix.
        const auto first = MixPairs(run, 1, 0);
        const V chroma = InterleaveChroma(Weigh(first, matrix.cb, 15), Weigh(first, matrix.cr, 15));
        simd::Yuy2::Store<V>(packed, {Luma(run, matrix.y), chroma});
    };
    // Input advances by the layout's bits per pixel, output by 16, the size of a packed 4:2:2
    // pixel.
    simd::ForEachStep<V>(width, step, simd::In<Layout::kBits>{from}, simd::Out<16>{to});
}

// Runs at compile time, which lets the tables be constinit. The edge loaders do not depend on V,
// so every table shares them. The initialisers must keep the order of the fields in MJPG_Kernels,
// and a slot left out would be a null pointer.
template <class V>
consteval MJPG_Kernels MakeKernels()
{
    return {.loadPlanar422Tall = LoadPlanar<V, kMcu422Tall>,
            .loadPlanar422TallEdge = LoadPlanarEdge<kMcu422Tall>,
            .loadPlanar422 = LoadPlanar<V, kMcu422>,
            .loadPlanar422Edge = LoadPlanarEdge<kMcu422>,
            .loadPlanar420 = LoadPlanar<V, kMcu420>,
            .loadPlanar420Edge = LoadPlanarEdge<kMcu420>,
            .loadPacked422 = LoadPacked<V>,
            .loadPacked422Edge = LoadPackedEdge,
            .fdctQuantize = FdctQuantize<V>,
            .encodeBlockStuffed = EncodeBlock<V, Stuffing::On>,
            .encodeBlockUnstuffed = EncodeBlock<V, Stuffing::Off>,
            .convertRgb24 = ConvertRgb<V, simd::Rgb24>,
            .convertRgb32 = ConvertRgb<V, simd::Rgb32>};
}

} // namespace zelto::mjpeg
