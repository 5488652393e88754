// The shape of the audio constraint classes: each is a base class and a row that says what differs
// from it. Whatever a row leaves out stays as the base wrote it.
#pragma once

#include "profiles/filter_chains.h"
#include "profiles/hard_coded_base.h"

namespace zelto::profiles {

struct AudioCodec {
    const char* name;
    /// The settings object of encoder and sound processor, without the stream's index.
    const char* object;
    AudioPath path;
    MediaSubtypes inputs;
};

/// Where the limits of a codec, or of one of its modes, are kept.
struct AudioConstraints {
    const char* object;
    const char* keyPrefix;
    /// One flag says whether the mode is offered, in place of a flag for each layout.
    bool singleFlag;
};

/// A range, and the value within it that is proposed to the user.
struct Choice {
    ULONG min;
    ULONG max;
    ULONG proposed;
};

/// The limits of a channel layout, in bit/s and Hz. A layout that a row gives is offered.
struct LayoutLimits {
    Choice bitrate;
    Choice samplingRate;
};

struct AudioRow {
    ULONG maxChannels;
    Range bitDepth;
    LayoutLimits mono;
    LayoutLimits stereo;
    LayoutLimits surround51;
    LayoutLimits surround71;
    /// Further keys of the constraints object.
    Settings constraints;

    // What a stream starts with, always in stereo.
    ULONG bitrate;
    ULONG samplingRate;
    Settings encoder;
};

// The samples that the sound processor delivers.
constexpr UI4Key kBitDepth{"soundproc.bitdepth"};
constexpr IntKey kFloatSamples{"soundproc.float"};

inline constexpr char kAudioQualityKey[] = "audio.quality";

/// The key that says whether a layout is offered.
std::string LayoutFlagKey(const AudioConstraints& where, const std::string& layout);
/// Writes KEY.min, KEY.max and KEY.default.
void WriteChoice(ProfileWriter& out, const char* object, const std::string& key, Choice choice);
void WriteAudioLimits(ProfileWriter& out, const AudioConstraints& where, const AudioRow& row);
void WriteAudioPathDefaults(ProfileWriter& out, const AudioCodec& codec, ULONG stream);
void WriteAudioStream(ProfileWriter& out, const AudioCodec& codec, const AudioRow& row,
                      ULONG stream);

/// What follows from the codec alone: its filters and their common settings. Every stream gets
/// them, so that a host can switch any stream to any codec that the profile offers.
template <const AudioCodec& kCodec>
struct AudioCodecClass : iHardCodedBase {
    static constexpr const AudioCodec& kAudioCodec = kCodec;

    void WriteAudioDefaults(ProfileWriter& out, ULONG stream) const override
    {
        iHardCodedBase::WriteAudioDefaults(out, stream);
        WriteAudioPathDefaults(out, kCodec, stream);
    }

    void WriteFilterGraph(ProfileWriter& out) const override
    {
        iHardCodedBase::WriteFilterGraph(out);
        WriteAudioChains(out, kCodec.name, kCodec.object, kCodec.path, kCodec.inputs);
    }
};

/// Writes a row over what an audio class writes.
template <class Base, const AudioConstraints& kWhere, const AudioRow& kRow>
struct AudioClass : Base {
    void WriteConstraints(ProfileWriter& out) const override
    {
        Base::WriteConstraints(out);
        WriteAudioLimits(out, kWhere, kRow);
    }

    void WriteAudioDefaults(ProfileWriter& out, ULONG stream) const override
    {
        Base::WriteAudioDefaults(out, stream);
        WriteAudioStream(out, Base::kAudioCodec, kRow, stream);
    }
};

} // namespace zelto::profiles
