// The 8x8 block that the kernels hand to each other.
#pragma once

#include <array>
#include <cstdint>

namespace zelto::mjpeg {

constexpr int kBlockSide = 8;
constexpr int kBlockSize = kBlockSide * kBlockSide;

struct alignas(32) Block {
    int16_t* Row(int row) { return values + kBlockSide * row; }

    // Row by row: first samples less 128, then quantised coefficients.
    int16_t values[kBlockSize];
    // Once quantised, bit k is set when the coefficient at zigzag index k is not zero.
    uint64_t nonZero;
};

// The position in a block of each zigzag index (T.81 figure A.6).
inline constexpr std::array<uint8_t, kBlockSize> kZigzag{
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

} // namespace zelto::mjpeg
