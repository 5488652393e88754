/*
 * Checks a caller's encoding record, completes it and translates it into an unopened libavcodec
 * encoder. A record starts from DefaultParams or from the caller, must pass through Complete, and
 * only then goes to ConfigureEncoder, whose helpers index tables and divide by its fields without
 * checking them again. The helpers hand results on through the codec context: the time base comes
 * before the rate, and the tools and the rate before the profile and level.
 */
#include "companion/kit/mpeg4_settings.h"

#include <algorithm>
#include <span>
#include <thread>

extern "C" {
#include <libavutil/opt.h>
}

namespace zelto::companion {
namespace {

constexpr int kLargestSide = 8190;
constexpr int kLargestQuantizer = 31;
// Keeps both terms of the time base within 16 bits.
constexpr int kLargestTimeTerm = 0xFFFF;
constexpr int kMostBFrames = 16;
constexpr int kLongestGop = 600;
constexpr int kMostThreads = 16;
constexpr int kSimpleProfile = 0;

// ISO/IEC 14496-2, 6.3.3.
// clang-format off
constexpr std::uint8_t kIntraMatrix[64] = {
     8, 17, 18, 19, 21, 23, 25, 27,  17, 18, 19, 21, 23, 25, 27, 28,
    20, 21, 22, 23, 24, 26, 28, 30,  21, 22, 23, 24, 26, 28, 30, 32,
    22, 23, 24, 26, 28, 30, 32, 35,  23, 24, 26, 28, 30, 32, 35, 38,
    25, 26, 28, 30, 32, 35, 38, 41,  27, 28, 30, 32, 35, 38, 41, 45};
constexpr std::uint8_t kInterMatrix[64] = {
    16, 17, 18, 19, 20, 21, 22, 23,  17, 18, 19, 20, 21, 22, 23, 24,
    18, 19, 20, 21, 22, 23, 24, 25,  19, 20, 21, 22, 23, 24, 26, 27,
    20, 21, 22, 23, 25, 26, 27, 28,  21, 22, 23, 24, 26, 27, 28, 30,
    22, 23, 24, 26, 27, 28, 30, 31,  23, 24, 25, 27, 28, 30, 31, 33};
// clang-format on

// ITU-T H.263, table 1.
constexpr std::pair<int, int> kH263Sizes[] = {
    {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};

// ISO/IEC 14496-2, annex N.
struct Level {
    int code, macroblocks, macroblockRate, bitRate;
};
constexpr Level kSimpleLevels[] = {{1, 99, 1485, 64'000},        {2, 396, 5940, 128'000},
                                   {3, 396, 11'880, 384'000},    {4, 1200, 36'000, 4'000'000},
                                   {5, 1620, 40'500, 8'000'000}, {6, 3600, 108'000, 12'000'000}};
// Ordered by what the levels allow, not by code, because the search takes the first that fits:
// code 7 has to stand before 4. Both level tables also need the same length, or the conditional
// that picks one would no longer yield an array and would not compile.
constexpr Level kAdvancedLevels[] = {{1, 99, 2970, 128'000},      {2, 396, 5940, 384'000},
                                     {3, 396, 11'880, 768'000},   {7, 396, 11'880, 1'500'000},
                                     {4, 792, 23'760, 3'000'000}, {5, 1620, 48'600, 8'000'000}};

// By quality, from 1.
struct Effort {
    int decision, subpixelMetric, trellis;
};
constexpr Effort kEfforts[] = {
    {FF_MB_DECISION_SIMPLE, FF_CMP_SAD, 0},  {FF_MB_DECISION_SIMPLE, FF_CMP_SAD, 0},
    {FF_MB_DECISION_SIMPLE, FF_CMP_SATD, 0}, {FF_MB_DECISION_BITS, FF_CMP_SATD, 0},
    {FF_MB_DECISION_RD, FF_CMP_SATD, 0},     {FF_MB_DECISION_RD, FF_CMP_SATD, 1}};

// Plain H.263 takes only the listed sizes, so 352x288 passes and 320x240 does not. The other two
// syntaxes take any side from 1 to the limit.
bool FitsSyntax(const EMXV_Params& params)
{
    if (params.shortHeader && !params.sorenson)
        return std::ranges::count(kH263Sizes, std::pair{params.width, params.height}) != 0;
    const auto isSide = [](int side) { return side > 0 && side <= kLargestSide; };
    return isSide(params.width) && isSide(params.height);
}

void MaskTools(EMXV_Params& params)
{
    constexpr std::uint32_t kAdvancedTools =
        EMXV_TOOL_BI_PREDICTION | EMXV_TOOL_QUARTER_PIXEL | EMXV_TOOLS_INTERLACED;
    params.tools &= ~EMXV_TOOL_GLOBAL_MOTION;
    if (params.shortHeader)
        params.tools &= ~(EMXV_TOOL_FOUR_VECTORS | EMXV_TOOL_UNRESTRICTED_VECTORS);
    // `interlaced` is cleared here, ahead of the test below, so that these records lose the
    // interlaced tools and end up marked progressive.
    if (params.shortHeader || params.profile == kSimpleProfile) {
        params.tools &= ~kAdvancedTools;
        params.h263Quantization = 1;
        params.interlaced = 0;
    }
    if (!params.interlaced)
        params.tools &= ~EMXV_TOOLS_INTERLACED;
    params.progressive = !params.interlaced;
}

// Null stands for the standard matrix. The context frees what this returns.
std::uint16_t* CustomMatrix(std::span<const std::uint8_t, 64> matrix,
                            std::span<const std::uint8_t, 64> standard)
{
    // A null pointer leaves the context with the standard matrix, so nothing is allocated for the
    // common case.
    if (std::ranges::equal(matrix, standard))
        return nullptr;
    auto* copy = static_cast<std::uint16_t*>(Allocated(av_malloc_array(64, sizeof(std::uint16_t))));
    // A step of 0 would mean a division by zero in quantisation, so it is raised to 1. The context
    // holds 16-bit steps, hence the widening.
    std::ranges::transform(matrix, copy,
                           [](std::uint8_t step) { return std::max<std::uint16_t>(step, 1); });
    return copy;
}

void SetTools(AVCodecContext& codec, const EMXV_Params& params)
{
    constexpr std::pair<EMXV_Tool, int> kFlags[] = {
        {EMXV_TOOL_FOUR_VECTORS, AV_CODEC_FLAG_4MV},
        {EMXV_TOOL_QUARTER_PIXEL, AV_CODEC_FLAG_QPEL},
        {EMXV_TOOL_FIELD_MOTION, AV_CODEC_FLAG_INTERLACED_ME},
        {EMXV_TOOL_FIELD_DCT, AV_CODEC_FLAG_INTERLACED_DCT}};
    for (const auto& [tool, flag] : kFlags)
        codec.flags |= params.tools & tool ? flag : 0;
    codec.max_b_frames = params.tools & EMXV_TOOL_BI_PREDICTION ? params.maxConsecutiveBFrames : 0;
    codec.gop_size = params.maxGopSize;
    // MaskTools forces H.263 quantisation for short headers, so a completed record comes here only
    // with the MPEG-4 encoder, which has this option.
    if (!params.h263Quantization) {
        Check(av_opt_set_int(codec.priv_data, "mpeg_quant", 1, 0), "MPEG quantisation");
        codec.intra_matrix = CustomMatrix(params.intraMatrix, kIntraMatrix);
        codec.inter_matrix = CustomMatrix(params.interMatrix, kInterMatrix);
    }
    // Complete keeps `quality` between 1 and the table's length, which makes this index valid: 3,
    // the fallback, picks the third row.
    const Effort& effort = kEfforts[params.quality - 1];
    codec.mb_decision = effort.decision;
    codec.me_sub_cmp = effort.subpixelMetric;
    codec.trellis = effort.trellis;
}

void SetRate(AVCodecContext& codec, const EMXV_Params& params)
{
    codec.qmin = 1;
    codec.qmax = params.maxQuantizer;
    // Without a bit rate to aim at, the quantiser is fixed for the whole file. A quantiser of 10
    // becomes 10 * FF_QP2LAMBDA, the unit of global_quality, and none of the rate fields below are
    // set.
    if (params.rateControl <= EMXV_RATE_CONSTANT_QUANTIZER || params.bitRate == 0) {
        codec.flags |= AV_CODEC_FLAG_QSCALE;
        codec.global_quality = params.quantizer * FF_QP2LAMBDA;
        return;
    }
    const bool constant = params.rateControl == EMXV_RATE_CONSTANT;
    // A constant rate is its own peak. Otherwise a peak below the target pulls the target down:
    // 5,000,000 with a peak of 4,000,000 gives 4,000,000.
    const int peak = constant ? params.bitRate : params.peakBitRate;
    codec.bit_rate = peak > 0 ? std::min(params.bitRate, peak) : params.bitRate;
    // libavcodec limits lambda separately from qmin, so both lower limits are set to that of
    // quantiser 1 to agree with it.
    codec.mb_lmin = FF_QP2LAMBDA;
    Check(av_opt_set_int(codec.priv_data, "lmin", FF_QP2LAMBDA, 0), "least quantiser");
    const auto bitsIn = [&](double seconds) {
        // Computed in double and capped before the cast, so that a high rate over a long picture
        // cannot overflow an int.
        return static_cast<int>(std::min<double>(codec.bit_rate * seconds, INT_MAX / 2));
    };
    // The tolerance and the buffer must hold at least a picture, or libavcodec refuses to open the
    // encoder. This matters at very low picture rates: at one picture in 4 seconds, two pictures
    // are 8 seconds of bits, more than the usual 2.
    const int twoPictures = bitsIn(2 * av_q2d(codec.time_base));
    codec.bit_rate_tolerance = std::max(bitsIn(2), twoPictures);
    if (peak > 0) {
        codec.rc_max_rate = peak;
        codec.rc_buffer_size =
            std::max(params.vbvBufferSize > 0 ? params.vbvBufferSize : peak, twoPictures);
        // Starts three quarters full, 3,000,000 of 4,000,000. Dividing first keeps the product
        // within an int.
        codec.rc_initial_buffer_occupancy = codec.rc_buffer_size / 4 * 3;
        // Only MPEG-4 has the stuffing that holds a rate up.
        codec.rc_min_rate = constant && !params.shortHeader ? peak : 0;
    }
}

// Reads max_b_frames, bit_rate and rc_max_rate from the context, so SetTools and SetRate must have
// run.
void SetProfileAndLevel(AVCodecContext& codec, const EMXV_Params& params)
{
    const bool advanced = codec.max_b_frames > 0 || !params.h263Quantization ||
                          params.tools & (EMXV_TOOL_QUARTER_PIXEL | EMXV_TOOLS_INTERLACED);
    // Sides are rounded up to whole macroblocks: 720x576 is 45 * 36 = 1620, and at 25 pictures a
    // second 40,500. With up to 8,000,000 bits a second that is level 5 in either table.
    const int macroblocks = (params.width + 15) / 16 * ((params.height + 15) / 16);
    const auto fits = [&](const Level& level) {
        return macroblocks <= level.macroblocks &&
               std::int64_t{macroblocks} * params.timeRate / params.timeScale <=
                   level.macroblockRate &&
               std::max(codec.bit_rate, codec.rc_max_rate) <= level.bitRate;
    };
    const auto& levels = advanced ? kAdvancedLevels : kSimpleLevels;
    codec.profile = advanced ? FF_PROFILE_MPEG4_ADVANCED_SIMPLE : FF_PROFILE_MPEG4_SIMPLE;
    // What passes every level is given the last.
    codec.level = params.level >= 0
                      ? params.level & 15
                      : std::find_if(std::begin(levels), std::end(levels) - 1, fits)->code;
}

} // namespace

EMXV_Params DefaultParams(int preset)
{
    // The -1 values are not usable settings. Complete turns the quantiser's into its fallback, a
    // level below 0 asks for the search through the tables, and a profile of -1 is merely not the
    // simple one, so the advanced tools stay.
    EMXV_Params params{
        .size = sizeof params,
        .preset = preset,
        .rateControl = EMXV_RATE_CONSTANT_QUANTIZER,
        .quantizer = -1,
        .bitRate = 2'000'000,
        .maxQuantizer = kLargestQuantizer,
        .tools = EMXV_TOOLS_BASIC | EMXV_TOOL_BI_PREDICTION | EMXV_TOOL_UNRESTRICTED_VECTORS |
                 EMXV_TOOL_FOUR_VECTORS,
        .pixelAspectX = 1,
        .pixelAspectY = 1,
        .progressive = 1,
        .core741 = std::thread::hardware_concurrency() > 1,
        .sliceless = 1,
        .core744 = -1,
        .minGopSize = 1,
        .maxGopSize = 300,
        .maxConsecutiveBFrames = 3,
        .core784 = 1,
        .h263Quantization = 1,
        .core1051 = 1,
        .core1052 = 1,
        .vbvInformation = 1,
        .core1054 = 1,
        .core1064 = 1,
        .profile = -1,
        .level = -1,
    };
    std::ranges::copy(kIntraMatrix, params.intraMatrix);
    std::ranges::copy(kInterMatrix, params.interMatrix);
    return params;
}

std::optional<EMXV_Params> Complete(EMXV_Params params)
{
    // The size test rejects a record laid out differently before its other fields are relied on.
    // Positive time terms are needed for the divisions in SetProfileAndLevel.
    if (params.size != sizeof params || !FitsSyntax(params) || params.timeRate <= 0 ||
        params.timeScale <= 0 || params.bitRate < 0 || params.rateControl < EMXV_RATE_UNSET ||
        params.rateControl > EMXV_RATE_SECOND_PASS)
        return {};
    // Zero and negative values count as unset. The fallback is capped too: with a maxQuantizer of
    // 5, an unset quantizer goes from 10 to 5. That is why maxQuantizer is settled first.
    const auto settle = [](std::int32_t& field, int fallback, int most) {
        field = std::min(field > 0 ? field : fallback, most);
    };
    settle(params.maxQuantizer, kLargestQuantizer, kLargestQuantizer);
    settle(params.quantizer, 10, params.maxQuantizer);
    settle(params.quality, 3, std::size(kEfforts));
    settle(params.maxGopSize, 300, kLongestGop);
    settle(params.maxConsecutiveBFrames, 0, kMostBFrames);
    settle(params.threadCount, 0, kMostThreads);
    settle(params.pixelAspectX, 1, INT_MAX);
    settle(params.pixelAspectY, 1, INT_MAX);
    MaskTools(params);
    return params;
}

CodecContext ConfigureEncoder(const EMXV_Params& params)
{
    CodecContext codec = NewEncoder(!params.shortHeader ? AV_CODEC_ID_MPEG4
                                    : params.sorenson   ? AV_CODEC_ID_FLV1
                                                        : AV_CODEC_ID_H263);
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->width = params.width;
    codec->height = params.height;
    codec->sample_aspect_ratio = {params.pixelAspectX, params.pixelAspectY};
    // The time base is the length of one picture, so the rate is turned upside down: 25,000 over
    // 1000 gives 1/25. If the reduced terms are still too large, av_reduce takes the nearest
    // fraction that fits.
    av_reduce(&codec->time_base.num, &codec->time_base.den, params.timeScale, params.timeRate,
              kLargestTimeTerm);
    // libavcodec's threads each code a slice.
    codec->thread_count = params.shortHeader || params.sliceless ? 1 : params.threadCount;
    SetTools(*codec, params);
    SetRate(*codec, params);
    if (!params.shortHeader) {
        // Puts the stream headers in the context's extradata instead of the stream itself.
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        SetProfileAndLevel(*codec, params);
    }
    return codec;
}

} // namespace zelto::companion
