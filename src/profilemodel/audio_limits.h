// The audio codecs and modes that a profile can limit, and the one reader of those limits.
#pragma once

#include "profilemodel/audio_rates.h"

#include <zelto/param_set.h>

#include <optional>
#include <string>

namespace zelto {

/// How the constraint keys of a mode go on after their prefix.
enum class AudioKeys {
    PerLayout, // ".stereo.on", ".stereo.bitrate.min"
    OneSwitch, // ".on", ".stereo.bitrate.min"
    Fixed,     // ".bitrate.min"; always on, at the default sampling rate
};

struct AudioMode {
    const char* codec;
    const char* word; // empty for a codec without modes
    const char* keyPrefix;
    AudioKeys keys;
    Bounds layouts;
    /// What hosts are offered; none for uncompressed audio.
    std::span<const ULONG> bitrates;
};

/// In the order in which hosts are told of them.
std::span<const AudioMode> AudioModes();
/// An unknown word means the codec's first mode. Null for a codec without limits.
const AudioMode* FindAudioMode(std::string_view codec, std::string_view word = {});
const AudioMode& AudioModeOf(AacMode mode);

struct AudioChoice : Bounds {
    ULONG proposed = 0;
};

/// What the profile leaves out is 0.
struct AudioLimits {
    bool enabled = false;
    AudioChoice bitrate;
    AudioChoice samplingRate;
};

/// From the given constraints object. Nothing if the mode has no such layout.
std::optional<AudioLimits> ReadAudioLimits(IZDParamSet* set, const AudioMode& mode, ULONG layout,
                                           const std::string& object);
/// From the mode's own object. All zero unless the layout is enabled.
AudioLimits GetEnabledLimits(IZDParamSet* set, const AudioMode& mode, ULONG layout);

} // namespace zelto
