// The constraint classes of AAC audio. Each but the base gives the limits of one mode, and a
// profile combines one class for each mode that it offers. They share a stream's settings object,
// so the defaults of the class that writes last are the profile's.
#pragma once

#include "profiles/audio_class.h"

#include <dshow.h>

namespace zelto::profiles {

// The path is Encoded, so WriteAudioPathDefaults gives a stream the sound processor's settings,
// the automatic flag and the text aac under kTwoPassFileKey.
inline constexpr AudioCodec kAac{
    "aac", "aacenc", AudioPath::Encoded, {&MEDIASUBTYPE_PCM, &MEDIASUBTYPE_IEEE_FLOAT}};

// Prefix and layout make up the keys: stereo has its flag at aac.lc.stereo.on and its lowest bit
// rate at aac.lc.stereo.bitrate.min. Each mode has an object of its own, so the limits of one
// don't overwrite those of another.
inline constexpr AudioConstraints kAacLc{"constraints.aac.lc", "aac.lc"};
inline constexpr AudioConstraints kAacHe{"constraints.aac.he", "aac.he"};
// With the single flag, a layout that a row gives sets aac.hev2.on, whichever layout it is. The
// limits still carry the layout in their names, as in aac.hev2.stereo.bitrate.max.
inline constexpr AudioConstraints kAacHeV2{
    .object = "constraints.aac.ps", .keyPrefix = "aac.hev2", .singleFlag = true};

/// Stored for the encoder filter; it doesn't choose the mode.
constexpr IntKey kAacProfile{"aac.profile"};

/// Its constraints withdraw every layout of every mode, so it comes before the modes' classes.
struct CAACBase : AudioCodecClass<kAac> {
    // AacClass doesn't call this, so a profile must run it itself, ahead of its modes: run later,
    // it would clear the layout flags that they had set.
    void WriteConstraints(ProfileWriter& out) const override;
    // Unlike the constraints, this runs anew for each AAC class of a profile, because AudioClass
    // calls its base before it writes the row. A value set here therefore also replaces what an
    // earlier mode wrote under the same key.
    void WriteAudioDefaults(ProfileWriter& out, ULONG stream) const override;
};

// Limits go to the mode's own object, but the inherited WriteAudioDefaults writes to the stream's
// object, which the modes share. With CAACLC3GPP first and CAACHE3GPP second, a stream starts at
// 56'000 bit/s and 44'100 Hz.
template <const AudioConstraints& kMode, const AudioRow& kRow>
struct AacClass : AudioClass<CAACBase, kMode, kRow> {
    /// Without the base, which would withdraw the modes of the profile's other AAC classes.
    void WriteConstraints(ProfileWriter& out) const override { WriteAudioLimits(out, kMode, kRow); }
};

// Each layout reads {{min, max, proposed bit rate}, {min, max, proposed sampling rate}}.

// Quality grades

inline constexpr AudioRow kAacMobile{
    .maxChannels = 2,
    .mono = {{8'000, 96'000, 24'000}, {8'000, 32'000, 22'050}},
    .stereo = {{12'000, 96'000, 40'000}, {8'000, 32'000, 22'050}},
    .bitrate = 40'000,
    .samplingRate = 22'050,
    .encoder = {kAacProfile(2)},
};
// Offers mono and stereo only: the row has no 5.1 layout, so WriteLayout skips it and its flag
// stays as CAACBase left it.
struct CAACMobile : AacClass<kAacLc, kAacMobile> {};

// The limits are taken from kAacMobile, so a change there moves both grades. Only the start
// differs: 64'000 bit/s, above the proposed 40'000 but under the stereo limit of 96'000.
inline constexpr AudioRow kAacPortable{
    .maxChannels = 2,
    .mono = kAacMobile.mono,
    .stereo = kAacMobile.stereo,
    .bitrate = 64'000,
    .samplingRate = 22'050,
    .encoder = {kAacProfile(2)},
};
struct CAACPortable : AacClass<kAacLc, kAacPortable> {};

// The 5.1 flag is written as 0 outright, because a row that merely lacks the layout leaves the
// flag alone. It is written after the layouts, so it would also win over a surround51 added to
// this row.
inline constexpr AudioRow kAacLcStandard{
    .maxChannels = 2,
    .mono = {{12'000, 212'000, 80'000}, {8'000, 48'000, 48'000}},
    .stereo = {{16'000, 448'000, 80'000}, {32'000, 48'000, 48'000}},
    .constraints = {Int("aac.lc.5_1.on", 0)},
    .bitrate = 80'000,
    .samplingRate = 48'000,
};
struct CAACLCStandard : AacClass<kAacLc, kAacLcStandard> {};

// The channel limit is 6 because the row has a 5.1 layout. A stream still starts in stereo, hence
// at the 128'000 bit/s that stereo proposes and not at the 224'000 of 5.1.
inline constexpr AudioRow kAacLcStandardAvc{
    .maxChannels = 6,
    .mono = {{12'000, 212'000, 80'000}, {8'000, 48'000, 48'000}},
    .stereo = {{16'000, 448'000, 128'000}, {32'000, 48'000, 48'000}},
    .surround51 = {{40'000, 640'000, 224'000}, {8'000, 48'000, 48'000}},
    .bitrate = 128'000,
    .samplingRate = 48'000,
};
struct CAACLCStandardAVC : AacClass<kAacLc, kAacLcStandardAvc> {};

// Mono and stereo begin at 32'000 Hz but 5.1 at 44'100 Hz, so a sampling rate of 32'000 that is
// valid for stereo falls out of range when the layout changes to 5.1.
inline constexpr AudioRow kAacHeStandard{
    .maxChannels = 6,
    .mono = {{12'000, 64'000, 64'000}, {32'000, 48'000, 48'000}},
    .stereo = {{12'000, 128'000, 80'000}, {32'000, 48'000, 48'000}},
    .surround51 = {{96'000, 256'000, 128'000}, {44'100, 48'000, 48'000}},
    .bitrate = 80'000,
    .samplingRate = 48'000,
};
struct CAACHEStandard : AacClass<kAacHe, kAacHeStandard> {};

inline constexpr AudioRow kAacLcNewStandard{
    .maxChannels = 6,
    .mono = {{12'000, 212'000, 80'000}, {8'000, 48'000, 48'000}},
    .stereo = {{12'000, 424'000, 128'000}, {8'000, 48'000, 48'000}},
    .surround51 = {{40'000, 640'000, 224'000}, {8'000, 48'000, 48'000}},
    .bitrate = 128'000,
    .samplingRate = 48'000,
};
struct CAACLCNewStandard : AacClass<kAacLc, kAacLcNewStandard> {};

inline constexpr AudioRow kAacHeNewStandard{
    .maxChannels = 6,
    .mono = {{12'000, 64'000, 64'000}, {32'000, 48'000, 48'000}},
    .stereo = {{12'000, 128'000, 64'000}, {32'000, 48'000, 48'000}},
    .surround51 = {{96'000, 256'000, 128'000}, {44'100, 48'000, 48'000}},
    .bitrate = 80'000,
    .samplingRate = 48'000,
};
struct CAACHENewStandard : AacClass<kAacHe, kAacHeNewStandard> {};

inline constexpr AudioRow kAacLcCinema{
    .maxChannels = 6,
    .mono = {{12'000, 448'000, 160'000}, {8'000, 48'000, 48'000}},
    .stereo = {{12'000, 448'000, 128'000}, {8'000, 48'000, 48'000}},
    .surround51 = {{40'000, 640'000, 256'000}, {8'000, 48'000, 48'000}},
    .bitrate = 128'000,
    .samplingRate = 48'000,
    .encoder = {kAacProfile(1)},
};
struct CAACLCCinema : AacClass<kAacLc, kAacLcCinema> {};

// The start of 128'000 bit/s is exactly the stereo maximum, so lowering that maximum means
// lowering .bitrate too; the functions that write the row don't compare the two.
inline constexpr AudioRow kAacHeCinema{
    .maxChannels = 6,
    .mono = {{12'000, 128'000, 80'000}, {32'000, 48'000, 48'000}},
    .stereo = {{12'000, 128'000, 80'000}, {32'000, 48'000, 48'000}},
    .surround51 = {{96'000, 256'000, 160'000}, {44'100, 48'000, 48'000}},
    .bitrate = 128'000,
    .samplingRate = 48'000,
    .encoder = {kAacProfile(1)},
};
struct CAACHECinema : AacClass<kAacHe, kAacHeCinema> {};

inline constexpr AudioRow kAacLcHdtv{
    .maxChannels = 6,
    .mono = {{12'000, 448'000, 160'000}, {8'000, 48'000, 48'000}},
    .stereo = {{12'000, 448'000, 160'000}, {8'000, 48'000, 48'000}},
    .surround51 = {{40'000, 640'000, 320'000}, {8'000, 48'000, 48'000}},
    .bitrate = 160'000,
    .samplingRate = 48'000,
    .encoder = {kAacProfile(1)},
};
struct CAACLCHDTV : AacClass<kAacLc, kAacLcHdtv> {};

/// Its bit rate lies above its own limit: a stream starts as AAC-LC, which allows it.
inline constexpr AudioRow kAacHeHdtv{
    .maxChannels = 6,
    .mono = {{12'000, 128'000, 80'000}, {32'000, 48'000, 48'000}},
    .stereo = {{12'000, 128'000, 80'000}, {32'000, 48'000, 48'000}},
    .surround51 = {{96'000, 256'000, 192'000}, {44'100, 48'000, 48'000}},
    .bitrate = 160'000,
    .samplingRate = 48'000,
    .encoder = {kAacProfile(1)},
};
struct CAACHEHDTV : AacClass<kAacHe, kAacHeHdtv> {};

inline constexpr AudioRow kAacLcMaximumDefinition{
    .maxChannels = 6,
    .mono = {{8'000, 448'000, 64'000}, {8'000, 48'000, 48'000}},
    .stereo = {{12'000, 448'000, 80'000}, {8'000, 48'000, 48'000}},
    .surround51 = {{12'000, 640'000, 320'000}, {8'000, 48'000, 48'000}},
    .bitrate = 80'000,
    .samplingRate = 48'000,
    .encoder = {kAacProfile(1)},
};
struct CAACLCMaximumDefinition : AacClass<kAacLc, kAacLcMaximumDefinition> {};

inline constexpr AudioRow kAacHeMaximumDefinition{
    .maxChannels = 6,
    .mono = {{12'000, 448'000, 80'000}, {8'000, 48'000, 48'000}},
    .stereo = {{12'000, 448'000, 80'000}, {8'000, 48'000, 48'000}},
    .surround51 = {{12'000, 640'000, 192'000}, {8'000, 48'000, 48'000}},
    .bitrate = 80'000,
    .samplingRate = 48'000,
    .encoder = {kAacProfile(1)},
};
struct CAACHEMaximumDefinition : AacClass<kAacHe, kAacHeMaximumDefinition> {};

// Stereo is the one layout, so aac.hev2.on stands for it. The limit of 2 channels goes to this
// mode's object and doesn't narrow the 5.1 of LC or HE classes in the same profile.
inline constexpr AudioRow kAacHeV2MaximumDefinition{
    .maxChannels = 2,
    .stereo = {{8'000, 32'000, 32'000}, {24'000, 48'000, 48'000}},
    .bitrate = 32'000,
    .samplingRate = 48'000,
    .encoder = {kAacProfile(1)},
};
struct CAACHEV2MaximumDefinition : AacClass<kAacHeV2, kAacHeV2MaximumDefinition> {};

// Devices

inline constexpr AudioRow kAacLc3gpp{
    .maxChannels = 2,
    .mono = {{8'000, 96'000, 24'000}, {8'000, 48'000, 22'050}},
    .stereo = {{12'000, 112'000, 40'000}, {8'000, 48'000, 22'050}},
    .bitrate = 40'000,
    .samplingRate = 22'050,
    .encoder = {kAacProfile(2), kBitDepth(16), kFloatSamples(0)},
};
// The row also sets the sound processor's output to 16 bits and not float. These keys can stand
// among the encoder's settings because both filters share the stream's object.
struct CAACLC3GPP : AacClass<kAacLc, kAacLc3gpp> {};

inline constexpr AudioRow kAacHe3gpp{
    .maxChannels = 2,
    .mono = {{12'000, 80'000, 64'000}, {32'000, 44'100, 44'100}},
    .stereo = {{12'000, 80'000, 80'000}, {32'000, 44'100, 44'100}},
    .constraints = {Int("aac.he.5_1.on", 0)},
    .bitrate = 56'000,
    .samplingRate = 44'100,
    .encoder = {kAacProfile(2)},
};
struct CAACHE3GPP : AacClass<kAacHe, kAacHe3gpp> {};

inline constexpr AudioRow kAacHeV23gpp{
    .maxChannels = 2,
    .stereo = {{8'000, 32'000, 24'000}, {24'000, 44'100, 44'100}},
    .bitrate = 24'000,
    .samplingRate = 44'100,
    .encoder = {kAacProfile(2)},
};
struct CAACHEV2_3GPP : AacClass<kAacHeV2, kAacHeV23gpp> {};

// Mono ends at 32'000 Hz while stereo reaches 48'000. The start of 32'000 Hz is valid for either;
// the 44'100 that stereo proposes would be too high for mono.
inline constexpr AudioRow kAacLcIPod{
    .maxChannels = 2,
    .mono = {{8'000, 96'000, 64'000}, {8'000, 32'000, 32'000}},
    .stereo = {{12'000, 160'000, 128'000}, {8'000, 48'000, 44'100}},
    .bitrate = 128'000,
    .samplingRate = 32'000,
    .encoder = {kAacProfile(3)},
};
struct CAACLCAppleIPod : AacClass<kAacLc, kAacLcIPod> {};

inline constexpr AudioRow kAacHeIPod{
    .maxChannels = 2,
    .mono = {{8'000, 80'000, 48'000}, {8'000, 32'000, 32'000}},
    .stereo = {{12'000, 80'000, 64'000}, {8'000, 44'100, 44'100}},
    .bitrate = 64'000,
    .samplingRate = 44'100,
    .encoder = {kAacProfile(3)},
};
struct CAACHEAppleIPod : AacClass<kAacHe, kAacHeIPod> {};

// Minimum, maximum and proposal are equal, which leaves 48'000 Hz as the one sampling rate;
// kAacPspMpeg4 does the same with 24'000 Hz. A change has to touch all three numbers in both
// layouts, and .samplingRate.
inline constexpr AudioRow kAacPsp{
    .maxChannels = 2,
    .mono = {{32'000, 128'000, 80'000}, {48'000, 48'000, 48'000}},
    .stereo = {{32'000, 128'000, 128'000}, {48'000, 48'000, 48'000}},
    .bitrate = 128'000,
    .samplingRate = 48'000,
    .encoder = {kAacProfile(2)},
};
struct CAACSonyPSP : AacClass<kAacLc, kAacPsp> {};

inline constexpr AudioRow kAacPspMpeg4{
    .maxChannels = 2,
    .mono = {{32'000, 128'000, 64'000}, {24'000, 24'000, 24'000}},
    .stereo = {{32'000, 128'000, 96'000}, {24'000, 24'000, 24'000}},
    .bitrate = 96'000,
    .samplingRate = 24'000,
    .encoder = {kAacProfile(2)},
};
struct CAACSonyPSPM4 : AacClass<kAacLc, kAacPspMpeg4> {};

inline constexpr AudioRow kAacHmp{
    .maxChannels = 2,
    .mono = {{64'000, 160'000, 128'000}, {24'000, 48'000, 44'100}},
    .stereo = {{64'000, 160'000, 128'000}, {24'000, 48'000, 44'100}},
    .bitrate = 128'000,
    .samplingRate = 44'100,
    .encoder = {kAacProfile(2)},
};
struct CAACSonyHMP : AacClass<kAacLc, kAacHmp> {};

} // namespace zelto::profiles
