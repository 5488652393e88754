/*
 * Builds the encoder's configuration record from a group of settings, and writes a record to the
 * log. Settings that are absent fall back to values given on the spot or taken from a table of
 * defaults, which can also be had whole. Picture size, frame rate and picture count stay zero here
 * and are filled in when the record is fitted to the input.
 */
#include "encoders/avc/configuration.h"

#include "core/trace.h"
#include "encoders/profile_keys.h"

namespace zelto::kit_avc_1_4 {
namespace {

// Members not named are zero, such as the bit rate and the 8x8 transform. A change here reaches
// ParamSetToConfiguration only where that names kDefaults: the quantizer is 27 here and 25 there,
// and kit300, kit304 and enhancedBiPrediction are zero there.
constexpr EAVC_Configuration kDefaults{
    .size = sizeof(EAVC_Configuration),
    .kitPredictionBit0 = 1,
    .intraPrediction = 1,
    .pFrames = 1,
    .bFrames = 1,
    .kitPredictionBits4To7 = 7,
    .cabac = 1,
    .deblocking = 1,
    .weightedPrediction = 1,
    .kitToolBits12To15 = 2,
    .quality = 4,
    .rateControl = EAVC_RATE_AVERAGE,
    .quantizer = 27,
    .maxQuantizer = 51,
    .minGopSize = 1,
    .maxGopSize = 300,
    .deblockingStrength = -2,
    .maxReferenceFrames = 1,
    .maxConsecutiveBFrames = 3,
    .kit300 = 15,
    .kit304 = 15,
    .kit324 = 1,
    .enhancedChromaPrediction = 1,
    .enhancedBiPrediction = 1,
};

EAVC_RateControl KitRateControl(RateControl mode)
{
    switch (mode) {
    case RateControl::Average:
        return EAVC_RATE_AVERAGE;
    case RateControl::Constant:
        return EAVC_RATE_CONSTANT;
    case RateControl::FirstPass:
        return EAVC_RATE_FIRST_PASS;
    case RateControl::SecondPass:
        return EAVC_RATE_SECOND_PASS;
    // Any mode not listed above ends up here, so a new RateControl value would be coded with a
    // constant quantizer until it gets a case of its own.
    default:
        return EAVC_RATE_CONSTANT_QUANTIZER;
    }
}

std::string ProfileName(EAVC_Profile profile)
{
    // The position in the list is the numeric value of the profile, so the order must follow the
    // kit's enumeration.
    constexpr const char* kNames[] = {"UNKNOWN", "BASELINE", "MAIN", "EXTENDED", "HIGH", "HIGH10"};
    // As an unsigned number a negative value becomes very large, so one comparison covers both
    // ends. 3 gives "EAVC_PROFILE_EXTENDED", while 6 and -1 are printed as plain numbers.
    const auto index = static_cast<std::uint32_t>(profile);
    return index < std::size(kNames) ? Format("EAVC_PROFILE_%s", kNames[index])
                                     : Format("%d", profile);
}

} // namespace

EAVC_Configuration DefaultConfiguration()
{
    return kDefaults;
}

EAVC_Configuration ParamSetToConfiguration(SettingsGroup group)
{
    const auto count = [&](const char* key, int fallback) {
        return static_cast<std::int32_t>(group.Unsigned(key, fallback));
    };
    // Settings hold numbers, and any value other than zero switches a feature on: 2 is stored in
    // the record as 1.
    const auto flag = [&](const char* key, bool fallback) { return group.Int(key, fallback) != 0; };

    // Taken once, since both the kit's rate control and the peak bit rate depend on it and must
    // agree.
    const RateControl mode = RateControlOf(group.set, RateControl::Average);
    // One setting drives both interlacing and mbaff. It is merely a wish: FitFieldsAndRate clears
    // both again if the input is progressive.
    const bool mbaff = flag("avc.features.mbaff", false);
    // Members left out are zero, among them level, openGop, paff and codedPictureBufferSize. The
    // initializers must stand in the order of the struct's declaration, or the code does not
    // compile.
    return {
        .size = sizeof(EAVC_Configuration),
        .kitPredictionBit0 = 1,
        .intraPrediction = 1,
        .pFrames = 1,
        .bFrames = flag("avc.features.bi_prediction", true),
        .kitPredictionBits4To7 = kDefaults.kitPredictionBits4To7,
        .cabac = flag("avc.features.cabac", true),
        .deblocking = flag("avc.features.deblocking", true),
        .weightedPrediction = flag("avc.features.weighted_prediction", true),
        .transform8x8 = flag("avc.features.EightEightTransform", false),
        .interlacing = mbaff,
        .mbaff = mbaff,
        .multiReferences = 1,
        .kitToolBits12To15 = kDefaults.kitToolBits12To15,
        .quality = group.Int("avc.quality", kDefaults.quality),
        .rateControl = KitRateControl(mode),
        .quantizer = 25,
        .bitRate = count("video.bitrate", 0),
        .minBitRate = count("video.bitrate.min", 0),
        .peakBitRate = static_cast<std::int32_t>(AvcPeakBitRateOf(group.set, mode)),
        .pspCompatible = flag("avc.psp_compliant", false),
        .threadCount = count("avc.system.number_threads", 0),
        .minGopSize = count("avc.min_gop_size", kDefaults.minGopSize),
        .maxGopSize = count("avc.max_gop_size", kDefaults.maxGopSize),
        .deblockingStrength = group.Int("avc.deblocking_strength", kDefaults.deblockingStrength),
        .isPictureLevel = flag("avc.psychovisual_flags.picture_level", false),
        .isMacroblockLevel = flag("avc.psychovisual_flags.macroblock_level", false),
        .maxReferenceFrames = count("avc.max_reference_frames", kDefaults.maxReferenceFrames),
        .maxConsecutiveBFrames =
            count("avc.max_consecutive_b_frames", kDefaults.maxConsecutiveBFrames),
        .kit324 = 1,
        .enhancedChromaPrediction = 1,
    };
}

// Init calls this with the record as the kit has completed it, so the log shows the values that
// the encoder is opened with, which may differ from the settings.
void DumpConfiguration(const EAVC_Configuration& record)
{
    // Every value becomes an int, enumerations included, so one format serves them all and the
    // rate control mode appears as its number.
    const std::pair<const char*, int> fields[] = {
        {"Enhanced Bi Prediction:", record.enhancedBiPrediction},
        {"Enhanced Chroma Prediction:", record.enhancedChromaPrediction},
        {"Quality:", record.quality},
        {"Level:", record.level},
        {"Multi References:", record.multiReferences},
        {"Max. B-Reference Frames:", record.maxBReferenceFrames},
        {"Max. Reference Frames:", record.maxReferenceFrames},
        {"Open GOP:", record.openGop},
        {"Max. GOP Size:", record.maxGopSize},
        {"Min. GOP Size:", record.minGopSize},
        {"Interlacing:", record.interlacing},
        {"Mbaff:", record.mbaff},
        {"Paff:", record.paff},
        {"Weighted Prediction:", record.weightedPrediction},
        {"P-Frames:", record.pFrames},
        {"B-Frames:", record.bFrames},
        {"Cabac:", record.cabac},
        {"Deblocking:", record.deblocking},
        {"Slice Independent Deblocking:", record.sliceIndependentDeblocking},
        {"Inter Prediction:", record.pFrames},
        {"Intra Prediction:", record.intraPrediction},
        {"8x8 Transform:", record.transform8x8},
        {"Rate Control Mode:", record.rateControl},
        {"Bit Rate:", record.bitRate},
        {"Coded Picture Buffer Size:", record.codedPictureBufferSize},
        {"Quantizer:", record.quantizer},
        {"Lossless(feature):", record.losslessFeature},
        {"Lossless(system):", record.losslessSystem},
        {"Num Pictures:", record.pictureCount},
        {"Time Resolution:", record.timeResolution},
        {"Time Increment:", record.timeIncrement},
        {"Height:", record.height},
        {"Width:", record.width},
        {"Bits Per Pixel:", record.lumaDepth},
        {"isAdvanced:", record.isAdvanced},
        {"isAntiFlicker:", record.isAntiFlicker},
        {"isSoftQuantization:", record.isSoftQuantization},
        {"isMacroblockLevel:", record.isMacroblockLevel},
        {"isPictureLevel:", record.isPictureLevel},
    };
    kAvcEncoderLog.Progress("EAVC_Configuration:");
    // Logged apart from the table, because the profile is shown by name and the table holds
    // numbers.
    kAvcEncoderLog.Progress("%-31s%s", "Profile:", ProfileName(record.profile));
    // Labels are padded to 31 columns so that the values line up: "Level:" is followed by 25
    // blanks. A longer label would push its value out of the column.
    for (const auto& [label, value] : fields)
        kAvcEncoderLog.Progress("%-31s%d", label, value);
}

} // namespace zelto::kit_avc_1_4
