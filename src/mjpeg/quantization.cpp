#include "mjpeg/quantization.h"

#include <algorithm>

namespace zelto::mjpeg {
namespace {

// The tables, the quality curve and the DC correction give the codec its look, and profiles are
// tuned to them. None is quite what other encoders use; that is intended.
using BaseTable = std::array<uint8_t, kBlockSize>;

// clang-format off
// T.81 table K.1.
constexpr BaseTable kLumaBase{
    16, 11, 10, 16,  24,  40,  51,  61,
    12, 12, 14, 19,  26,  58,  60,  55,
    14, 13, 16, 24,  40,  57,  69,  56,
    14, 17, 22, 29,  51,  87,  80,  62,
    18, 22, 37, 56,  68, 109, 103,  77,
    24, 35, 55, 64,  81, 104, 113,  92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103,  99};

// T.81 table K.2, but for five entries.
constexpr BaseTable kChromaBase{
    17, 18, 99, 99, 99, 99, 99, 99,
    18, 21, 99, 66, 40, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,
    40, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99};
// clang-format on

// Negative: it darkens the picture.
constexpr int16_t kExpandingDcCorrection = -319;
// Keeps every coefficient within the sizes that the Huffman tables have codes for.
constexpr int kLargestReciprocal = 8188;
constexpr int kFullSpan = 256;
constexpr int kStudioLumaSpan = 219;
constexpr int kStudioChromaSpan = 224;

// `span` is the range of the samples that is to fill the full range.
Quantizer BuildQuantizer(const BaseTable& base, int quality, int span, int16_t dcCorrection)
{
    const int percent = quality < 50 ? 200 - 2 * quality : std::max(5000 / quality, 1);
    const int dcStep = quality < 50 ? 8 : quality < 150 ? 4 : 2;
    Quantizer quantizer{.dcCorrection = dcCorrection};
    for (int k = 0; k < kBlockSize; ++k) {
        const int step = k ? std::clamp((base[kZigzag[k]] * percent + 50) / 100, 1, 255) : dcStep;
        const int reciprocal = (span * step + 2 * 8192 * kFullSpan) / (2 * span * step);
        quantizer.steps[k] = static_cast<uint8_t>(step);
        quantizer.reciprocals[kZigzag[k]] =
            static_cast<int16_t>(std::min(reciprocal, kLargestReciprocal));
    }
    return quantizer;
}

} // namespace

QuantTables MJPG_buildQuantTables(int quality, TableForm form)
{
    if (form == TableForm::Plain) {
        return {BuildQuantizer(kLumaBase, quality, kFullSpan, 0),
                BuildQuantizer(kChromaBase, quality, kFullSpan, 0), form};
    }
    return {BuildQuantizer(kLumaBase, quality, kStudioLumaSpan, kExpandingDcCorrection),
            BuildQuantizer(kChromaBase, quality, kStudioChromaSpan, 0), form};
}

} // namespace zelto::mjpeg
