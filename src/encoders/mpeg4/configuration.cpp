#include "encoders/mpeg4/configuration.h"

#include "encoders/profile_keys.h"
#include "profilemodel/codec_levels.h"

#include <algorithm>
#include <cwchar>

namespace zelto::MPEG4 {
namespace {

constexpr int kDefaultQuality = 3;
constexpr int kBestQuality = 6;
constexpr std::int32_t kPsychovisualPicture = 0x01;
constexpr std::int32_t kPsychovisualMacroblock = 0x38;

// Only the lowest bit of a value counts.
constexpr std::pair<const char*, EMXV_Tool> kTools[] = {
    {"mpeg4.features.4mv", EMXV_TOOL_FOUR_VECTORS},
    {"mpeg4.features.unrestricted_motion_vectors", EMXV_TOOL_UNRESTRICTED_VECTORS},
    {"mpeg4.features.bi_prediction", EMXV_TOOL_BI_PREDICTION},
    {"mpeg4.features.quarter_pixel", EMXV_TOOL_QUARTER_PIXEL},
    {"mpeg4.features.global_motion_compensation", EMXV_TOOL_GLOBAL_MOTION},
    {"mpeg4.features.DctAff", EMXV_TOOL_FIELD_DCT},
};

// A missing key leaves the kit's default.
constexpr std::pair<const char*, std::int32_t EMXV_Params::*> kCounts[] = {
    {"video.bitrate", &EMXV_Params::bitRate},
    {"mpeg4.min_gop_size", &EMXV_Params::minGopSize},
    {"mpeg4.max_gop_size", &EMXV_Params::maxGopSize},
    {"mpeg4.max_consecutive_b_frames", &EMXV_Params::maxConsecutiveBFrames},
    {"mpeg4.system.number_threads", &EMXV_Params::threadCount},
};

EMXV_RateControl KitRateControl(RateControl mode)
{
    switch (mode) {
    case RateControl::Average:
        return EMXV_RATE_AVERAGE;
    case RateControl::ConstantQuality:
        return EMXV_RATE_CONSTANT_QUANTIZER;
    case RateControl::Constant:
        return EMXV_RATE_CONSTANT;
    case RateControl::FirstPass:
        return EMXV_RATE_FIRST_PASS;
    case RateControl::SecondPass:
        return EMXV_RATE_SECOND_PASS;
    default:
        return EMXV_RATE_UNSET;
    }
}

// The text is three decimal digits for each entry; one of another length is ignored.
void ParseMatrix(const std::wstring& text, std::span<std::uint8_t, 64> matrix)
{
    constexpr std::size_t kDigits = 3;
    if (text.size() != kDigits * matrix.size())
        return;
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        const std::wstring entry = text.substr(kDigits * i, kDigits);
        matrix[i] = static_cast<std::uint8_t>(std::wcstol(entry.c_str(), nullptr, 10));
    }
}

void ReadRateLimits(IZDParamSet* set, RateControl mode, bool psp, EMXV_Params& params)
{
    ULONG peak = params.peakBitRate, bufferSize = params.vbvBufferSize;
    if (params.shortHeader || psp) {
        // The level tables know neither, so their constraints decide.
        const std::string codec = GetParamAnsi(set, "video.stream.codec.0", "filtergraph");
        peak = GetParamUI4(set, "video.bitrate.peak", MakeName("constraints", codec));
    } else {
        CMpeg4Levels(set).AdjustRateLimits(static_cast<int>(mode), peak, bufferSize);
    }
    params.peakBitRate = peak;
    params.vbvBufferSize = bufferSize;
}

} // namespace

void ReadParams(SettingsGroup group, EMXV_Params& params)
{
    for (const auto& [key, field] : kCounts)
        params.*field = group.Unsigned(key, params.*field);
    params.tools |= EMXV_TOOLS_BASIC;
    for (const auto& [key, tool] : kTools)
        params.tools = group.Int(key) & 1 ? params.tools | tool : params.tools & ~tool;

    const RateControl mode = RateControlOf(group.set, RateControl::Constant);
    const int quality = group.Int("mpeg4.quality", kDefaultQuality);
    params.rateControl = KitRateControl(mode);
    params.quality = quality >= 1 && quality <= kBestQuality ? quality : kDefaultQuality;
    params.psychovisual =
        (group.Int("mpeg4.psychovisual_flags.picture") ? kPsychovisualPicture : 0) |
        (group.Int("mpeg4.psychovisual_flags.macroblock") ? kPsychovisualMacroblock : 0);
    params.shortHeader = group.Int("mpeg4.shortheader") != 0;
    params.sorenson = group.Int("mpeg4.sorensonh263") == 1;
    params.vbvInformation = group.Int("mpeg4.vbv_informations", 1) == 1;
    params.sliceless = group.Int("mpeg4.sliceless", params.threadCount) == 1;
    params.workerCount = WorkerCount(params);
    params.minBitRate = params.core776 = params.core741 = params.core784 = 0;

    params.h263Quantization = group.Int("mpeg4.mpeg_quantization") == 0;
    if (!params.h263Quantization) {
        ParseMatrix(GetParamString(group.set, "mpeg4.custom_matrix.intra", group.name),
                    params.intraMatrix);
        ParseMatrix(GetParamString(group.set, "mpeg4.custom_matrix.inter", group.name),
                    params.interMatrix);
    }
    const bool psp = group.Int("mpeg4.psp_compliant") != 0;
    if (psp) {
        // Simple Profile at level 3.
        params.restricted = 1;
        params.profile = 0;
        params.level = 3;
    }
    ReadRateLimits(group.set, mode, psp, params);
}

std::int32_t WorkerCount(const EMXV_Params& params)
{
    constexpr std::int32_t kMostWorkers = 2;
    return std::min(params.threadCount, kMostWorkers);
}

} // namespace zelto::MPEG4
