// The forward DCT and quantisation, in 16-bit fixed point. Each lane of V works on a block of its
// own, and each vector holds one row of it. The transform is the tangent-based factorisation of
// Intel's application note AP-922, scaled to 16 times the orthonormal DCT-II.
#pragma once

#include <array>
#include <span>

#include "mjpeg/block.h"
#include "mjpeg/quantization.h"
#include "simd/processor.h"

namespace zelto::mjpeg {

template <class V>
using Rows = std::array<V, kBlockSide>;

// Setting the lowest bit here and there offsets the downward rounding of MulHigh16.
template <class V>
Rows<V> TransformColumns(const Rows<V>& x)
{
    const V tan1 = V::Splat16(13036); // tan(pi/16) * 65536
    const V tan2 = V::Splat16(27146);
    const V tan3LessOne = V::Splat16(-21746);
    const V cos4 = V::Splat16(23170); // cos(pi/4) * 32768, hence one more shift for its factors
    const V one = V::Splat16(1);
    const auto sum = [&](int i) { return ShiftLeft16(AddSat16(x[i], x[7 - i]), 4); };
    const auto difference = [&](int i, int bits) {
        return ShiftLeft16(SubSat16(x[i], x[7 - i]), bits);
    };

    const V a = SubSat16(sum(1), sum(2));
    const V b = AddSat16(sum(1), sum(2));
    const V c = SubSat16(sum(0), sum(3));
    const V d = AddSat16(sum(0), sum(3));
    const V p = MulHigh16(AddSat16(difference(1, 5), difference(2, 5)), cos4) | one;
    const V m = MulHigh16(SubSat16(difference(1, 5), difference(2, 5)), cos4);
    const V e = AddSat16(difference(3, 4), m);
    const V f = SubSat16(difference(3, 4), m);
    const V g = SubSat16(difference(0, 4), p);
    const V h = AddSat16(difference(0, 4), p);
    return {AddSat16(d, b),
            AddSat16(h, MulHigh16(e, tan1)) | one,
            AddSat16(c, MulHigh16(a, tan2)) | one,
            SubSat16(g, AddSat16(MulHigh16(f, tan3LessOne), f)),
            SubSat16(d, b),
            AddSat16(AddSat16(MulHigh16(g, tan3LessOne), g), f),
            SubSat16(MulHigh16(c, tan2), a) | one,
            SubSat16(MulHigh16(h, tan1), e)};
}

// cos(n * pi/16)
consteval double Cosine(int n)
{
    constexpr double kQuadrant[] = {1.0,
                                    0.9807852804032304,
                                    0.9238795325112867,
                                    0.8314696123025452,
                                    0.7071067811865476,
                                    0.5555702330196023,
                                    0.3826834323650898,
                                    0.1950903220161283,
                                    0.0};
    n = n % 32 > 16 ? 32 - n % 32 : n % 32;
    return n > 8 ? -kQuadrant[16 - n] : kQuadrant[n];
}

// The weight, for frequency u, of the sum (u even) or difference of a row's values x and 7 - x.
// It includes the scale that the column pass left out of that row.
consteval int16_t RowWeight(int row, int u, int x)
{
    const double rowScale = Cosine(row % 4 == 0 ? 4 : row < 4 ? row : 8 - row);
    const double weight = 32768 * rowScale * Cosine(u == 0 ? 4 : (2 * x + 1) * u);
    return static_cast<int16_t>(weight + (weight < 0 ? -0.5 : 0.5));
}

// By row, by half of the frequencies, and for TransformRow's `straight` and `swapped`.
alignas(16) inline constexpr auto kRowWeights = []() consteval
{
    std::array<std::array<std::array<std::array<int16_t, 8>, 2>, 2>, kBlockSide> weights{};
    for (int row = 0; row < kBlockSide; ++row) {
        for (int u = 0; u < kBlockSide; ++u) {
            for (int x = 0; x < 4; ++x)
                weights[row][u / 4][x / 2 != u % 4 / 2][2 * (u % 4) + x % 2] = RowWeight(row, u, x);
        }
    }
    return weights;
}
();

template <class V>
V TransformRow(V values, int row)
{
    const V front = ReverseHigh16(values);
    const V back = SwapHalves(front);
    // Sums s and differences d, as s0 s1 d0 d1 s2 s3 d2 d3.
    const V straight = ZipLow32(AddSat16(front, back), SubSat16(front, back));
    const V swapped = SwapHalves(straight);
    const auto four = [&](const auto& weights) {
        const V sums = Add32(MulAdd16(straight, V::Repeat(&weights[0])),
                             MulAdd16(swapped, V::Repeat(&weights[1])));
        return ShiftSigned32(Add32(sums, V::Splat32(1 << 16)), 17);
    };
    return Pack32(four(kRowWeights[row][0]), four(kRowWeights[row][1]));
}

// By row, and by the mask of its columns that hold zero: the others, as bits in zigzag order.
inline constexpr auto kZigzagBits = []() consteval
{
    std::array<std::array<uint64_t, 256>, kBlockSide> bits{};
    for (int k = 0; k < kBlockSize; ++k) {
        for (uint32_t zeros = 0; zeros < 256; ++zeros)
            bits[kZigzag[k] / 8][zeros] |= uint64_t{~zeros >> kZigzag[k] % 8 & 1} << k;
    }
    return bits;
}
();

template <class V>
void MarkNonZero(const Rows<V>& rows, Block* blocks)
{
    uint64_t nonZero[V::kLanes]{};
#pragma GCC unroll 4
    for (int row = 0; row < kBlockSide; row += 2) {
        uint32_t zeros = Pack16(rows[row], rows[row + 1]).ZeroBytes();
#pragma GCC unroll 2
        for (int lane = 0; lane < V::kLanes; ++lane, zeros >>= 16)
            nonZero[lane] |=
                kZigzagBits[row][zeros & 0xFF] | kZigzagBits[row + 1][zeros >> 8 & 0xFF];
    }
    for (int lane = 0; lane < V::kLanes; ++lane)
        blocks[lane].nonZero = nonZero[lane];
}

// The number of blocks is even.
template <class V>
ZELTO_KERNEL void FdctQuantize(std::span<Block> blocks, const Quantizer& quantizer)
{
    const std::array<int16_t, kBlockSide> correction{quantizer.dcCorrection};
    const V dcCorrection = V::Repeat(&correction);
    for (size_t i = 0; i < blocks.size(); i += V::kLanes) {
        Rows<V> rows;
#pragma GCC unroll 8
        for (int row = 0; row < kBlockSide; ++row)
            rows[row] = V::Load(blocks[i].Row(row), sizeof(Block));
        rows = TransformColumns(rows);
#pragma GCC unroll 8
        for (int row = 0; row < kBlockSide; ++row) {
            V values = TransformRow(rows[row], row);
            if (row == 0)
                values = Add16(values, dcCorrection);
            values = MulHigh16(values, V::Repeat(&quantizer.reciprocals[kBlockSide * row]));
            rows[row] = ShiftSigned16(AddSat16(values, V::Splat16(1)), 1);
            rows[row].Store(blocks[i].Row(row), sizeof(Block));
        }
        MarkNonZero(rows, &blocks[i]);
    }
}

} // namespace zelto::mjpeg
