#include "companion/kit/avc_settings.h"

#include "companion/failure.h"

#include <algorithm>
#include <thread>

namespace zelto::companion {
namespace {

constexpr int kLargestSide = 16'384;
constexpr int kLargestQuantizer = 51;
constexpr int kMostFrames = 16; // Of references, and of B-frames in a row.
constexpr float kRateTolerance = 0.1f;

// By quality, from 1.
constexpr const char* kPresets[] = {"superfast", "veryfast", "faster", "fast", "medium", "slow"};
// By EAVC_Profile. Baseline's tools are Extended's too.
constexpr const char* kProfiles[] = {nullptr, "baseline", "main", "baseline", "high", "high"};

// x264 gives each of its threads pictures of its own, and left to choose it takes one and a half
// for each processor: for 1080p on 15 processors, 650 MB. A 32-bit process has 2 GiB, or 4 GiB
// when it is large-address-aware, for all the encodes that it runs at once.
constexpr int kMostThreadsIn32Bits = 8;

int ThreadCount(const EAVC_Configuration& record)
{
    if (record.threadCount > 0 || sizeof(void*) > 4)
        return std::max(record.threadCount, X264_THREADS_AUTO);
    // What x264 would choose: no more than a thread for every two rows of macroblocks.
    const int chosen = static_cast<int>(std::thread::hardware_concurrency()) * 3 / 2;
    return std::clamp(chosen, 1, std::clamp((record.height + 15) / 32, 1, kMostThreadsIn32Bits));
}

void Default(std::int32_t& field, int value)
{
    if (field <= 0)
        field = value;
}

int Kilobits(std::int32_t bits)
{
    return bits <= 0 ? 0 : std::max(1, (bits / 500 + 1) / 2);
}

const x264_level_t* FindLevel(int idc)
{
    for (const x264_level_t* level = x264_levels; level->level_idc != 0; ++level) {
        if (level->level_idc == idc)
            return level;
    }
    return nullptr;
}

// Cuts rates and references down to the level asked for; the pictures themselves must fit.
bool FitLevel(EAVC_Configuration& record)
{
    const x264_level_t* level = FindLevel(record.level);
    const int macroblocks = (record.width + 15) / 16 * ((record.height + 15) / 16);
    if (!level || macroblocks > level->frame_size || (record.interlacing && level->frame_only) ||
        std::int64_t{macroblocks} * record.timeResolution / record.timeIncrement > level->mbps)
        return false;
    const auto limit = [](std::int32_t& bits, int kilobits) {
        Default(bits, kilobits * 1000);
        bits = std::min(bits, kilobits * 1000);
    };
    limit(record.peakBitRate, level->bitrate);
    limit(record.codedPictureBufferSize, level->cpb);
    record.bitRate = std::min(record.bitRate, record.peakBitRate);
    record.maxReferenceFrames = std::min(record.maxReferenceFrames, level->dpb / macroblocks);
    return true;
}

void SetTools(x264_param_t& x264, const EAVC_Configuration& record)
{
    x264.b_cabac = record.cabac;
    x264.b_deblocking_filter = record.deblocking;
    x264.i_deblocking_filter_alphac0 = x264.i_deblocking_filter_beta = record.deblockingStrength;
    x264.analyse.b_transform_8x8 = record.transform8x8 && !record.pspCompatible;
    x264.analyse.b_weighted_bipred = record.weightedPrediction;
    // The smarter kind repeats reference pictures, which hardware players mishandle.
    x264.analyse.i_weighted_pred =
        record.weightedPrediction ? X264_WEIGHTP_SIMPLE : X264_WEIGHTP_NONE;
    x264.analyse.b_psy = record.isPictureLevel;
    x264.rc.i_aq_mode = record.isMacroblockLevel ? X264_AQ_VARIANCE : X264_AQ_NONE;
    x264.b_interlaced = record.interlacing;
    x264.b_tff = !record.bottomFieldFirst;

    x264.i_frame_reference = record.maxReferenceFrames;
    x264.i_bframe = record.bFrames ? record.maxConsecutiveBFrames : 0;
    x264.i_bframe_pyramid = X264_B_PYRAMID_NONE; // The muxer allows one frame of reordering.
    x264.i_keyint_max = record.pFrames ? record.maxGopSize : 1;
    x264.i_keyint_min = record.minGopSize;
    x264.b_open_gop = record.openGop != 0;
}

void SetRate(x264_param_t& x264, const EAVC_Configuration& record)
{
    const bool lossless = record.losslessFeature || record.losslessSystem;
    if (lossless || record.rateControl == EAVC_RATE_CONSTANT_QUANTIZER || record.bitRate == 0) {
        x264.rc.i_rc_method = X264_RC_CQP;
        x264.rc.i_qp_constant = lossless ? 0 : record.quantizer;
        return;
    }
    const int peak = record.rateControl == EAVC_RATE_CONSTANT ? record.bitRate : record.peakBitRate;
    x264.rc.i_rc_method = X264_RC_ABR;
    x264.rc.i_qp_max =
        record.maxQuantizer == kLargestQuantizer ? x264.rc.i_qp_max : record.maxQuantizer;
    x264.rc.i_bitrate = Kilobits(peak > 0 ? std::min(record.bitRate, peak) : record.bitRate);
    // The default tolerance lets the rate drift too far to win it back: in one pass, the bits
    // saved on repeated pictures, as a raised frame rate makes them, come back too late and as too
    // much (a tenth over); in a second, pictures that grow costly near the end pass the size.
    x264.rc.f_rate_tolerance = kRateTolerance;
    if (peak > 0) {
        // A second's worth at the peak fits the buffer of every level that allows that peak.
        const int buffer = record.codedPictureBufferSize;
        x264.rc.i_vbv_max_bitrate = Kilobits(peak);
        x264.rc.i_vbv_buffer_size = Kilobits(buffer > 0 ? buffer : peak);
    }
}

} // namespace

std::optional<EAVC_Configuration> Complete(EAVC_Configuration record)
{
    const auto isSide = [](int side) { return side > 0 && side <= kLargestSide && side % 2 == 0; };
    if ((record.size != 0 && record.size != sizeof record) || !isSide(record.width) ||
        !isSide(record.height) || record.timeResolution <= 0 || record.timeIncrement <= 0 ||
        record.bitRate < 0 || record.profile < EAVC_PROFILE_UNKNOWN ||
        record.profile > EAVC_PROFILE_HIGH10 || record.rateControl < EAVC_RATE_CONSTANT_QUANTIZER ||
        record.rateControl > EAVC_RATE_TWO_PASS_WITHOUT_FILE)
        return {};

    record.size = sizeof record;
    Default(record.lumaStride, record.width);
    Default(record.chromaStride, record.width / 2);
    Default(record.quality, 4);
    Default(record.quantizer, 27);
    Default(record.maxQuantizer, kLargestQuantizer);
    Default(record.minGopSize, 1);
    Default(record.maxGopSize, 300);
    record.quality = std::min<int>(record.quality, std::size(kPresets));
    record.quantizer = std::min(record.quantizer, kLargestQuantizer);
    record.maxReferenceFrames =
        record.multiReferences ? std::clamp(record.maxReferenceFrames, 1, kMostFrames) : 1;
    record.maxConsecutiveBFrames = std::clamp(record.maxConsecutiveBFrames, 0, kMostFrames);
    // Fields need whole chroma lines, and a profile that has them.
    if (record.height % 4 != 0 || record.profile == EAVC_PROFILE_BASELINE ||
        record.profile == EAVC_PROFILE_EXTENDED)
        record.interlacing = record.mbaff = record.paff = 0;

    if (record.lumaStride < record.width || record.chromaStride < record.width / 2 ||
        (record.level != 0 && !FitLevel(record)))
        return {};
    return record;
}

bool IsFirstPass(const EAVC_Configuration& record)
{
    return record.rateControl == EAVC_RATE_FIRST_PASS ||
           record.rateControl == EAVC_RATE_FIRST_PASS_OF_UNKNOWN_LENGTH;
}

x264_param_t X264Parameters(const EAVC_Configuration& record)
{
    x264_param_t x264;
    x264_param_default_preset(&x264, kPresets[record.quality - 1], nullptr);
    x264.i_log_level = X264_LOG_ERROR;
    x264.i_threads = ThreadCount(record);
    x264.b_annexb = 0;
    x264.b_repeat_headers = 0;
    x264.b_stitchable = 1; // Else a second pass tunes the parameter sets to its statistics.

    x264.i_csp = X264_CSP_I420;
    x264.i_width = record.width;
    x264.i_height = record.height;
    x264.vui.i_sar_width = record.pixelAspectX;
    x264.vui.i_sar_height = record.pixelAspectY;
    x264.b_vfr_input = 0;
    x264.i_fps_num = record.timeResolution;
    x264.i_fps_den = record.timeIncrement;
    if (record.level != 0)
        x264.i_level_idc = record.level;

    SetTools(x264, record);
    SetRate(x264, record);
    if (IsFirstPass(record)) {
        x264.rc.b_stat_write = 1; // Without it the call does nothing.
        x264_param_apply_fastfirstpass(&x264);
        x264.rc.b_stat_write = 0;
    }
    if (x264_param_apply_profile(&x264, kProfiles[record.profile]) < 0)
        Fail("the H.264 profile asked for lacks a tool that the settings need");
    return x264;
}

} // namespace zelto::companion
