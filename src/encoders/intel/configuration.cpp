/*
 * Turns a profile into an IntelConfig, fits that record to an input and lays it out as the SDK's
 * parameter block. ParamSetToConfig fills in what the profile alone decides; FitConfig then adds
 * size, aspect, scan structure, rate and codec profile, and VideoParameters copies the result.
 * While MBAFF is set the record's rate counts fields, so PictureRateOf has to be used wherever
 * whole pictures are meant. Bit rates are cut to the SDK's 16 bits only when they are passed on.
 */
#include "encoders/intel/configuration.h"

#include "core/trace.h"
#include "encoders/profile_keys.h"
#include "profilemodel/picture_ratios.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelto::intel {
namespace {

constexpr ComponentLog kLog = kIntelEncoderLog;
constexpr int kLargestField = std::numeric_limits<mfxU16>::max();
// On H.264's scale of 0 to 51, and used for I, P and B pictures alike.
constexpr mfxU16 kConstantQuantizer = 25;

mfxU16 TargetUsageOf(int quality)
{
    if (quality == 1 || quality == 2)
        return MFX_TARGETUSAGE_BEST_SPEED;
    return quality == 3 || quality == 4 ? MFX_TARGETUSAGE_BALANCED : MFX_TARGETUSAGE_UNKNOWN;
}

void FitPicture(const EncoderInput& input, IntelConfig& config)
{
    config.FourCC = MFX_FOURCC_NV12;
    config.ChromaFormat = MFX_CHROMAFORMAT_YUV420;
    // The crop starts at 0 because the encoder is handed the picture already cut out of its
    // bitmap. FitConfig has checked the size against 65535 before it calls this.
    config.CropX = config.CropY = 0;
    config.Width = config.CropW = input.geometry.width;
    config.Height = config.CropH = input.geometry.height;
    auto ratios =
        CPictureRatios::WithDar(config.Width, config.Height,
                                {input.format.dwPictAspectRatioX, input.format.dwPictAspectRatioY});
    // Without an aspect the terms stay 0, which the SDK reads as unknown.
    ratios.NormalizeRatios();
    config.AspectRatioW = ratios.parWidth;
    config.AspectRatioH = ratios.parHeight;
}

mfxFrameInfo FrameInfoOf(const IntelConfig& config)
{
    mfxFrameInfo info{};
    info.FourCC = config.FourCC;
    info.Width = config.Width;
    info.Height = config.Height;
    info.CropW = config.CropW;
    info.CropH = config.CropH;
    // The SDK counts frames here, also for interlaced video, so the record's field rate must not
    // be copied as it is.
    info.FrameRateExtN = PictureRateOf(config).rate;
    info.FrameRateExtD = PictureRateOf(config).scale;
    info.AspectRatioW = config.AspectRatioW;
    info.AspectRatioH = config.AspectRatioH;
    info.PicStruct = config.PicStruct;
    info.ChromaFormat = config.ChromaFormat;
    return info;
}

} // namespace

IntelConfig ParamSetToConfig(SettingsGroup group)
{
    const RateControl mode = RateControlOf(group.set, RateControl::Average);
    const ULONG peak = AvcPeakBitRateOf(group.set, mode);

    IntelConfig config{};
    config.GopPicSize = group.Unsigned("avc.max_gop_size", 300);
    config.GopRefDist = ReferenceDistanceOf(group);
    config.NumRefFrame = group.Unsigned("avc.max_reference_frames", 1);
    config.NumSlice = group.Int("avc.psp_compliant") != 0;
    // The profile counts bits per second and the record kilobits; the division drops the rest, so
    // 2,500,999 becomes 2500.
    config.TargetKbps = group.Unsigned("video.bitrate") / 1000;
    config.MaxKbps = peak / 1000;
    config.CAVLC = group.Int("avc.features.cabac") != 1;
    config.Transform8x8 = group.Int("avc.features.EightEightTransform") == 1;
    config.RateControlMethod = mode == RateControl::ConstantQuality ? MFX_RATECONTROL_CQP
                               : mode == RateControl::Constant      ? MFX_RATECONTROL_CBR
                                                                    : MFX_RATECONTROL_VBR;
    config.TargetUsage = TargetUsageOf(group.Int("avc.quality", 4));
    config.MBAFF = group.Int("avc.features.mbaff") == 1;
    return config;
}

bool FitConfig(const EncoderInput& input, IntelConfig& config)
{
    kLog.Progress("CIntelAVCEncoder::UpdateConfig");
    if (!input.Rate() || !input.geometry.HasWholeChroma() ||
        std::max(input.geometry.width, input.geometry.height) > kLargestField) {
        kLog.Error("CIntelAVCEncoder::UpdateConfig CVideoInfoHeader2 invalid");
        return false;
    }
    FitPicture(input, config);

    const bool fields = input.IsInterlaced() && config.MBAFF == 1;
    kLog.Progress("CIntelAVCEncoder::UpdateConfig pConfig->FrameInfo.PicStruct = MFX_PICSTRUCT_%s",
                  fields ? "UNKNOWN" : "PROGRESSIVE");
    // Until here MBAFF is only the profile's wish. From here on it also says that the rate counts
    // fields, so it has to be cleared for progressive input, or PictureRateOf would halve a rate
    // that was never doubled.
    config.MBAFF = fields;
    config.PicStruct = fields ? MFX_PICSTRUCT_UNKNOWN : MFX_PICSTRUCT_PROGRESSIVE;
    // Half the duration gives the field rate: 400,000 units become 200,000, hence 50/1. Rate() has
    // already refused durations below 1000, so the divisor cannot become 0.
    const FrameRate rate = IntelConvertFrameRate(input.format.AvgTimePerFrame / (fields ? 2 : 1));
    config.FrameRateExtN = rate.rate;
    config.FrameRateExtD = rate.scale;
    // H.264's Baseline profile has no B pictures, CABAC or interlaced coding, so one of these is
    // enough to need Main. A progressive input with GopRefDist 1 and CAVLC stays Baseline.
    config.CodecProfile = config.GopRefDist > 1 || !config.CAVLC || fields
                              ? MFX_PROFILE_AVC_MAIN
                              : MFX_PROFILE_AVC_BASELINE;
    // A frame longer than 10,000 seconds rounds to 0/1, which would later be a divisor of 0.
    return rate.rate != 0;
}

// Tries the forms from the simplest on: 333,333 gives 30/1, 333,667 gives 30000/1001, and 800,000,
// which is near neither, gives 125000/10000.
FrameRate IntelConvertFrameRate(REFERENCE_TIME duration)
{
    const auto nearest = [](double value) { return static_cast<DWORD>(value + 0.5); };
    const double perSecond = static_cast<double>(kUnitsPerSecond) / duration;
    if (const DWORD whole = nearest(perSecond); std::abs(whole - perSecond) < 0.0001)
        return {whole, 1};
    if (const DWORD ntsc = nearest(perSecond * 1.001) * 1000;
        std::abs(ntsc - perSecond * 1001) < 10)
        return {ntsc, 1001};
    return {nearest(perSecond * 10'000), 10'000};
}

FrameRate PictureRateOf(const IntelConfig& config)
{
    if (!config.MBAFF)
        return {config.FrameRateExtN, config.FrameRateExtD};
    // An odd numerator doubles the denominator instead, so nothing is rounded: 50/1 becomes 25/1,
    // but 25/1 becomes 25/2.
    return config.FrameRateExtN % 2 == 0
               ? FrameRate{config.FrameRateExtN / 2, config.FrameRateExtD}
               : FrameRate{config.FrameRateExtN, config.FrameRateExtD * 2};
}

mfxU16 SdkRate(std::uint32_t kilobits)
{
    // Without the limit a rate would wrap in 16 bits, and 70,000 would turn into 4464.
    return std::min<std::uint32_t>(kilobits, kLargestField);
}

VideoParameters::VideoParameters(const IntelConfig& config) : mfxVideoParam{}
{
    mfx = {};
    mfx.CodecId = MFX_CODEC_AVC;
    mfx.CodecProfile = config.CodecProfile;
    mfx.CodecLevel = config.CodecLevel;
    mfx.TargetUsage = config.TargetUsage;
    mfx.NumSlice = config.NumSlice;
    mfx.GopPicSize = config.GopPicSize;
    mfx.GopRefDist = config.GopRefDist;
    mfx.GopOptFlag = MFX_GOP_CLOSED;
    mfx.NumRefFrame = config.NumRefFrame;
    mfx.RateControlMethod = config.RateControlMethod;
    mfx.BufferSizeInKB = config.BufferSizeInKB;
    // In the SDK's structure the three quantizers share their storage with InitialDelayInKB,
    // TargetKbps and MaxKbps. Only one set may be written, or the second would overwrite the
    // first.
    if (config.RateControlMethod == MFX_RATECONTROL_CQP) {
        mfx.QPI = mfx.QPP = mfx.QPB = kConstantQuantizer;
    } else {
        mfx.TargetKbps = SdkRate(config.TargetKbps);
        mfx.MaxKbps = SdkRate(config.MaxKbps);
    }
    mfx.FrameInfo = FrameInfoOf(config);
    IOPattern = MFX_IOPATTERN_IN_SYSTEM_MEMORY;

    m_options.Header = {MFX_EXTBUFF_CODING_OPTION, sizeof m_options};
    m_options.CAVLC = config.CAVLC ? MFX_CODINGOPTION_ON : MFX_CODINGOPTION_OFF;
    m_options.IntraPredBlockSize =
        config.Transform8x8 ? MFX_BLOCKSIZE_MIN_8X8 : MFX_BLOCKSIZE_MIN_16X16;
    m_options.MVPrecision = MFX_MVPRECISION_QUARTERPEL;
    // ExtParam points at a member of this object, which in turn points at another. A copied block
    // would still refer to the old object, which is why copying is deleted.
    ExtParam = &m_extension;
    NumExtParam = 1;
}

void LogMfxParam(const mfxVideoParam& parameters)
{
    const mfxInfoMFX& codec = parameters.mfx;
    const mfxFrameInfo& frame = codec.FrameInfo;
    const std::pair<const char*, mfxU32> fields[] = {
        {"CodecId", codec.CodecId},
        {"EncodedOrder", codec.EncodedOrder},
        {"GopOptFlag", codec.GopOptFlag},
        {"IdrInterval", codec.IdrInterval},
        {"InitialDelayInKB", codec.InitialDelayInKB},
        {"NumSlice", codec.NumSlice},
        {"NumThread", codec.NumThread},
        {"TargetUsage", codec.TargetUsage},
        {"BufferSizeInKB", codec.BufferSizeInKB},
        {"CodecLevel", codec.CodecLevel},
        {"CodecProfile", codec.CodecProfile},
        {"GopPicSize", codec.GopPicSize},
        {"MaxKbps", codec.MaxKbps},
        {"NumRefFrame", codec.NumRefFrame},
        {"RateControlMethod", codec.RateControlMethod},
        {"TargetKbps", codec.TargetKbps},
        {"GopRefDist", codec.GopRefDist},
        {"AspectRatioH", frame.AspectRatioH},
        {"AspectRatioW", frame.AspectRatioW},
        {"ChromaFormat", frame.ChromaFormat},
        {"CropH", frame.CropH},
        {"CropW", frame.CropW},
        {"CropX", frame.CropX},
        {"CropY", frame.CropY},
        {"FourCC", frame.FourCC},
        {"FrameRateExtD", frame.FrameRateExtD},
        {"FrameRateExtN", frame.FrameRateExtN},
        {"Height", frame.Height},
        {"Width", frame.Width},
        {"PicStruct", frame.PicStruct},
        {"IOPattern", parameters.IOPattern},
    };
    // With a constant quantizer, InitialDelayInKB, TargetKbps and MaxKbps show 25, since they
    // share storage with the quantizers.
    kLog.Progress("LogMfxParam");
    for (const auto& [name, value] : fields)
        kLog.Progress(" %s: %d", name, value);
}

} // namespace zelto::intel
