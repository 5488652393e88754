// The constraint classes of H.263 video, which the MPEG-4 encoder makes in its short-header mode.
#pragma once

#include "profiles/mpeg4.h"

namespace zelto::profiles {

// Takes over the settings object and encoder of kMpeg4, so H.263 settings land in the object that
// MPEG-4 uses. Filter keys still differ, as they end in "h263".
inline constexpr VideoCodec kH263{"h263",
                                  kMpeg4.object,
                                  kMpeg4.encoder,
                                  {0xA000000A, 0xA000000C, 0xA000000D, 0xA000001E, 0xA000000B}};

constexpr UI4Key kPictureSizeCount{"video.size.enum.count"};

/// The source formats of ITU-T H.263: sub-QCIF, QCIF, CIF and 4CIF.
inline constexpr VideoRow kH263PictureSizes{
    .constraints = {kPictureSizeCount(4), UI4("video.size.width.enum.0", 128),
                    UI4("video.size.height.enum.0", 96), UI4("video.size.width.enum.1", 176),
                    UI4("video.size.height.enum.1", 144), UI4("video.size.width.enum.2", 352),
                    UI4("video.size.height.enum.2", 288), UI4("video.size.width.enum.3", 704),
                    UI4("video.size.height.enum.3", 576)},
};

// The starting picture is the largest listed size, and all four sizes fit the alignment of 16: 128
// / 16 = 8 and 96 / 16 = 6. The four-vector setting stands both among the constraints and among
// the encoder's settings, so a change belongs in both places.
inline constexpr VideoRow kH263Base{
    .limits = {.width = {128, 704},
               .height = {96, 576},
               .alignment = {16, 16},
               .squarePixelsOnly = true,
               .minFrameRate = 15,
               .maxFrameRate = 30,
               .bitrate = {12'000, 1'500'000},
               .peakBitrate = 2'000'000,
               .bitsPerPixel = 0.18,
               .maxSubpictures = 0,
               .chapters = false},
    .constraints = {mpeg4::kFourVectors(0)},
    .picture = {.size = {704, 576},
                .pixelAspect = kSquarePixel,
                .frameRate = 20,
                .bitrate = 700'000},
    .encoder = {mpeg4::kShortHeader(1), mpeg4::kFourVectors(0), mpeg4::kUnrestrictedVectors(0),
                mpeg4::kPictureTuning(0), mpeg4::kMacroblockTuning(0),
                Text(kTwoPassFileKey, "263")},
};
struct CH263Base : VideoClass<VideoCodecClass<kH263>, kMpeg4Encoder, kH263PictureSizes, kH263Base> {
};

// Adds nothing: any change to CH263Base changes this profile as well.
struct CH263Generic : CH263Base {};

// Names only what differs from kH263Base. The size range, for example, still comes from there, and
// the starting 128 by 96 is its minimum.
inline constexpr VideoRow kH2633gpp{
    .limits = {.maxFrameRate = kNtscRate,
               .bitrate = {12'000, 1'000'000},
               .peakBitrate = 1'200'000,
               .bitsPerPixel = 0.2},
    .picture = {.size = {128, 96}, .frameRate = kNtscRate, .bitrate = 64'000},
    .encoder = {mpeg4::kQuality(4)},
};
struct CH2633GPP : VideoClass<CH263Base, kH2633gpp> {};

/// Sorenson's H.263 takes any size. The list's items stay behind the count.
inline constexpr VideoRow kH263Flv{
    .limits = {.width = {128, 1920},
               .height = {96, 1080},
               .alignment = {16, 4},
               .bitrate = {12'000, 12'000'000},
               .peakBitrate = 16'384'000},
    .constraints = {kPictureSizeCount(0)},
    .picture = {.size = {256, 144}, .frameRate = kNtscRate, .bitrate = 360'000},
    .encoder = {Int("mpeg4.sorensonh263", 1)},
};
// Must wrap CH263Base so that its size count of 0 is written after the base's 4. The height
// alignment of 4 admits 1080 (270 * 4), which 16 would not. Short-header mode stays on from the
// base.
struct CH263FLV : VideoClass<CH263Base, kH263Flv> {};

} // namespace zelto::profiles
