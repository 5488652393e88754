// The constraint classes of H.264/AVC video: the codec's base, the quality grades and the devices.
#pragma once

#include "profiles/video_class.h"

#include <zelto/classes.h>

namespace zelto::profiles {

namespace avc {
constexpr IntKey kBiPrediction{"avc.features.bi_prediction"};
constexpr IntKey kCabac{"avc.features.cabac"};
constexpr IntKey kDeblocking{"avc.features.deblocking"};
constexpr IntKey kWeightedPrediction{"avc.features.weighted_prediction"};
constexpr IntKey kTransform8x8{"avc.features.EightEightTransform"};
constexpr IntKey kDeblockingStrength{"avc.deblocking_strength"};
constexpr IntKey kPspCompliant{"avc.psp_compliant"};
constexpr IntKey kPictureTuning{"avc.psychovisual_flags.picture_level"};
constexpr IntKey kMacroblockTuning{"avc.psychovisual_flags.macroblock_level"};
constexpr UI4Key kMinGop{"avc.min_gop_size"};

// Settings of the encoder, and in the constraints their upper limits.
constexpr UI4Key kMaxGop{"avc.max_gop_size"};
// A limit and a start under the same key are set apart, and lowering one doesn't lower the other.
// A row whose new limit is below the inherited start must name the key in both .constraints and
// .encoder, as kAvcMobile does with kMaxGop.
constexpr UI4Key kReferenceFrames{"avc.max_reference_frames"};
constexpr UI4Key kBFrames{"avc.max_consecutive_b_frames"};

// Constraints: what a user may switch, and how far.
constexpr IntKey kBiPredictionAdjustable{"avc.features.bi_prediction.adjustable"};
// Whether a tool may be switched says nothing about whether it is on. The base has kCabac(1) with
// kCabacAdjustable(0): on, and not for the user to change.
constexpr IntKey kCabacAdjustable{"avc.features.cabac.adjustable"};
constexpr IntKey kDeblockingAdjustable{"avc.features.deblocking.adjustable"};
constexpr IntKey kWeightedPredictionAdjustable{"avc.features.weighted_prediction.adjustable"};
constexpr IntKey kTransform8x8Adjustable{"avc.features.EightEightTransform.adjustable"};
constexpr IntKey kMinDeblockingStrength{"avc.deblocking_strength.min"};
constexpr IntKey kMaxDeblockingStrength{"avc.deblocking_strength.max"};
} // namespace avc

inline constexpr VideoCodec kAvc{"avc",
                                 "avcenc",
                                 CLSID_ZDAVCEncoder,
                                 {0xA0000011, 0xA0000014, 0xA0000015, 0xA0000016, 0xA0000012}};

// The starting point for the tools: a class gives some back by naming them in a row of its own,
// and those it doesn't name stay locked. kAvcBaselineTools names deblocking alone.
inline constexpr VideoRow kAvcNothingAdjustable{
    .constraints = {avc::kBiPredictionAdjustable(0), avc::kCabacAdjustable(0),
                    avc::kDeblockingAdjustable(0), avc::kWeightedPredictionAdjustable(0),
                    avc::kTransform8x8Adjustable(0)},
};
// Leaves out the 8x8 transform, which H.264 has in its High profiles and not in Main. That flag
// thus stays at the 0 of kAvcNothingAdjustable.
inline constexpr VideoRow kAvcMainToolsAdjustable{
    .constraints = {avc::kBiPredictionAdjustable(1), avc::kCabacAdjustable(1),
                    avc::kDeblockingAdjustable(1), avc::kWeightedPredictionAdjustable(1)},
};
inline constexpr VideoRow kAvcHighToolsAdjustable{
    .constraints = {avc::kBiPredictionAdjustable(1), avc::kCabacAdjustable(1),
                    avc::kDeblockingAdjustable(1), avc::kWeightedPredictionAdjustable(1),
                    avc::kTransform8x8Adjustable(1)},
};
// H.264 Baseline has no B slices, CABAC or weighted prediction, and kAvcBase turns all three tools
// on, so they are turned off here. Their adjustable flags stay 0, which keeps a user from turning
// them on again. Deblocking is part of Baseline and may be switched.
inline constexpr VideoRow kAvcBaselineTools{
    .constraints = {avc::kDeblockingAdjustable(1), avc::kReferenceFrames(1)},
    .encoder = {avc::kBiPrediction(0), avc::kCabac(0), avc::kWeightedPrediction(0)},
};

// Holds the values that the grades and devices fall back on, so a change here reaches each class
// below that doesn't name the entry itself. The picture limits are wide, 16 to 8192 either way,
// and derived rows narrow them. Bi-prediction is on but kBFrames is 0, so a stream starts without
// B-frames until a row raises the count. The deblocking strength of -2 lies within the limits of
// -6 and 6.
inline constexpr VideoRow kAvcBase{
    .limits = {.width = {16, 8192},
               .height = {16, 8192},
               .alignment = {16, 4},
               .squarePixelsOnly = false,
               .interlace = false,
               .minFrameRate = 1,
               .maxFrameRate = 60,
               .bitrate = {128, 20'000'000},
               .peakBitrate = 50'000'000,
               .bitsPerPixel = 0.18},
    .constraints = {avc::kMinDeblockingStrength(-6), avc::kMaxDeblockingStrength(6),
                    avc::kMaxGop(300)},
    .encoder =
        {
            Int("avc.quality", 4),
            UI4("video.bitrate.peak", 0),
            avc::kMinGop(1),
            avc::kMaxGop(300),
            avc::kReferenceFrames(1),
            avc::kBFrames(0),
            avc::kBiPrediction(1),
            avc::kCabac(1),
            avc::kDeblocking(1),
            avc::kDeblockingStrength(-2),
            avc::kWeightedPrediction(1),
            avc::kTransform8x8(0),
            Int("avc.features.lossless", 0),
            Int("avc.features.custom_matrix", 0),
            Int("avc.features.mbaff", 0),
            avc::kPspCompliant(0),
            avc::kPictureTuning(1),
            avc::kMacroblockTuning(1),
            UI4("avc.system.number_threads", 0),
            Text(kTwoPassFileKey, "avc"),
        },
};
struct CAVCBase : VideoClass<VideoCodecClass<kAvc>, kAvcNothingAdjustable, kAvcBase> {};

// Quality grades

inline constexpr VideoRow kAvcMobile{
    .limits = {.width = {16, 176},
               .height = {16, 144},
               .squarePixelsOnly = true,
               .maxFrameRate = 15,
               .bitrate = {12'000, 192'000},
               .peakBitrate = 256'000,
               .bitsPerPixel = 0.15,
               .maxSubpictures = 0,
               .chapters = false},
    .constraints = {avc::kMaxGop(150)},
    .picture = {.size = {128, 96}, .pixelAspect = kSquarePixel, .frameRate = 15, .bitrate = 56'000},
    .encoder = {avc::kMaxGop(150)},
};
// The maximum GOP of 150 at 15 frames per second spans 10 seconds, as the base's 300 does at 30. A
// stream starts at 128 by 96, below the limit of 176 by 144.
struct CAVCMobile : VideoClass<CAVCBase, kAvcBaselineTools, kAvcMobile> {};

// Starts with kPalPixel, which the base allows by squarePixelsOnly = false; kAvcMobile, in
// contrast, permits square pixels only. The GOP limit isn't named and so stays at 300.
inline constexpr VideoRow kAvcPortable{
    .limits = {.width = {16, 352},
               .height = {16, 288},
               .maxFrameRate = 30,
               .bitrate = {12'000, 500'000},
               .peakBitrate = 1'500'000,
               .bitsPerPixel = 0.13,
               .maxSubpictures = 0,
               .chapters = false},
    .picture = {.size = {352, 288}, .pixelAspect = kPalPixel, .frameRate = 30, .bitrate = 320'000},
};
struct CAVCPortable : VideoClass<CAVCBase, kAvcBaselineTools, kAvcPortable> {};

inline constexpr VideoRow kAvcStandard{
    .limits = {.width = {16, 720},
               .height = {16, 576},
               .maxFrameRate = 30,
               .bitrate = {64'000, 2'000'000},
               .peakBitrate = 6'000'000,
               .bitsPerPixel = 0.12,
               .maxSubpictures = 8,
               .chapters = true},
    .constraints = {avc::kReferenceFrames(2), avc::kBFrames(3)},
    .picture = {.size = {720, 576},
                .pixelAspect = kSquarePixel,
                .frameRate = 30,
                .bitrate = 780'000},
    .encoder = {avc::kReferenceFrames(2), avc::kBFrames(3)},
};
struct CAVCStandard : VideoClass<CAVCBase, kAvcMainToolsAdjustable, kAvcStandard> {};

inline constexpr VideoRow kAvcCinema{
    .limits = {.width = {176, 1280},
               .height = {144, 720},
               .interlace = true,
               .bitrate = {256'000, 8'000'000},
               .peakBitrate = 24'000'000,
               .bitsPerPixel = 0.11,
               .maxSubpictures = 8,
               .chapters = true},
    .constraints = {avc::kReferenceFrames(3), avc::kBFrames(3)},
    .picture = {.size = {1280, 720},
                .pixelAspect = kSquarePixel,
                .frameRate = 60,
                .bitrate = 2'000'000},
    .encoder = {avc::kBFrames(3)},
};
struct CAVCCinema : VideoClass<CAVCBase, kAvcHighToolsAdjustable, kAvcCinema> {};

inline constexpr VideoRow kAvcHdtv{
    .limits = {.width = {176, 1920},
               .height = {144, 1080},
               .interlace = true,
               .bitrate = {256'000, 12'000'000},
               .peakBitrate = 16'000'000,
               .bitsPerPixel = 0.11,
               .maxSubpictures = 8,
               .chapters = true},
    .constraints = {avc::kReferenceFrames(4), avc::kBFrames(3)},
    .picture = {.size = {1920, 1080},
                .pixelAspect = kSquarePixel,
                .frameRate = 60,
                .bitrate = 4'000'000},
    .encoder = {avc::kBFrames(3)},
};
struct CAVCHDTV : VideoClass<CAVCBase, kAvcHighToolsAdjustable, kAvcHdtv> {};

// The row names neither .peakBitrate nor .interlace, so the base's 50'000'000 and false hold. The
// other grades set a peak of their own.
inline constexpr VideoRow kAvcMaximumDefinition{
    .limits = {.width = {16, 2048},
               .height = {16, 1536},
               .bitrate = {0, 20'000'000},
               .bitsPerPixel = 0.12,
               .maxSubpictures = 8,
               .chapters = true},
    .constraints = {avc::kReferenceFrames(4), avc::kBFrames(3)},
    .picture = {.size = {2048, 1536},
                .pixelAspect = kSquarePixel,
                .frameRate = 60,
                .bitrate = 4'000'000},
    .encoder = {avc::kBFrames(3)},
};
struct CAVCMaximumDefinition
    : VideoClass<CAVCBase, kAvcHighToolsAdjustable, kAvcMaximumDefinition> {};

// CAVCSonyPS3 is built on this grade, so a change here reaches it too. The height of 1080 fits the
// base's alignment of 16 by 4: it is 270 times 4, but no multiple of 16.
inline constexpr VideoRow kAvcNewStandard{
    .limits = {.width = {176, 1920},
               .height = {144, 1080},
               .interlace = true,
               .maxFrameRate = 30,
               .bitrate = {12'000, 20'000'000},
               .peakBitrate = 40'000'000,
               .bitsPerPixel = 0.12,
               .maxSubpictures = 8,
               .chapters = true},
    .constraints = {avc::kReferenceFrames(3), avc::kBFrames(3)},
    .picture = {.size = {1920, 1080},
                .pixelAspect = kSquarePixel,
                .frameRate = 30,
                .bitrate = 4'000'000},
    .encoder = {avc::kBFrames(3)},
};
struct CAVCNewStandard : VideoClass<CAVCBase, kAvcHighToolsAdjustable, kAvcNewStandard> {};

// Apple devices

inline constexpr VideoRow kAvcIPod{
    .limits = {.width = {16, 320},
               .height = {16, 240},
               .squarePixelsOnly = true,
               .maxFrameRate = 30,
               .bitrate = {16'000, 700'000},
               .peakBitrate = 768'000,
               .bitsPerPixel = 0.13,
               .maxSubpictures = 0,
               .chapters = false},
    .picture = {.size = {320, 240},
                .pixelAspect = kSquarePixel,
                .frameRate = 30,
                .bitrate = 480'000},
    .muxer = {kIPodAtom(1)},
};
// The root of the other iPod classes, which inherit square pixels, 30 frames per second, no
// subpictures or chapters, and the muxer's kIPodAtom(1). Their rows name little more than what
// differs.
struct CAVCAppleIPOD : VideoClass<CAVCBase, kAvcBaselineTools, kAvcIPod> {};

inline constexpr VideoRow kAvcIPod15{
    .limits = {.width = {16, 640},
               .height = {16, 480},
               .bitrate = {16'000, 1'250'000},
               .peakBitrate = 1'500'000},
    .picture = {.size = {640, 480}, .bitrate = 1'000'000},
};
struct CAVCAppleIPOD15 : VideoClass<CAVCAppleIPOD, kAvcIPod15> {};

inline constexpr VideoRow kAvcIPod25{
    .limits = {.width = {16, 640},
               .height = {16, 480},
               .bitrate = {16'000, 1'850'000},
               .peakBitrate = 2'000'000},
    .picture = {.size = {640, 480}, .bitrate = 1'000'000},
};
struct CAVCAppleIPOD25 : VideoClass<CAVCAppleIPOD, kAvcIPod25> {};

// Turns on again what kAvcBaselineTools switched off, since the class descends from CAVCAppleIPOD
// and not from the base. A stream starts with 1 B-frame of at most 3, while the limit of 1
// reference frame is inherited unchanged.
inline constexpr VideoRow kAvcIPod40{
    .limits = {.width = {16, 1280},
               .height = {16, 720},
               .bitrate = {16'000, 8'000'000},
               .peakBitrate = 10'000'000},
    .constraints = {avc::kBFrames(3)},
    .picture = {.size = {1280, 720}, .bitrate = 1'000'000},
    .encoder = {avc::kBiPrediction(1), avc::kBFrames(1), avc::kCabac(1),
                avc::kWeightedPrediction(1)},
};
struct CAVCAppleIPod40 : VideoClass<CAVCAppleIPOD, kAvcMainToolsAdjustable, kAvcIPod40> {};

// Sony devices

inline constexpr VideoRow kAvcPs3{
    .limits = {.minFrameRate = kNtscFilmRate, .bitrate = {256'000, 20'000'000}},
};
// Inherits all of CAVCNewStandard but the lower ends: frame rates below kNtscFilmRate and bit
// rates below 256'000 are excluded, where the parent goes down to 1 and 12'000.
struct CAVCSonyPS3 : VideoClass<CAVCNewStandard, kAvcPs3> {};

// Aligns the picture to whole macroblocks in both directions, unlike the base's 16 by 4: a height
// of 272 is 17 times 16. The GOP limit of 149 is also the start, with a minimum of 100. B-frames
// are limited to 1 but start at the base's 0, and the picture size is left to the derived rows.
inline constexpr VideoRow kAvcEveryPsp{
    .limits = {.alignment = {16, 16},
               .squarePixelsOnly = true,
               .bitsPerPixel = 0.2,
               .maxSubpictures = 0,
               .chapters = false},
    .constraints = {avc::kMaxGop(149), avc::kReferenceFrames(1), avc::kBFrames(1)},
    .picture = {.pixelAspect = kSquarePixel, .frameRate = kNtscRate},
    .encoder = {avc::kMinGop(100), avc::kMaxGop(149), avc::kPspCompliant(1)},
};
using AvcPspBase = VideoClass<CAVCBase, kAvcMainToolsAdjustable, kAvcEveryPsp>;

// The macroblock limit binds before the size limits do. 320 by 240 is 20 times 15, exactly 300
// macroblocks; 480 by 272 would be 30 times 17, or 510, so at full width the height can't pass
// 160. Equal minimum and maximum pin the frame rate to kNtscRate.
inline constexpr VideoRow kAvcPsp{
    .limits = {.width = {160, 480},
               .height = {112, 272},
               .maxMacroblocks = 300,
               .minFrameRate = kNtscRate,
               .maxFrameRate = kNtscRate,
               .bitrate = {96'000, 720'000},
               .peakBitrate = 768'000},
    .picture = {.size = {320, 240}, .bitrate = 520'000},
    .encoder = {avc::kBFrames(1)},
};
struct CAVCSonyPSP : VideoClass<AvcPspBase, kAvcPsp> {};

/// What the profiles that are named for their picture size share.
inline constexpr VideoRow kAvcSizedPsp{
    .limits = {.minFrameRate = 15, .maxFrameRate = 30},
    .picture = {.keepSize = true},
    .encoder = {avc::kBiPrediction(0), avc::kCabac(0), avc::kDeblocking(0),
                avc::kWeightedPrediction(0)},
};

// Starts at 480 by 272, whose 510 macroblocks would break the limit of 300 in kAvcPsp. The class
// therefore has to derive from AvcPspBase and not from CAVCSonyPSP.
inline constexpr VideoRow kAvcPsp1000{
    .limits = {.width = {160, 480},
               .height = {112, 272},
               .bitrate = {96'000, 1'800'000},
               .peakBitrate = 2'000'000},
    .picture = {.size = {480, 272}, .bitrate = 900'000},
};
// The tools that kAvcSizedPsp turns off can still be switched on by a user, because the
// kAvcMainToolsAdjustable of AvcPspBase holds.
struct CAVCSonyPSP1000 : VideoClass<AvcPspBase, kAvcSizedPsp, kAvcPsp1000> {};

inline constexpr VideoRow kAvcPsp2000{
    .limits = {.width = {160, 720},
               .height = {112, 480},
               .bitrate = {1'000'000, 9'800'000},
               .peakBitrate = 10'000'000},
    .picture = {.size = {720, 480}, .bitrate = 2'000'000},
};
struct CAVCSonyPSP2000 : VideoClass<AvcPspBase, kAvcSizedPsp, kAvcPsp2000> {};

inline constexpr VideoRow kAvcPsp3000{
    .limits = {.width = {160, 640},
               .height = {112, 480},
               .bitrate = {1'000'000, 9'800'000},
               .peakBitrate = 10'000'000},
    .picture = {.size = {640, 480}, .bitrate = 2'000'000},
};
struct CAVCSonyPSP3000 : VideoClass<AvcPspBase, kAvcSizedPsp, kAvcPsp3000> {};

} // namespace zelto::profiles
