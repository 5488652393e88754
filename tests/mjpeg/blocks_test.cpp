/*
 * Checks the stages of the JPEG encoder one by one: quantization tables, forward transform,
 * Huffman coding of a block, loading at picture edges, and the choice of kernels by CPU flags.
 * Transformed and Coded each run one kernel with the flags of the machine at hand, so that their
 * tests compare plain numbers or strings of bits. A block keeps its values in row order, but bit k
 * of its nonZero mask belongs to zigzag index k.
 */
#include <gmock/gmock.h>

#include <bitset>
#include <cmath>
#include <map>
#include <numbers>

#include "mjpeg/kernels.h"
#include "mjpeg/mjpeg.h"
#include "tests/support/sample_planes.h"

namespace zelto::mjpeg {
namespace {

using testing::Each;
using testing::ElementsAre;

// From quality 0 to 50 the steps halve, as 22 to 11 and 198 to 99. The first step runs its own
// course: it is 4 at both 50 and 75, and still 2 at 2500.
TEST(Quantization, StepsFollowTheQualityCurve)
{
    using Steps = std::array<uint8_t, 8>;
    const struct {
        int quality;
        Steps luma, chroma;
    } cases[] = {
        {0, {8, 22, 24, 28, 24, 20, 32, 28}, {8, 36, 36, 48, 42, 198, 198, 198}},
        {50, {4, 11, 12, 14, 12, 10, 16, 14}, {4, 18, 18, 24, 21, 99, 99, 99}},
        {75, {4, 7, 8, 9, 8, 7, 11, 9}, {4, 12, 12, 16, 14, 65, 65, 65}},
        {150, {2, 4, 4, 5, 4, 3, 5, 5}, {2, 6, 6, 8, 7, 33, 33, 33}},
        {2500, {2, 1, 1, 1, 1, 1, 1, 1}, {2, 1, 1, 1, 1, 2, 2, 2}},
    };
    for (const auto& [quality, luma, chroma] : cases) {
        const QuantTables tables = MJPG_buildQuantTables(quality, TableForm::Plain);
        EXPECT_THAT(std::span(tables.luma.steps).first(8), testing::ElementsAreArray(luma));
        EXPECT_THAT(std::span(tables.chroma.steps).first(8), testing::ElementsAreArray(chroma));
    }
}

// Reciprocals are on a scale of 8192, so the first step of 2 gives 4096. Expanding multiplies that
// by 256/219 for luma, giving 4788, and by 256/224 for chroma, giving 4681. Only luma gets a DC
// correction.
TEST(Quantization, TheExpandingFormStretchesTheStudioRange)
{
    const QuantTables plain = MJPG_buildQuantTables(2500, TableForm::Plain);
    const QuantTables expanding = MJPG_buildQuantTables(2500, TableForm::Expanding);
    const auto head = [](const Quantizer& quantizer) {
        return std::array{quantizer.reciprocals[0], quantizer.reciprocals[1],
                          quantizer.dcCorrection};
    };
    EXPECT_THAT(head(plain.luma), ElementsAre(4096, 8188, 0));
    EXPECT_THAT(head(expanding.luma), ElementsAre(4788, 8188, -319));
    EXPECT_THAT(head(expanding.chroma), ElementsAre(4681, 8188, 0));
}

// The kernel works in place on a run of blocks. Returning the second of two equal ones catches a
// kernel that handles only the first.
Block Transformed(const Block& block, int reciprocal, int16_t dcCorrection = 0)
{
    Quantizer quantizer{.dcCorrection = dcCorrection};
    quantizer.reciprocals.fill(reciprocal);
    std::array blocks{block, block};
    MJPG_initKernels(MJPG_detectCpu()).fdctQuantize(blocks, quantizer);
    return blocks[1];
}

// A flat level L has the DC value 8 * L * reciprocal / 8192. For -128 that is -1023.5, which goes
// up to -1023; for -3 with 512 it is -1.5, which becomes -1.
TEST(Transform, FlatBlocksHaveOnlyADcCoefficientWithHalvesRoundedUp)
{
    for (const auto& [level, reciprocal, correction, dc] : {std::array{-128, 8188, 0, -1023},
                                                            {127, 8188, 0, 1016},
                                                            {1, 512, 0, 1},
                                                            {-1, 512, 0, 0},
                                                            {-3, 512, 0, -1},
                                                            {0, 4096, -319, -10}}) {
        Block flat{};
        std::ranges::fill(flat.values, level);
        const Block result = Transformed(flat, reciprocal, correction);
        EXPECT_EQ(result.values[0], dc) << level;
        EXPECT_EQ(result.nonZero, dc ? 1u : 0u) << level;
    }
}

// The factors 1/sqrt(8) and 1/2 make the basis orthonormal, so the sum of samples times Basis is
// the exact coefficient. Both indices are in row order.
double Basis(int frequency, int position)
{
    using std::numbers::pi;
    const auto wave = [](int u, int x) {
        return std::cos((2 * x + 1) * u * pi / 16) / (u ? 2 : std::sqrt(8));
    };
    return wave(frequency / 8, position / 8) * wave(frequency % 8, position % 8);
}

TEST(Transform, LiesWithinAStepOfTheTrueDctEvenAtFullSwing)
{
    for (int round = 0; round < 3 * kBlockSize; ++round) {
        const auto noise = test::NoisePlane(kBlockSize, round);
        Block block{};
        for (int i = 0; i < kBlockSize; ++i) {
            // In the first 128 rounds round / 2 is a frequency, and the samples follow the sign of
            // its basis in odd rounds and oppose it in even ones. Round 7 thus drives frequency 3
            // as high as it goes.
            const int extreme = (Basis(round / 2, i) > 0) == round % 2 ? 127 : -128;
            block.values[i] = round < 2 * kBlockSize ? extreme : noise[i] - 128;
        }
        const Block result = Transformed(block, 8188);
        for (int k = 0; k < kBlockSize; ++k) {
            double exact = 0;
            for (int i = 0; i < kBlockSize; ++i)
                exact += block.values[i] * Basis(kZigzag[k], i);
            // Rounding alone may cost 0.5, which leaves 0.25 for the kernel's arithmetic.
            ASSERT_NEAR(result.values[kZigzag[k]], exact * 8188 / 8192, 0.75) << round << " " << k;
            ASSERT_EQ(result.nonZero >> k & 1, result.values[kZigzag[k]] != 0);
        }
    }
}

// A luma block from its values by zigzag index, as a string of bits.
std::string Coded(int dcDifference, const std::map<int, int>& values, Stuffing stuffing)
{
    static constexpr MJPG_HuffmanSet kSet = MJPG_buildHuffmanTables(kLumaDc, kLumaAc);
    Block block{};
    for (const auto& [k, value] : values) {
        block.values[kZigzag[k]] = value;
        block.nonZero |= uint64_t{1} << k;
    }
    std::array<uint8_t, 64> bytes;
    Output output(bytes);
    MJPG_BitWriter writer(output);
    const MJPG_Kernels kernels = MJPG_initKernels(MJPG_detectCpu());
    (stuffing == Stuffing::On ? kernels.encodeBlockStuffed
                              : kernels.encodeBlockUnstuffed)(block, dcDifference, kSet, writer);
    writer.Finish(stuffing);
    std::string bits;
    for (const uint8_t byte : std::span(bytes).first(output.Size()))
        bits += std::bitset<8>(byte).to_string();
    return bits;
}

TEST(BlockCoder, WritesTheCodesOfTheStandardTables)
{
    const std::string end = "1010";
    const std::string sixteenZeros = "11111111001";
    // Negative values are sent as value + 2^size - 1: -129 has size 8 and becomes 126, or
    // 01111110. In the fourth row, 27 zeros lie between 35 and 63, so one code for sixteen is
    // followed by a run of 11; a block coded up to index 63 has no end code.
    const struct {
        int dc;
        std::map<int, int> values;
        std::string bits;
    } cases[] = {
        {-129,
         {},
         "111110"
         "01111110" +
             end},
        {0, {{63, 5}}, "00" + end},
        {0,
         {{33, 1}, {42, 1}},
         "00" + sixteenZeros + sixteenZeros +
             "00"
             "1" +
             end},
        {0,
         {{35, 1}, {63, -1}},
         "00" + sixteenZeros + sixteenZeros +
             "11100"
             "1" +
             sixteenZeros +
             "1111111001"
             "0"},
        {0,
         {{1, -64}, {2, 64}, {3, -1023}},
         "00"
         "11111000"
         "0111111"
         "11111000"
         "1000000"
         "1111111110000011"
         "0000000000" +
             end},
    };
    for (auto [dc, values, bits] : cases) {
        // The unsigned negation gives the bits missing from the last byte: 18 bits take 6 ones.
        bits.append(-bits.size() % 8, '1');
        EXPECT_EQ(Coded(dc, values, Stuffing::Off), bits);
        for (size_t at = 0; at < bits.size(); at += 8) {
            if (bits.substr(at, 8) == "11111111")
                bits.insert(at + 8, 8, '0');
        }
        EXPECT_EQ(Coded(dc, values, Stuffing::On), bits);
    }
}

TEST(EdgeLoaders, RepeatTheLastSamplesAndLeaveOuterBlocksGrey)
{
    std::array<uint8_t, 100> ramp; // 128 + 10 * row + column
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 128 + i;
    const Plane plane{ramp.data(), 10};
    Block blocks[kMaxMcuBlocks];
    const auto lastRow = [&](int block) { return std::span(blocks[block].Row(7), 8); };

    // The picture is 5 by 9, so row 8 is repeated down block 2 and column 4 to the right. Chroma
    // has 5 / 2 by 9 / 2 samples, which makes 31 its last.
    kPlainKernels.loadPlanar420Edge({plane, plane, plane}, 5, 9, blocks);
    EXPECT_THAT(lastRow(2), ElementsAre(80, 81, 82, 83, 84, 84, 84, 84));
    EXPECT_THAT(blocks[3].values, Each(0));
    EXPECT_THAT(lastRow(5), ElementsAre(30, 31, 31, 31, 31, 31, 31, 31));

    kPlainKernels.loadPlanar422TallEdge({plane, plane, plane}, 9, 8, blocks);
    EXPECT_THAT(lastRow(1), Each(78));
    // The call before left samples in this block, so the zeros must have been written by this
    // loader.
    EXPECT_THAT(blocks[2].values, Each(0));
    EXPECT_THAT(lastRow(7), ElementsAre(30, 31, 32, 33, 33, 33, 33, 33));

    // Packed pixels come in pairs, so width 3 takes the fourth pixel too, and the whole pair 24,
    // 26 is repeated.
    kPlainKernels.loadPacked422Edge({plane}, 3, 3, blocks);
    EXPECT_THAT(lastRow(0), ElementsAre(20, 22, 24, 26, 24, 26, 24, 26));
    EXPECT_THAT(lastRow(3), ElementsAre(23, 27, 27, 27, 27, 27, 27, 27));
}

TEST(Kernels, EachFlagReplacesOnlyItsOwnSlots)
{
    const auto replaced = [](uint32_t flags) {
        const MJPG_Kernels kernels = MJPG_initKernels(flags);
        return std::array{kernels.encodeBlockStuffed != kPlainKernels.encodeBlockStuffed,
                          kernels.loadPlanar420 != kPlainKernels.loadPlanar420,
                          kernels.loadPlanar422 != kPlainKernels.loadPlanar422,
                          kernels.fdctQuantize != kPlainKernels.fdctQuantize};
    };
    // Bits above 0x1F and MMXEXT alone must change none of these slots.
    EXPECT_THAT(replaced(MJPG_CPU_MMXEXT | 0xE0), Each(false));
    EXPECT_THAT(replaced(MJPG_CPU_X86), ElementsAre(true, false, false, false));
    EXPECT_THAT(replaced(MJPG_CPU_MMX), ElementsAre(false, true, true, true));
    EXPECT_THAT(replaced(MJPG_CPU_SSE), ElementsAre(false, false, false, true));
    EXPECT_THAT(replaced(MJPG_CPU_SSE2), ElementsAre(false, false, true, true));
    EXPECT_EQ(MJPG_detectCpu(), 0x1Fu);
}

} // namespace
} // namespace zelto::mjpeg
