// Huffman coding of one quantised block (T.81 section F.1.2).
#pragma once

#include <bit>

#include "mjpeg/bit_writer.h"
#include "mjpeg/block.h"
#include "mjpeg/huffman.h"
#include "simd/processor.h"

namespace zelto::mjpeg {

// A block with nothing at zigzag indices 34 to 41 ends there, whatever follows.
constexpr uint64_t WithEarlyEnd(uint64_t nonZero)
{
    constexpr int kFirst = 34;
    const uint64_t isQuiet = (nonZero >> kFirst & 0xFF) == 0;
    return nonZero & ~(-isQuiet << kFirst);
}

// V names the instruction set that this copy is compiled for; the work is all on integers.
template <class V, Stuffing kStuffing>
ZELTO_KERNEL void EncodeBlock(const Block& block, int dcDifference, const MJPG_HuffmanSet& set,
                              MJPG_BitWriter& writer)
{
    BitCursor cursor = writer.BeginBlock();
    cursor.Put(WithValue(set.dc.data(), dcDifference));
    size_t last = 0;
    for (uint64_t rest = WithEarlyEnd(block.nonZero) & ~uint64_t{1}; rest; rest &= rest - 1) {
        const size_t k = std::countr_zero(rest);
        const int value = block.values[kZigzag[k]];
        const auto index = static_cast<size_t>(ptrdiff_t{value} + set.kSmall);
        size_t run = k - last - 1;
        last = k;
        if (run < kRunLimit && index < 2 * set.kSmall) [[likely]] {
            cursor.Put(set.combined[run][index]);
            continue;
        }
        for (; run >= kRunLimit; run -= kRunLimit)
            cursor.Put(set.ac[kSixteenZeros]);
        cursor.Put(WithValue(&set.ac[run << 4], value));
    }
    if (last != kBlockSize - 1)
        cursor.Put(set.ac[kEndOfBlock]);
    writer.EndBlock(cursor, kStuffing);
}

} // namespace zelto::mjpeg
