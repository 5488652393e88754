#include "colorconv/coefficients.h"

#include <algorithm>
#include <array>

namespace zelto::colorconv {
namespace {

struct Matrix {
    double kr, kb;
};

// By their codes, from 1.
constexpr std::array<Matrix, 7> kMatrices{{
    {0.2126, 0.0722}, // ITU-R BT.709
    {0.299, 0.114},   // unspecified
    {0, 0},           // reserved
    {0.30, 0.11},     // FCC
    {0.299, 0.114},   // ITU-R BT.470 System B, G
    {0.299, 0.114},   // SMPTE 170M
    {0.212, 0.087},   // SMPTE 240M
}};
constexpr ZeColorDesc kDefaultDescription{.present = 1, .fullRange = 0, .matrix = 6};

// Negative values are rounded toward zero after the half is added. The limit is for the reserved
// matrix in full range, whose green weighs exactly 1.
constexpr int16_t Fixed(double value)
{
    return static_cast<int16_t>(std::min(value + 0.5, 32767.0));
}

constexpr ZeColorCoefficients Compute(Matrix matrix, int16_t black, double lumaSpan,
                                      double chromaSpan)
{
    const auto [kr, kb] = matrix;
    const double kg = 1 - kr - kb;
    const double expand = 255 / chromaSpan;
    const auto luma = [&](double weight) { return Fixed(weight * (lumaSpan / 255) * 32768); };
    const auto chroma = [&](double weight) { return Fixed(weight * (chromaSpan / 255) * 65536); };
    return {.lumaGain = Fixed(-8192 * 255 / lumaSpan),
            .crToRed = Fixed(2 * (1 - kr) * expand * 8192),
            .crToGreen = Fixed(-2 * (1 - kr) * kr / kg * expand * 32768),
            .cbToGreen = Fixed(2 * (1 - kb) * kb / kg * expand * 32768),
            .cbToBlue = Fixed(2 * (1 - kb) * expand * 8192),
            .luma = {luma(kb), luma(kg), luma(kr), black},
            .cb = {chroma(0.5), chroma(-kg / (2 * (1 - kb))), chroma(-kr / (2 * (1 - kb))), 128},
            .cr = {chroma(-kb / (2 * (1 - kr))), chroma(-kg / (2 * (1 - kr))), chroma(0.5), 128}};
}

// By matrix, then studio and full range.
constexpr auto kCoefficients = [] {
    std::array<std::array<ZeColorCoefficients, 2>, kMatrices.size()> table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = {Compute(kMatrices[i], 16, 219, 224), Compute(kMatrices[i], 0, 255, 254)};
    return table;
}();

} // namespace

const ZeColorCoefficients* FindCoefficients(ZeColorDesc description)
{
    if (!description.present)
        description = kDefaultDescription;
    if (description.fullRange > 1 || description.matrix < 1 ||
        description.matrix > kMatrices.size())
        return nullptr;
    return &kCoefficients[description.matrix - 1][description.fullRange];
}

} // namespace zelto::colorconv
