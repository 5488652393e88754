// The constraint classes of MPEG-4 Part 2 video: the codec's base, the quality grades and the
// devices.
#pragma once

#include "profiles/video_class.h"

#include <zelto/classes.h>

namespace zelto::profiles {

namespace mpeg4 {
// Settings of the encoder. In the constraints they say what a user may switch on, and how far.
constexpr IntKey kFourVectors{"mpeg4.features.4mv"};
constexpr IntKey kUnrestrictedVectors{"mpeg4.features.unrestricted_motion_vectors"};
constexpr IntKey kBiPrediction{"mpeg4.features.bi_prediction"};
constexpr IntKey kQuarterPixel{"mpeg4.features.quarter_pixel"};
constexpr IntKey kGlobalMotion{"mpeg4.features.global_motion_compensation"};
constexpr IntKey kMpegQuantization{"mpeg4.mpeg_quantization"};
// Serves twice: among the constraints it is the largest GOP a user may choose, in the encoder the
// one a stream starts with.
constexpr UI4Key kMaxGop{"mpeg4.max_gop_size"};
constexpr UI4Key kBFrames{"mpeg4.max_consecutive_b_frames"};

constexpr IntKey kQuality{"mpeg4.quality"};
constexpr IntKey kShortHeader{"mpeg4.shortheader"};
constexpr IntKey kPictureTuning{"mpeg4.psychovisual_flags.picture"};
constexpr IntKey kMacroblockTuning{"mpeg4.psychovisual_flags.macroblock"};
constexpr UI4Key kMinGop{"mpeg4.min_gop_size"};

/// A flag, though not of the type of the other flags.
constexpr UI4Key kThreadsAdjustable{"mpeg4.system.number_threads.adjustable"};
constexpr IntKey kStreamingExtension{"mpeg4mux.streaming_extention"};
} // namespace mpeg4

// The last list names the encoder's property pages by the first group of their CLSIDs, and
// ZeltoGuid fills in the rest. WritePropertyPages numbers them from 0 in this order and writes a
// count of 5.
inline constexpr VideoCodec kMpeg4{"mpeg4",
                                   "mpeg4enc",
                                   CLSID_ZDMPEG4Encoder,
                                   {0xA000000A, 0xA000000C, 0xA000000D, 0xA000001E, 0xA000001F}};

/// What the MPEG-4 encoder starts with, for H.263 too.
inline constexpr VideoRow kMpeg4Encoder{
    .constraints = {mpeg4::kMaxGop(300), mpeg4::kBFrames(0), mpeg4::kBiPrediction(0)},
    .encoder =
        {
            mpeg4::kMinGop(1),
            mpeg4::kMaxGop(300),
            mpeg4::kBFrames(0),
            mpeg4::kBiPrediction(0),
            UI4("mpeg4.system.number_threads", 0),
            Int("mpeg4.sliceless", 1),
            Int("mpeg4.vbv_informations", 1),
        },
};

// The two false limits still reach the parameter set as 0, because an optional that holds false
// counts as given. Subpictures and chapters are left out here and write nothing. Tools that stand
// at 0 in the constraints, such as quarter-pixel, stay closed until a later row writes 1.
inline constexpr VideoRow kMpeg4Base{
    .limits = {.width = {16, 8192},
               .height = {16, 8192},
               .alignment = {16, 4},
               .squarePixelsOnly = false,
               .interlace = false,
               .minFrameRate = 1,
               .maxFrameRate = 60,
               .bitrate = {64'000, 10'000'000},
               .peakBitrate = 20'000'000,
               .bitsPerPixel = 0.18},
    .constraints = {mpeg4::kFourVectors(1), mpeg4::kUnrestrictedVectors(1), mpeg4::kQuarterPixel(0),
                    mpeg4::kGlobalMotion(0), mpeg4::kMpegQuantization(0),
                    mpeg4::kThreadsAdjustable(0)},
    .encoder =
        {
            mpeg4::kQuality(4),
            UI4("video.bitrate.peak", 0),
            mpeg4::kShortHeader(0),
            mpeg4::kFourVectors(1),
            mpeg4::kUnrestrictedVectors(1),
            mpeg4::kQuarterPixel(0),
            mpeg4::kGlobalMotion(0),
            mpeg4::kPictureTuning(1),
            mpeg4::kMacroblockTuning(1),
            Text(kTwoPassFileKey, "mp4"),
        },
};
// The classes below build on this one, which also supplies kVideoCodec, the codec whose objects
// their rows are written to. The two rows here share no key, so their order doesn't matter; the
// order of rows that a derived class adds does.
struct CMPEG4Base : VideoClass<VideoCodecClass<kMpeg4>, kMpeg4Encoder, kMpeg4Base> {};

/// What the Simple Profile classes, all for small players, share.
inline constexpr VideoRow kMpeg4Simple{
    .limits = {.squarePixelsOnly = true, .maxSubpictures = 0, .chapters = false},
    .encoder = {mpeg4::kMinGop(5)},
};

// B-frames need both objects changed: the constraints raise the limit from 0 to 1, and the encoder
// starts with 1. Changing the encoder alone would start it outside its own constraints.
inline constexpr VideoRow kMpeg4AdvancedSimple{
    .limits = {.maxSubpictures = 8, .chapters = true},
    .constraints = {mpeg4::kBiPrediction(1), mpeg4::kBFrames(1)},
    .encoder = {mpeg4::kMinGop(5), mpeg4::kBiPrediction(1), mpeg4::kBFrames(1)},
};

// Widens the limits and constraints alone, so the encoder's start stays as it was: three B-frames
// are allowed but one is used, and quarter-pixel is on offer but off. It has to follow
// kMpeg4AdvancedSimple, whose limit of one B-frame would otherwise be written over its three.
inline constexpr VideoRow kMpeg4AdvancedToolsAdjustable{
    .limits = {.interlace = true},
    .constraints = {mpeg4::kBFrames(3), mpeg4::kQuarterPixel(1), mpeg4::kGlobalMotion(1),
                    mpeg4::kMpegQuantization(1), mpeg4::kThreadsAdjustable(1)},
};
using Mpeg4HighDefinitionBase =
    VideoClass<CMPEG4Base, kMpeg4AdvancedSimple, kMpeg4AdvancedToolsAdjustable>;

// Quality grades

inline constexpr VideoRow kMpeg4Mobile{
    .limits = {.width = {16, 176},
               .height = {16, 144},
               .alignment = {16, 8},
               .maxFrameRate = 15,
               .bitrate = {12'000, 300'000},
               .peakBitrate = 400'000,
               .bitsPerPixel = 0.2},
    .picture = {.size = {128, 96}, .pixelAspect = kSquarePixel, .frameRate = 15, .bitrate = 56'000},
};
// Rows are written from left to right, so the grade's own row comes last and wins. The base's
// alignment of 16 by 4 thus becomes 16 by 8, while the minimum frame rate of 1, which no later row
// gives, stays.
struct CMPEG4Mobile : VideoClass<CMPEG4Base, kMpeg4Simple, kMpeg4Mobile> {};

/// Starts with pixels that aren't square, though it allows no others.
inline constexpr VideoRow kMpeg4Portable{
    .limits = {.width = {16, 352},
               .height = {16, 288},
               .maxFrameRate = 30,
               .bitrate = {12'000, 1'500'000},
               .peakBitrate = 2'000'000,
               .bitsPerPixel = 0.2},
    .picture = {.size = {352, 288}, .pixelAspect = kPalPixel, .frameRate = 30, .bitrate = 512'000},
};
struct CMPEG4Portable : VideoClass<CMPEG4Base, kMpeg4Simple, kMpeg4Portable> {};

// Gives neither bitsPerPixel nor squarePixelsOnly, so the base's 0.18 and false stay. That false
// is what admits the 12:11 pixels the stream starts with.
inline constexpr VideoRow kMpeg4Standard{
    .limits = {.width = {176, 720},
               .height = {144, 576},
               .maxFrameRate = 30,
               .bitrate = {64'000, 3'000'000},
               .peakBitrate = 4'000'000},
    .picture = {.size = {720, 576}, .pixelAspect = kPalPixel, .frameRate = 25, .bitrate = 780'000},
};
struct CMPEG4Standard : VideoClass<CMPEG4Base, kMpeg4AdvancedSimple, kMpeg4Standard> {};

inline constexpr VideoRow kMpeg4NewStandard{.muxer = {mpeg4::kStreamingExtension(1)}};
// Derives from the finished class instead of repeating its rows, so a change to kMpeg4Standard
// reaches both classes.
struct CMPEG4NewStandard : VideoClass<CMPEG4Standard, kMpeg4NewStandard> {};

// Takes back the global motion that kMpeg4AdvancedToolsAdjustable put on offer, which works only
// because this row is written after that one. The encoder's own setting is 0 already.
inline constexpr VideoRow kMpeg4Cinema{
    .limits = {.width = {176, 1280},
               .height = {144, 720},
               .maxFrameRate = 30,
               .bitrate = {256'000, 10'000'000},
               .peakBitrate = 15'000'000},
    .constraints = {mpeg4::kGlobalMotion(0)},
    .picture = {.size = {1280, 720},
                .pixelAspect = kSquarePixel,
                .frameRate = 30,
                .bitrate = 9'800'000},
};
struct CMPEG4Cinema : VideoClass<Mpeg4HighDefinitionBase, kMpeg4Cinema> {};

/// Starts with 1088 lines, whole macroblocks, though its limit is 1080.
inline constexpr VideoRow kMpeg4Hdtv{
    .limits = {.width = {176, 1920},
               .height = {144, 1080},
               .maxFrameRate = 30,
               .bitrate = {512'000, 20'000'000},
               .peakBitrate = 30'000'000},
    .picture = {.size = {1920, 1088},
                .pixelAspect = kSquarePixel,
                .frameRate = 30,
                .bitrate = 8'000'000},
};
struct CMPEG4HDTV : VideoClass<Mpeg4HighDefinitionBase, kMpeg4Hdtv> {};

// Gives no size limits, so the base's 8192 by 8192 holds, as do its 60 frames a second. The lower
// bit rate repeats the base's 64'000 because WriteRange writes both ends together: giving the
// upper one alone would write a minimum of 0.
inline constexpr VideoRow kMpeg4MaximumDefinition{
    .limits = {.bitrate = {64'000, 20'000'000}, .peakBitrate = 30'000'000},
    .picture = {.size = {1920, 1080},
                .pixelAspect = kSquarePixel,
                .frameRate = 60,
                .bitrate = 10'000'000},
    .encoder = {mpeg4::kMinGop(1)},
};
struct CMPEG4MaximumDefinition : VideoClass<Mpeg4HighDefinitionBase, kMpeg4MaximumDefinition> {};

// Devices

inline constexpr VideoRow kMpeg43gpp{
    .limits = {.width = {16, 1920},
               .height = {16, 1080},
               .maxFrameRate = 30,
               .bitrate = {12'000, 18'000'000},
               .peakBitrate = 20'000'000},
    .picture = {.size = {176, 144},
                .pixelAspect = kSquarePixel,
                .frameRate = 15,
                .bitrate = 64'000},
    .encoder = {mpeg4::kFourVectors(0), mpeg4::kUnrestrictedVectors(0)},
};
// The encoder starts without four vectors and unrestricted vectors, but the base's constraints
// still hold 1 for both, so a user may switch them on.
struct CMPEG43GPP : VideoClass<CMPEG4Base, kMpeg4Simple, kMpeg43gpp> {};

/// The encoder keeps four vectors, though the constraints don't offer them.
inline constexpr VideoRow kMpeg4IPod{
    .limits = {.width = {16, 640},
               .height = {16, 480},
               .maxFrameRate = 30,
               .bitrate = {12'000, 2'250'000},
               .peakBitrate = 2'500'000,
               .bitsPerPixel = 0.2},
    .constraints = {mpeg4::kFourVectors(0)},
    .picture = {.size = {640, 480},
                .pixelAspect = kSquarePixel,
                .frameRate = 30,
                .bitrate = 1'800'000},
    .muxer = {kIPodAtom(1)},
};
struct CMPEG4AppleIPOD : VideoClass<CMPEG4Base, kMpeg4Simple, kMpeg4IPod> {};

// Gives no maximum frame rate, unlike the other device rows, so the base's 60 holds although the
// stream starts at 30.
inline constexpr VideoRow kMpeg4Hmp{
    .limits = {.width = {16, 352},
               .height = {16, 288},
               .bitrate = {400'000, 1'500'000},
               .peakBitrate = 2'000'000},
    .picture = {.size = {352, 288},
                .pixelAspect = kSquarePixel,
                .frameRate = 30,
                .bitrate = 1'000'000},
};
struct CMPEG4SonyHMP : VideoClass<CMPEG4Base, kMpeg4Simple, kMpeg4Hmp> {};

// Equal minimum and maximum pin the frame rate to 30000/1001. The macroblock limit bounds the area
// as well as the sides: 320 by 240 is 20 * 15 = 300, exactly the limit, whereas 480 by 272 would
// be 30 * 17 = 510. The GOP key is set in both places because the inherited 300 would otherwise
// remain in the one left out.
inline constexpr VideoRow kMpeg4Psp{
    .limits = {.width = {80, 480},
               .height = {80, 272},
               .alignment = {16, 16},
               .maxMacroblocks = 300,
               .minFrameRate = kNtscRate,
               .maxFrameRate = kNtscRate,
               .bitrate = {96'000, 720'000},
               .peakBitrate = 768'000,
               .bitsPerPixel = 0.2},
    .constraints = {mpeg4::kMaxGop(150)},
    .picture = {.size = {320, 240},
                .pixelAspect = kSquarePixel,
                .frameRate = kNtscRate,
                .bitrate = 640'000},
    .encoder = {mpeg4::kMaxGop(100), Int("mpeg4.psp_compliant", 1)},
};
struct CMPEG4SonyPSP : VideoClass<CMPEG4Base, kMpeg4Simple, kMpeg4Psp> {};

} // namespace zelto::profiles
