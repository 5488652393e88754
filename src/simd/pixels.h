// Packed pixel layouts as vectors of components, 16 pixels to a lane.
#pragma once

#include <cstdint>
#include <cstring>

#include "simd/rows.h"

namespace zelto::simd {

template <class V>
V EvenBytes(V bytes)
{
    return bytes & V::Splat16(0xFF);
}

template <class V>
V OddBytes(V bytes)
{
    return ShiftRight16(bytes, 8);
}

// 16 bytes of luma, and Cb and Cr by turns in 16 bytes of chroma.
template <class V>
struct Yuv422 {
    V luma;
    V chroma;
};

template <bool kLumaFirst>
struct Packed422 {
    static constexpr int kBits = 16;

    template <class V>
    static Yuv422<V> Load(const uint8_t* from)
    {
        const V left = V::Load(from, 32);
        const V right = V::Load(from + 16, 32);
        const V even = PackUnsigned16(EvenBytes(left), EvenBytes(right));
        const V odd = PackUnsigned16(OddBytes(left), OddBytes(right));
        return kLumaFirst ? Yuv422<V>{even, odd} : Yuv422<V>{odd, even};
    }

    // `to` is a pointer, or Streamed.
    template <class V>
    static void Store(auto to, const Yuv422<V>& pixels)
    {
        const V even = kLumaFirst ? pixels.luma : pixels.chroma;
        const V odd = kLumaFirst ? pixels.chroma : pixels.luma;
        ZipLow8(even, odd).Store(to, 32);
        ZipHigh8(even, odd).Store(to + 16, 32);
    }
};

using Yuy2 = Packed422<true>;
using Uyvy = Packed422<false>;

// Eight words of Cb and eight of Cr, saturated, as the chroma of Yuv422.
template <class V>
V InterleaveChroma(V cb, V cr)
{
    return ZipLow8(PackUnsigned16(cb, cb), PackUnsigned16(cr, cr));
}

// Eight pixels, a word for each component.
template <class V>
struct Rgb {
    V b, g, r;
};

// Sixteen pixels. The layouts saturate them as they store them.
template <class V>
struct RgbRun {
    Rgb<V> left, right;
};

struct Rgb32 {
    static constexpr int kBits = 32;

    template <class V>
    static RgbRun<V> Load(const uint8_t* from)
    {
        const auto eight = [](const uint8_t* pixels) {
            const V first = V::Load(pixels, 64);
            const V second = V::Load(pixels + 16, 64);
            const V blueRed = PackUnsigned16(EvenBytes(first), EvenBytes(second));
            const V greenAlpha = PackUnsigned16(OddBytes(first), OddBytes(second));
            return Rgb<V>{EvenBytes(blueRed), EvenBytes(greenAlpha), OddBytes(blueRed)};
        };
        return {eight(from), eight(from + 32)};
    }

    template <class V>
    static void Store(auto to, const RgbRun<V>& run, V alphaBytes)
    {
        const V b = PackUnsigned16(run.left.b, run.right.b);
        const V g = PackUnsigned16(run.left.g, run.right.g);
        const V r = PackUnsigned16(run.left.r, run.right.r);
        const auto eight = [](auto pixels, V blueGreen, V redAlpha) {
            ZipLow16(blueGreen, redAlpha).Store(pixels, 64);
            ZipHigh16(blueGreen, redAlpha).Store(pixels + 16, 64);
        };
        eight(to, ZipLow8(b, g), ZipLow8(r, alphaBytes));
        eight(to + 32, ZipHigh8(b, g), ZipHigh8(r, alphaBytes));
    }
};

// Goes by way of Rgb32, with moves of four bytes that overlap on the narrow side.
struct Rgb24 {
    static constexpr int kBits = 24;

    template <class V>
    static RgbRun<V> Load(const uint8_t* from)
    {
        constexpr int kLast = V::kLanes * kLanePixels - 1;
        uint8_t wide[4 * (kLast + 1)]{};
        for (int x = 0; x < kLast; ++x)
            std::memcpy(wide + 4 * x, from + 3 * x, 4);
        std::memcpy(wide + 4 * kLast, from + 3 * kLast, 3);
        return Rgb32::Load<V>(wide);
    }

    template <class V>
    static void Store(uint8_t* to, const RgbRun<V>& run, V alphaBytes)
    {
        constexpr int kLast = V::kLanes * kLanePixels - 1;
        uint8_t wide[4 * (kLast + 1)];
        Rgb32::Store(wide, run, alphaBytes);
        for (int x = 0; x < kLast; ++x)
            std::memcpy(to + 3 * x, wide + 4 * x, 4);
        std::memcpy(to + 3 * kLast, wide + 4 * kLast, 3);
    }
};

struct Rgb565 {
    static constexpr int kBits = 16;

    template <class V>
    static RgbRun<V> Load(const uint8_t* from)
    {
        const auto eight = [](V words) {
            return Rgb<V>{ShiftLeft16(words, 3) & V::Splat16(0xF8),
                          ShiftRight16(words, 3) & V::Splat16(0xFC),
                          ShiftRight16(words, 8) & V::Splat16(0xF8)};
        };
        return {eight(V::Load(from, 32)), eight(V::Load(from + 16, 32))};
    }

    template <class V>
    static void Store(auto to, const RgbRun<V>& run, V /*alphaBytes*/)
    {
        const auto round = [](V component, int dropped) {
            const V raised = Add16(component, V::Splat16(1 << (dropped - 1)));
            return ShiftRight16(Min16(Max16(raised, V::Splat16(0)), V::Splat16(255)), dropped);
        };
        const auto eight = [&](const Rgb<V>& rgb) {
            return ShiftLeft16(round(rgb.r, 3), 11) | ShiftLeft16(round(rgb.g, 2), 5) |
                   round(rgb.b, 3);
        };
        eight(run.left).Store(to, 32);
        eight(run.right).Store(to + 16, 32);
    }
};

// One row of a matrix from RGB to YCbCr.
struct Weights {
    int16_t b, g, r;
    int16_t offset;
};

// offset + (weights . rgb) / 2^shift, rounded to nearest.
template <class V>
V Weigh(const Rgb<V>& rgb, const Weights& weights, int shift)
{
    const V blueGreen = ZipLow16(V::Splat16(weights.b), V::Splat16(weights.g));
    const V red = V::Splat32(static_cast<uint16_t>(weights.r));
    const V bias = V::Splat32((weights.offset << shift) + (1 << (shift - 1)));
    const auto four = [&](V bg, V r) {
        return ShiftSigned32(Add32(Add32(MulAdd16(bg, blueGreen), MulAdd16(r, red)), bias), shift);
    };
    return Pack32(four(ZipLow16(rgb.b, rgb.g), ZipLow16(rgb.r, rgb.r)),
                  four(ZipHigh16(rgb.b, rgb.g), ZipHigh16(rgb.r, rgb.r)));
}

// Sixteen bytes of luma, by weights with 15 fractional bits.
template <class V>
V Luma(const RgbRun<V>& run, const Weights& weights)
{
    return PackUnsigned16(Weigh(run.left, weights, 15), Weigh(run.right, weights, 15));
}

// For each pair of pixels, `first` times the first plus `second` times the second.
template <class V>
Rgb<V> MixPairs(const RgbRun<V>& run, int first, int second)
{
    const V factors = V::Splat32(second << 16 | first);
    const auto mix = [&](V left, V right) {
        return Pack32(MulAdd16(left, factors), MulAdd16(right, factors));
    };
    return {mix(run.left.b, run.right.b), mix(run.left.g, run.right.g),
            mix(run.left.r, run.right.r)};
}

} // namespace zelto::simd
