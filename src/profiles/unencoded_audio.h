// The constraint classes of the audio that needs no encoder: PCM, and AC-3 and DTS, which go from
// the source to the muxer as they are and have no limits.
#pragma once

#include "profiles/audio_class.h"

#include <dshow.h>
#include <zelto/foreign/media_subtypes.h>

namespace zelto::profiles {

inline constexpr AudioCodec kPcm{"pcm", "pcm", AudioPath::Uncompressed, {&MEDIASUBTYPE_PCM}};
inline constexpr AudioConstraints kPcmConstraints{"constraints.pcm", "pcm"};

inline constexpr AudioRow kPcmBase{
    .maxChannels = 8,
    .mono = {.samplingRate = {8'000, 48'000, 11'025}},
    .stereo = {.samplingRate = {8'000, 48'000, 11'025}},
    .surround51 = {.samplingRate = {8'000, 48'000, 44'100}},
    .surround71 = {.samplingRate = {8'000, 48'000, 44'100}},
    .samplingRate = 11'025,
    .encoder = {kBitDepth(16), kFloatSamples(0)},
};
struct CPCMBase : AudioClass<AudioCodecClass<kPcm>, kPcmConstraints, kPcmBase> {};

inline constexpr AudioCodec kAc3{"ac3",
                                 "ac3",
                                 AudioPath::PassedThrough,
                                 {&MEDIASUBTYPE_DOLBY_AC3, &kSubtypeOtherAc3, &kSubtypeWaveAc3}};
struct CAC3Base : AudioCodecClass<kAc3> {};
struct CAC3Generic : CAC3Base {};

inline constexpr AudioCodec kDts{
    "dts", "dts", AudioPath::PassedThrough, {&MEDIASUBTYPE_DTS, &kSubtypeWaveDts}};
struct CDTSBase : AudioCodecClass<kDts> {};

} // namespace zelto::profiles
