/*
 * Holds the table of codec modes and reads a mode's limits for one layout from a parameter set. A
 * caller finds its row by codec and word or by AacMode; ReadAudioLimits then builds the keys from
 * the row's prefix, key style and layout word. GetEnabledLimits adds the mode's own constraints
 * object and turns anything missing or switched off into zeros.
 */
#include "profilemodel/audio_limits.h"

#include "profilemodel/profile_stream.h"

namespace zelto {
namespace {

// Leaves out 8000, so that the list starts at step 1 like kAacSteps.
constexpr auto kAacBitrates = std::span(kAudioBitrates).subspan(1);
constexpr ULONG kMpegBitrates[] = {16000, 24000,  32000,  40000,  48000,  56000,  64000,  80000,
                                   96000, 112000, 128000, 160000, 192000, 256000, 320000, 448000};

constexpr Bounds kAnyLayout{ZDLayoutMono, ZDLayout7_1};
constexpr Bounds kMonoOrStereo{ZDLayoutMono, ZDLayoutStereo};
constexpr Bounds kMono{ZDLayoutMono, ZDLayoutMono};
constexpr Bounds kStereo{ZDLayoutStereo, ZDLayoutStereo};

// The first three rows are in the order of AacMode.
constexpr AudioMode kAudioModes[] = {
    {"aac", "lc", "aac.lc", AudioKeys::PerLayout, kAnyLayout, kAacBitrates},
    {"aac", "he", "aac.he", AudioKeys::PerLayout, kAnyLayout, kAacBitrates},
    {"aac", "ps", "aac.hev2", AudioKeys::OneSwitch, kStereo, kAacBitrates},
    {"amr", "nb", "amr.nb", AudioKeys::Fixed, kMono, kAmrNarrowBandBitrates},
    {"amr", "wb", "amr.wb", AudioKeys::Fixed, kMono, kAmrWideBandBitrates},
    {"mp3", "", "mp3", AudioKeys::PerLayout, kMonoOrStereo, kMpegBitrates},
    {"mp2", "", "mp2", AudioKeys::PerLayout, kMonoOrStereo, kMpegBitrates},
    {"pcm", "", "pcm", AudioKeys::PerLayout, kMonoOrStereo, {}},
};

// Indexed by layout code. A null marks a code without a layout, and the array must reach as far as
// the highest layout in kAudioModes.
constexpr const char* kLayoutWords[] = {nullptr, "mono", "stereo", nullptr, "5_1", "7_1"};

} // namespace

std::span<const AudioMode> AudioModes()
{
    return kAudioModes;
}

const AudioMode* FindAudioMode(std::string_view codec, std::string_view word)
{
    const AudioMode* found = nullptr;
    for (const AudioMode& mode : kAudioModes) {
        // The codec's first row is taken provisionally and replaced if a later row has the word:
        // "ps" ends at the third aac row, an unknown word stays at lc.
        if (mode.codec == codec && (!found || mode.word == word))
            found = &mode;
    }
    return found;
}

const AudioMode& AudioModeOf(AacMode mode)
{
    // Works only while the aac rows come first and in the order of the enumeration.
    return kAudioModes[static_cast<int>(mode)];
}

std::optional<AudioLimits> ReadAudioLimits(IZDParamSet* set, const AudioMode& mode, ULONG layout,
                                           const std::string& object)
{
    // The bounds test must come first, as it keeps the index into kLayoutWords in range.
    if (!mode.layouts.Contains(layout) || !kLayoutWords[layout])
        return std::nullopt;
    const bool fixed = mode.keys == AudioKeys::Fixed;
    const std::string prefix =
        fixed ? mode.keyPrefix : MakeName(mode.keyPrefix, kLayoutWords[layout]);
    const auto read = [&](const char* quantity, const char* bound) {
        return GetParamUI4(set, Format("%s.%s.%s", prefix, quantity, bound), object);
    };
    const auto choice = [&](const char* quantity, bool onlyDefault) {
        const ULONG proposed = read(quantity, "default");
        // With only a default, minimum and maximum equal it, so clamping to the choice yields that
        // one value.
        return AudioChoice{onlyDefault ? Bounds{proposed, proposed}
                                       : Bounds{read(quantity, "min"), read(quantity, "max")},
                           proposed};
    };
    // For ps the switch is "aac.hev2.on", though its rates are read under "aac.hev2.stereo".
    const std::string switchKey =
        MakeName(mode.keys == AudioKeys::OneSwitch ? mode.keyPrefix : prefix, "on");
    return AudioLimits{.enabled = fixed || GetParamInt(set, switchKey, object) != 0,
                       .bitrate = mode.bitrates.empty() ? AudioChoice{} : choice("bitrate", false),
                       .samplingRate = choice("samplingrate", fixed)};
}

AudioLimits GetEnabledLimits(IZDParamSet* set, const AudioMode& mode, ULONG layout)
{
    const auto limits =
        ReadAudioLimits(set, mode, layout, ConstraintsObject(mode.codec, mode.word));
    // Callers can use the numbers without a test, but must look at `enabled` to tell a disabled
    // layout from limits of 0.
    return limits && limits->enabled ? *limits : AudioLimits{};
}

} // namespace zelto
