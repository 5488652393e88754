// The line converters, written once for every vector type V and way of storing. Each copies the
// coefficients that it needs, so that the compiler knows its stores cannot change them.
#pragma once

#include <algorithm>
#include <type_traits>

#include "colorconv/lines.h"
#include "simd/pixels.h"
#include "simd/processor.h"
#include "simd/rows.h"

namespace zelto::colorconv {

using simd::ForEachStep;
using simd::In;
using simd::Out;
using simd::Rgb;
using simd::RgbRun;

// A row of the picture that a converter writes.
template <Stores kStores, int kBits>
using Target =
    std::conditional_t<kStores == Stores::Streamed, simd::StreamedOut<kBits>, Out<kBits>>;

// Puts Cb in the low byte and Cr in the high byte of each 16-bit lane: Cb 0x12 and Cr 0x34 make
// 0x3412, which lies in memory as 12 34. The converters to planar rely on the same order when they
// take Cb from the even bytes and Cr from the odd ones.
template <class V>
V LoadChroma(const uint8_t* cb, const uint8_t* cr)
{
    return V::LoadWidened(cb) | ShiftLeft16(V::LoadWidened(cr), 8);
}

// Expects one sample in each 16-bit lane. Packing a vector with itself leaves its samples in the
// low half, so storing that half alone writes each sample once.
template <class V>
void StoreChroma(auto cbRow, auto crRow, V cb, V cr)
{
    PackUnsigned16(cb, cb).StoreLow(cbRow);
    PackUnsigned16(cr, cr).StoreLow(crRow);
}

template <class V>
RgbRun<V> ToRgb(V luma, V cb, V cr, const ZeColorCoefficients& c)
{
    // Times 8 here and the high half of the product in `times` divide by 8192 together, so a
    // factor of 8192 stands for one. With cb = 228 and a factor of 16384, (228 - 128) * 8 = 800,
    // and 800 * 16384 / 65536 = 200. Even a luma of 255 with no offset gives only 2040, well
    // within a signed lane.
    const auto scaled = [](V samples, int zero) {
        return ShiftLeft16(Sub16(samples, V::Splat16(zero)), 3);
    };
    const auto times = [](V samples, int factor) { return MulHigh16(samples, V::Splat16(factor)); };
    const V u = scaled(cb, 128);
    const V v = scaled(cr, 128);
    const V b = times(u, c.cbToBlue);
    const V g = ShiftSigned16(Sub16(times(v, c.crToGreen), times(u, c.cbToGreen)), 2);
    const V r = times(v, c.crToRed);
    const V left = times(scaled(ZipLow8(luma, V::Splat16(0)), c.luma.offset), c.lumaGain);
    const V right = times(scaled(ZipHigh8(luma, V::Splat16(0)), c.luma.offset), c.lumaGain);
    // One chroma sample covers two neighbouring pixels, so each is zipped with itself: b0 b1
    // becomes b0 b0 b1 b1. Luma was split by low and high zips too, so a pixel's luma and chroma
    // meet in the same lane.
    return {{Sub16(ZipLow16(b, b), left), Sub16(ZipLow16(g, g), left), Sub16(ZipLow16(r, r), left)},
            {Sub16(ZipHigh16(b, b), right), Sub16(ZipHigh16(g, g), right),
             Sub16(ZipHigh16(r, r), right)}};
}

// Runs `step` on a row of 4:2:0 and the packed row that it becomes.
template <class V, class Layout, Stores kStores>
void FromPlanar(const ZeColorLineArgs& line, auto step)
{
    // The bit counts are per pixel and set how far each row moves in a step: for 16 pixels, 16
    // luma bytes but only 8 of Cb and 8 of Cr.
    ForEachStep<V>(line.width, step, Target<kStores, Layout::kBits>{line.to[0]},
                   In<8>{line.from[0]}, In<4>{line.from[1]}, In<4>{line.from[2]});
}

// Runs `step` on two packed rows and the two luma rows and one chroma row that they become.
template <class V, class Layout, Stores kStores>
void IntoPlanar(const ZeColorLineArgs& line, auto step)
{
    using Source = In<Layout::kBits>;
    // The steps lead to the second row of the packed plane and of luma. Chroma has a single row
    // for the pair, so it needs none.
    ForEachStep<V>(line.width, step, Source{line.from[0]}, Source{line.from[0] + line.fromStep},
                   Target<kStores, 8>{line.to[0]}, Target<kStores, 8>{line.to[0] + line.toStep},
                   Target<kStores, 4>{line.to[1]}, Target<kStores, 4>{line.to[2]});
}

// One 4:2:0 chroma row already has a Cb and a Cr for every two pixels, as the packed formats do,
// so the samples go out unchanged and only their order differs.
template <class V, class Layout, Stores kStores>
ZELTO_KERNEL void PlanarToPacked(const ZeColorLineArgs& line)
{
    FromPlanar<V, Layout, kStores>(line, [](auto to, auto luma, auto cb, auto cr) {
        Layout::Store(to, simd::Yuv422<V>{V::Load(luma), LoadChroma<V>(cb, cr)});
    });
}

template <class V, class Layout, Stores kStores>
ZELTO_KERNEL void PlanarToRgb(const ZeColorLineArgs& line)
{
    const ZeColorCoefficients c = *line.coefficients;
    // Fills both bytes of each lane, so that every byte of the vector is the alpha: 0x80 becomes
    // 0x8080.
    const V alpha = V::Splat16(line.alpha << 8 | line.alpha);
    FromPlanar<V, Layout, kStores>(line, [&](auto to, auto luma, auto cb, auto cr) {
        Layout::Store(to, ToRgb(V::Load(luma), V::LoadWidened(cb), V::LoadWidened(cr), c), alpha);
    });
}

// Reads the two rows one after the other, not side by side: memory serves one sequence of reads
// faster than two. The first row's chroma waits in a buffer for the second's.
template <class V, class Layout, Stores kStores>
ZELTO_KERNEL void PackedToPlanar(const ZeColorLineArgs& line)
{
    // Counted in pixels. It must stay even and a multiple of the vector's size, because each piece
    // starts at x in the luma and at x / 2 in the chroma, and streamed stores need aligned rows. A
    // width of 5000 makes pieces of 4096 and 904, the second starting at chroma byte 2048.
    constexpr int kPiece = 4096;
    alignas(32) uint8_t upperChroma[kPiece];
    const auto upper = [](auto from, auto luma, auto chroma) {
        const auto pixels = Layout::template Load<V>(from);
        pixels.luma.Store(luma);
        pixels.chroma.Store(chroma);
    };
    // Must run after `upper` on the same piece, because `kept` is what that pass left in the
    // buffer. Both hold Cb and Cr in turn, so one bytewise average mixes Cb with Cb and Cr with Cr
    // before they are separated.
    const auto lower = [](auto from, auto luma, auto kept, auto cb, auto cr) {
        const auto pixels = Layout::template Load<V>(from);
        pixels.luma.Store(luma);
        const V chroma = Average8(V::Load(kept), pixels.chroma);
        StoreChroma(cb, cr, EvenBytes(chroma), OddBytes(chroma));
    };
    using Source = In<Layout::kBits>;
    for (int x = 0; x < line.width; x += kPiece) {
        const int width = std::min(kPiece, line.width - x);
        const uint8_t* from = line.from[0] + Source::BytesFor(x);
        uint8_t* const luma = line.to[0] + x;
        // The buffer takes ordinary stores even when the target is streamed: the next pass reads
        // it back at once, and streaming would send it around the caches. It needs one byte per
        // pixel, since two pixels share one Cb and one Cr.
        ForEachStep<V>(width, upper, Source{from}, Target<kStores, 8>{luma}, Out<8>{upperChroma});
        ForEachStep<V>(width, lower, Source{from + line.fromStep},
                       Target<kStores, 8>{luma + line.toStep}, In<8>{upperChroma},
                       Target<kStores, 4>{line.to[1] + x / 2},
                       Target<kStores, 4>{line.to[2] + x / 2});
    }
}

template <class V, class Layout, Stores kStores>
ZELTO_KERNEL void RgbToPlanar(const ZeColorLineArgs& line)
{
    const ZeColorCoefficients c = *line.coefficients;
    // Writes the luma of one row and returns, for each pair of neighbours, the plain sum of their
    // colours. The sums are not divided here; the shift in Weigh does that later, so precision is
    // lost only once.
    const auto lumaAndPairSums = [&](const uint8_t* from, auto luma) {
        const RgbRun<V> run = Layout::template Load<V>(from);
        Luma(run, c.luma).Store(luma);
        return MixPairs(run, 1, 1);
    };
    IntoPlanar<V, Layout, kStores>(line, [&](auto from0, auto from1, auto to0, auto to1, auto cb,
                                             auto cr) {
        const Rgb<V> upper = lumaAndPairSums(from0, to0);
        const Rgb<V> lower = lumaAndPairSums(from1, to1);
        const Rgb<V> sum{Add16(upper.b, lower.b), Add16(upper.g, lower.g), Add16(upper.r, lower.r)};
        // The sum covers four pixels, two from each row, so the shift is two more than the 16 that
        // ToYuv uses for one pixel. Four blues of 100 add up to 400, and 400 * w >> 18 equals 100
        // * w >> 16.
        StoreChroma(cb, cr, Weigh(sum, c.cb, 18), Weigh(sum, c.cr, 18));
    });
}

template <class V, Stores kStores>
ZELTO_KERNEL void Rgb32ToYuy2(const ZeColorLineArgs& line)
{
    const ZeColorCoefficients c = *line.coefficients;
    const auto step = [&](auto to, const uint8_t* from) {
        const RgbRun<V> run = simd::Rgb32::Load<V>(from);
        const Rgb<V> sum = MixPairs(run, 1, 1);
        // YUY2 keeps chroma for every row, so only two pixels are summed and the shift is 17, one
        // more than for a single pixel.
        const V chroma = InterleaveChroma(Weigh(sum, c.cb, 17), Weigh(sum, c.cr, 17));
        simd::Yuy2::Store<V>(to, {Luma(run, c.luma), chroma});
    };
    ForEachStep<V>(line.width, step, Target<kStores, 16>{line.to[0]}, In<32>{line.from[0]});
}

// The width is still that of the luma. A row of 1920 pixels takes 960 bytes of Cb and 960 of Cr
// and writes 1920 bytes, Cb first. Plane 0 is not touched.
template <class V, Stores kStores>
ZELTO_KERNEL void PlanarChromaToNv12(const ZeColorLineArgs& line)
{
    const auto step = [](auto to, auto cb, auto cr) { LoadChroma<V>(cb, cr).Store(to); };
    ForEachStep<V>(line.width, step, Target<kStores, 8>{line.to[1]}, In<4>{line.from[1]},
                   In<4>{line.from[2]});
}

// The reverse of PlanarChromaToNv12: it reads plane 1 alone and writes planes 1 and 2, each with
// half as many bytes as the row has pixels.
template <class V, Stores kStores>
ZELTO_KERNEL void Nv12ChromaToPlanar(const ZeColorLineArgs& line)
{
    const auto step = [](auto cb, auto cr, auto from) {
        const V chroma = V::Load(from);
        StoreChroma(cb, cr, EvenBytes(chroma), OddBytes(chroma));
    };
    ForEachStep<V>(line.width, step, Target<kStores, 4>{line.to[1]}, Target<kStores, 4>{line.to[2]},
                   In<8>{line.from[1]});
}

// Being consteval, the table is a constant before the program runs, so code that runs during
// static initialisation can use it already.
template <class V, Stores kStores = Stores::Cached>
consteval LineConverters MakeLineConverters()
{
    // The two branches return different types, which only `if constexpr` allows. It also means
    // that a vector type used with cached stores alone needs no FinishStreaming. Callers must test
    // the pointer for null.
    constexpr auto kFinish = [] {
        if constexpr (kStores == Stores::Streamed)
            return &V::FinishStreaming;
        else
            return nullptr;
    }();
    return {.planarToYuy2 = PlanarToPacked<V, simd::Yuy2, kStores>,
            .planarToUyvy = PlanarToPacked<V, simd::Uyvy, kStores>,
            .planarToRgb32 = PlanarToRgb<V, simd::Rgb32, kStores>,
            // Its pixels go by way of a buffer of the layout's own.
            .planarToRgb24 = PlanarToRgb<V, simd::Rgb24, Stores::Cached>,
            .planarToRgb565 = PlanarToRgb<V, simd::Rgb565, kStores>,
            .yuy2ToPlanar = PackedToPlanar<V, simd::Yuy2, kStores>,
            .uyvyToPlanar = PackedToPlanar<V, simd::Uyvy, kStores>,
            .rgb32ToPlanar = RgbToPlanar<V, simd::Rgb32, kStores>,
            .rgb24ToPlanar = RgbToPlanar<V, simd::Rgb24, kStores>,
            .rgb565ToPlanar = RgbToPlanar<V, simd::Rgb565, kStores>,
            .rgb32ToYuy2 = Rgb32ToYuy2<V, kStores>,
            .interleaveChroma = PlanarChromaToNv12<V, kStores>,
            .splitChroma = Nv12ChromaToPlanar<V, kStores>,
            .finish = kFinish};
}

} // namespace zelto::colorconv
