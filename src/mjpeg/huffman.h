// The Huffman tables of T.81 section K.3, and the codes that the compiler derives from them.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace zelto::mjpeg {

template <size_t kSymbolCount>
struct HuffmanTable {
    uint8_t classAndId;
    std::array<uint8_t, 16> counts; // of the codes of each length
    std::array<uint8_t, kSymbolCount> symbols;
};

using DcTable = HuffmanTable<12>;
using AcTable = HuffmanTable<162>;

// An AC symbol is a run of zeros, in its high four bits, and the size of the value after them.
constexpr uint8_t kEndOfBlock = 0x00;
constexpr uint8_t kSixteenZeros = 0xF0;
constexpr int kRunLimit = 16;

// Both AC tables end with their 16-bit codes, which go to all other symbols in rising order.
consteval AcTable CompleteAcTable(AcTable table)
{
    const auto listed = table.symbols.end() - table.counts.back();
    auto next = listed;
    for (int run = 0; run < kRunLimit; ++run) {
        for (int size = 1; size <= 10; ++size) {
            if (std::find(table.symbols.begin(), listed, run << 4 | size) == listed)
                *next++ = static_cast<uint8_t>(run << 4 | size);
        }
    }
    return table;
}

inline constexpr DcTable kLumaDc{
    0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
inline constexpr DcTable kChromaDc{0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1}, kLumaDc.symbols};
inline constexpr AcTable kLumaAc =
    CompleteAcTable({0x10,
                     {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125},
                     {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13,
                      0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42,
                      0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82}});
inline constexpr AcTable kChromaAc = CompleteAcTable(
    {0x11,
     {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 119},
     {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
      0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33,
      0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1}});

struct Code {
    uint32_t bits;
    uint32_t length;
};

// The code of the value's size, followed by the bits of the value (T.81 section F.1.2).
constexpr Code WithValue(const Code* codesBySize, int value)
{
    const auto size = static_cast<uint32_t>(std::bit_width(unsigned(value < 0 ? -value : value)));
    const uint32_t valueBits = static_cast<uint32_t>(value - (value < 0)) & ((1u << size) - 1);
    return {codesBySize[size].bits << size | valueBits, codesBySize[size].length + size};
}

struct MJPG_HuffmanSet {
    // Most values lie from -kSmall to kSmall - 1, and take one look-up.
    static constexpr int kSmall = 64;

    std::array<Code, 16> dc;
    std::array<Code, 256> ac;
    std::array<std::array<Code, 2 * kSmall>, kRunLimit> combined; // by run, then value + kSmall
};

// T.81 annex C.
consteval void AssignCodes(const auto& table, auto& codes)
{
    auto symbol = table.symbols.begin();
    uint32_t code = 0;
    for (uint32_t length = 1; length <= table.counts.size(); ++length, code *= 2) {
        for (int i = 0; i < table.counts[length - 1]; ++i)
            codes[*symbol++] = {code++, length};
    }
}

consteval MJPG_HuffmanSet MJPG_buildHuffmanTables(const DcTable& dc, const AcTable& ac)
{
    MJPG_HuffmanSet set{};
    AssignCodes(dc, set.dc);
    AssignCodes(ac, set.ac);
    for (int run = 0; run < kRunLimit; ++run) {
        for (int value = -set.kSmall; value < set.kSmall; ++value)
            set.combined[run][value + set.kSmall] = WithValue(&set.ac[run << 4], value);
    }
    return set;
}

} // namespace zelto::mjpeg
