// The constraint classes of MPEG audio, Layers III and II.
#pragma once

#include "profiles/audio_class.h"

#include <dshow.h>

namespace zelto::profiles {

inline constexpr AudioCodec kMp3{
    "mp3", "mp3enc", AudioPath::Encoded, {&MEDIASUBTYPE_PCM, &MEDIASUBTYPE_IEEE_FLOAT}};
inline constexpr AudioConstraints kMp3Constraints{"constraints.mp3", "mp3"};

// Leaves out the bit rates and sampling rates, which the derived classes bring.
inline constexpr AudioRow kMp3Base{
    .maxChannels = 2,
    .bitDepth = {8, 32},
    .encoder = {kBitDepth(24), kFloatSamples(0), R4(kAudioQualityKey, 1.0f)},
};
struct CMP3Base : AudioClass<AudioCodecClass<kMp3>, kMp3Constraints, kMp3Base> {};

// The third numbers of the stereo triples return in .bitrate and .samplingRate, here 128'000 and
// 44'100, so change them together.
inline constexpr AudioRow kMp3Generic{
    .mono = {{56'000, 320'000, 56'000}, {32'000, 48'000, 32'000}},
    .stereo = {{112'000, 320'000, 128'000}, {32'000, 48'000, 44'100}},
    .bitrate = 128'000,
    .samplingRate = 44'100,
};
struct CMP3Generic : AudioClass<CMP3Base, kMp3Constraints, kMp3Generic> {};

/// The upper bit rates end just short of a step of the profile model's, which leaves that step out.
inline constexpr AudioRow kMp3Flv{
    .bitDepth = {16, 16},
    .mono = {{24'000, 55'999, 48'000}, {22'050, 22'050, 22'050}},
    .stereo = {{40'000, 95'999, 80'000}, {22'050, 22'050, 22'050}},
    .bitrate = 80'000,
    .samplingRate = 22'050,
    .encoder = {kBitDepth(16)},
};
// The base starts the encoder at 24 bits, which the narrowed range of 16 to 16 excludes, so the
// row has to set 16 as well.
struct CMP3FLV : AudioClass<CMP3Base, kMp3Constraints, kMp3Flv> {};

// Takes its input subtypes from kMp3, so a change to that list changes both codecs.
inline constexpr AudioCodec kMp2{"mp2", "mp2enc", AudioPath::Encoded, kMp3.inputs};
inline constexpr AudioConstraints kMp2Constraints{"constraints.mp2", "mp2"};

inline constexpr AudioRow kMp2Base{
    .maxChannels = 2,
    .bitDepth = {16, 16},
    .mono = {{32'000, 384'000, 112'000}, {32'000, 48'000, 48'000}},
    .stereo = {{32'000, 384'000, 112'000}, {32'000, 48'000, 48'000}},
    .bitrate = 112'000,
    .samplingRate = 48'000,
    .encoder = {kBitDepth(16), kFloatSamples(0), R4(kAudioQualityKey, 1.0f)},
};
// Unlike CMP3Base, this base already holds its bit rates and sampling rates.
struct CMP2Base : AudioClass<AudioCodecClass<kMp2>, kMp2Constraints, kMp2Base> {};

} // namespace zelto::profiles
