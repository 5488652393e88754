// The steps of sampling rate and bit rate that audio is encoded at, and which of them go together.
// Constant tables and pure functions. A "step" is an index into one of the first two tables.
#pragma once

#include "profilemodel/bounds.h"

#include <zelto/calculation.h>

#include <array>
#include <span>
#include <string_view>

namespace zelto {

inline constexpr ULONG kSamplingRates[] = {8000,  11025, 12000, 16000, 22050, 24000,
                                           32000, 44100, 48000, 64000, 88200, 96000};
inline constexpr ULONG kAudioBitrates[] = {8000,   16000,  24000,  32000,  40000,  48000,
                                           56000,  64000,  80000,  96000,  112000, 128000,
                                           160000, 192000, 224000, 256000, 320000, 448000};
/// 3GPP TS 26.071 and 26.171.
inline constexpr ULONG kAmrNarrowBandBitrates[] = {4750, 5150, 5900,  6700,
                                                   7400, 7950, 10200, 12200};
inline constexpr ULONG kAmrWideBandBitrates[] = {6600,  8850,  12650, 14250, 15850,
                                                 18250, 19850, 23050, 23850};

/// The steps that a codec's free values are rounded to.
struct RateSteps {
    Bounds samplingRates;
    Bounds bitrates;

    /// Rounds up.
    ULONG SamplingRateIndex(ULONG rate) const;
    /// Rounds down.
    ULONG BitrateIndex(ULONG bitrate) const;
};
inline constexpr RateSteps kAacSteps{{0, 11}, {1, 16}};
inline constexpr RateSteps kMp3Steps{{0, 9}, {0, 15}};

/// Rounds up, to the highest at most.
ULONG AmrBitrate(std::span<const ULONG> bitrates, ULONG bitrate);

enum class AacMode { Lc, He, Ps };

/// Any other word than "he" and "ps" means Lc.
AacMode AacModeIndex(std::string_view word);

/// The sampling-rate steps at which a mode works.
constexpr Bounds AacSamplingRateSteps(AacMode mode)
{
    return mode == AacMode::Lc ? kAacSteps.samplingRates : Bounds{3, 8};
}

/// The bit-rate steps allowed at one of the mode's sampling-rate steps. What is no layout counts
/// as stereo.
Bounds AacBitrateSteps(AacMode mode, ULONG layout, ULONG samplingRateStep);

/// The modes for a valid layout at a bit rate, best first. Parametric stereo leads below
/// `parametricBelow`.
std::array<AacMode, 3> AacModePreference(ULONG layout, ULONG bitrate, ULONG parametricBelow);

/// The AAC encoder's quality, from 0 to 1.
float BitrateToQuality(ULONG bitrate, ULONG layout, ULONG samplingRate);

struct Mp3SamplingRateSteps {
    Bounds allowed;
    ULONG preferred;
};
/// By bit-rate step, for mono or for any other layout.
std::span<const Mp3SamplingRateSteps> Mp3Combinations(ULONG layout);

inline constexpr ChannelLayout kChannelLayouts[] = {ZDLayoutMono, ZDLayoutStereo, ZDLayout5_1,
                                                    ZDLayout7_1};

/// These two give 0 where there is no counterpart.
ULONG LayoutFromChannelCount(ULONG count);
ULONG ChannelCountFromLayout(ULONG layout);

} // namespace zelto
