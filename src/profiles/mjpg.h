// The constraint classes of Motion-JPEG video. Its encoder takes a quality level and no bit rate.
#pragma once

#include "profiles/video_class.h"

#include <zelto/classes.h>

namespace zelto::profiles {

inline constexpr VideoCodec kMjpg{"mjpg", "mjpgenc", CLSID_ZDMJPGEncoder};

inline constexpr VideoRow kMjpgBase{
    .limits = {.width = {16, 320},
               .height = {16, 240},
               .alignment = {16, 16},
               .squarePixelsOnly = true,
               .minFrameRate = 1,
               .maxFrameRate = 30,
               .bitrate = {12'000, 1'000'000},
               .bitsPerPixel = 0.25},
    .picture = {.size = {320, 240}, .pixelAspect = kSquarePixel, .frameRate = 15},
    .encoder = {Int("mjpg.quality", 3)},
};
struct CMJPGBase : VideoClass<VideoCodecClass<kMjpg>, kMjpgBase> {};

inline constexpr VideoRow kMjpgSansaE200{.picture = {.size = {160, 208}}};
struct CMJPGSansaE200 : VideoClass<CMJPGBase, kMjpgSansaE200> {};

} // namespace zelto::profiles
