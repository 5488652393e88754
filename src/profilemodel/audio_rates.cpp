/*
 * Converts free rates into table steps and answers which steps, layouts and AAC modes go together.
 * RateSteps turns a rate into an index within the codec's range, and the combination functions use
 * such an index to pick a row and the layout to pick a column or table. Everything is constant and
 * without state, so correctness rests on the tables staying aligned with kSamplingRates,
 * kAudioBitrates and kChannelLayouts.
 */
#include "profilemodel/audio_rates.h"

#include <algorithm>

namespace zelto {
namespace {

// Parallel to kChannelLayouts; the two conversions at the end of the file share one index for
// both.
constexpr ULONG kChannelCounts[] = {1, 2, 6, 8};

// Bit-rate steps for mono, stereo, 5.1 and 7.1.
constexpr Bounds kAacLcBitrates[][4] = {
    {{1, 3}, {1, 7}, {1, 13}, {1, 15}},    // 8000 Hz
    {{1, 5}, {1, 9}, {1, 15}, {1, 16}},    // 11025
    {{1, 5}, {1, 9}, {1, 16}, {1, 16}},    // 12000
    {{1, 7}, {1, 11}, {1, 16}, {2, 17}},   // 16000
    {{1, 9}, {1, 13}, {2, 17}, {3, 17}},   // 22050
    {{1, 9}, {1, 13}, {2, 17}, {3, 17}},   // 24000
    {{1, 11}, {1, 15}, {3, 17}, {4, 17}},  // 32000
    {{1, 13}, {1, 16}, {4, 17}, {6, 17}},  // 44100
    {{1, 13}, {1, 16}, {4, 17}, {6, 17}},  // 48000
    {{1, 15}, {2, 17}, {6, 17}, {8, 17}},  // 64000
    {{1, 16}, {3, 17}, {8, 17}, {10, 17}}, // 88200
    {{1, 16}, {3, 17}, {8, 17}, {10, 17}}, // 96000
};
// Serves ps as well as he. The first row is sampling-rate step 3, not 0.
constexpr Bounds kAacHeBitrates[][4] = {
    {{1, 1}, {1, 4}, {1, 11}, {2, 12}},  // 16000 Hz
    {{1, 2}, {1, 6}, {2, 12}, {3, 14}},  // 22050
    {{1, 3}, {1, 7}, {2, 13}, {3, 15}},  // 24000
    {{1, 4}, {1, 8}, {3, 15}, {4, 16}},  // 32000
    {{1, 6}, {1, 10}, {4, 16}, {6, 17}}, // 44100
    {{1, 7}, {1, 11}, {4, 16}, {6, 17}}, // 48000
};

// From these bit rates on, LC is the better mode for the layout.
constexpr ULONG kAacLcFrom[] = {48'000, 96'000, 256'000, 320'000};

// One row per bit-rate step, holding sampling-rate steps. Row 2 means that mono at 24000 bit/s
// goes with 16000 to 24000 Hz, preferably 16000.
constexpr Mp3SamplingRateSteps kMp3Mono[] = {
    {{0, 1}, 0}, {{1, 3}, 1}, {{3, 5}, 3}, {{3, 5}, 4}, {{4, 6}, 4}, {{4, 6}, 5},
    {{6, 8}, 6}, {{6, 8}, 7}, {{6, 8}, 7}, {{6, 8}, 7}, {{6, 8}, 7}, {{6, 8}, 7},
    {{6, 8}, 7}, {{6, 8}, 7}, {{6, 8}, 7}, {{6, 8}, 7}, {{6, 8}, 7}};
constexpr Mp3SamplingRateSteps kMp3Stereo[] = {
    {{0, 0}, 0}, {{0, 2}, 0}, {{1, 3}, 1}, {{1, 3}, 3}, {{3, 5}, 3}, {{3, 5}, 4},
    {{4, 5}, 4}, {{4, 5}, 5}, {{4, 6}, 5}, {{6, 7}, 6}, {{6, 8}, 7}, {{6, 8}, 7},
    {{6, 8}, 7}, {{6, 8}, 7}, {{6, 8}, 7}, {{6, 8}, 7}, {{6, 8}, 8}};

std::size_t LayoutColumn(ULONG layout)
{
    // An unknown layout is looked up again as stereo, which is in the table, so the recursion ends
    // after one turn.
    const auto found = std::ranges::find(kChannelLayouts, layout);
    return found != std::end(kChannelLayouts) ? found - kChannelLayouts
                                              : LayoutColumn(ZDLayoutStereo);
}

} // namespace

ULONG RateSteps::SamplingRateIndex(ULONG rate) const
{
    // 44000 becomes step 7, 44100 Hz. Above 96000 the search yields the index past the end, which
    // the clamp brings back.
    return samplingRates.Clamp(std::ranges::lower_bound(kSamplingRates, rate) - kSamplingRates);
}

ULONG RateSteps::BitrateIndex(ULONG bitrate) const
{
    // Stops at the codec's lowest step even if that is above the request: for AAC, 8000 gives step
    // 1, which is 16000.
    ULONG step = bitrates.max;
    while (step > bitrates.min && kAudioBitrates[step] > bitrate)
        --step;
    return step;
}

ULONG AmrBitrate(std::span<const ULONG> bitrates, ULONG bitrate)
{
    // Capping at the last entry keeps the search from returning the end, so the list must not be
    // empty. In narrow band 7000 becomes 7400, and 13000 becomes 12200.
    return *std::ranges::lower_bound(bitrates, std::min(bitrate, bitrates.back()));
}

AacMode AacModeIndex(std::string_view word)
{
    return word == "he" ? AacMode::He : word == "ps" ? AacMode::Ps : AacMode::Lc;
}

Bounds AacBitrateSteps(AacMode mode, ULONG layout, ULONG samplingRateStep)
{
    const auto* table = mode == AacMode::Lc ? kAacLcBitrates : kAacHeBitrates;
    // The step must be one of the mode's. For he, 44100 Hz is step 7 and row 4; a step below 3
    // would wrap around in the unsigned subtraction.
    return table[samplingRateStep - AacSamplingRateSteps(mode).min][LayoutColumn(layout)];
}

std::array<AacMode, 3> AacModePreference(ULONG layout, ULONG bitrate, ULONG parametricBelow)
{
    using enum AacMode;
    if (bitrate >= kAacLcFrom[LayoutColumn(layout)])
        return {Lc, He, Ps};
    if (layout != ZDLayoutStereo)
        return {He, Lc, Ps};
    return bitrate < parametricBelow ? std::array{Ps, He, Lc} : std::array{He, Ps, Lc};
}

float BitrateToQuality(ULONG bitrate, ULONG layout, ULONG samplingRate)
{
    if (layout == 0 || samplingRate == 0)
        return 1;
    // Three straight pieces over the bit rate as it would be for stereo at 44100 Hz. The layout's
    // code, not its channel count, is the weight: further channels share much of their signal.
    const auto n = static_cast<double>(std::uint64_t{bitrate} * 44100 / samplingRate * 2 / layout);
    // The pieces meet at 0.15 and 0.35; 8000 gives 0 and 400000 about 1, with the clamp beyond.
    // Stereo at 128000 bit/s and 44100 Hz gives about 0.41. The product above is taken in 64 bits
    // because 32 would overflow from about 97400 bit/s.
    const double quality = n < 33'000    ? (n - 8000) / 166'667
                           : n < 100'000 ? 0.15f + (n - 33'000) / 335'000
                                         : 0.35f + (n - 100'000) / 461'538;
    return static_cast<float>(std::clamp(quality, 0.0, 1.0));
}

std::span<const Mp3SamplingRateSteps> Mp3Combinations(ULONG layout)
{
    return layout == ZDLayoutMono ? kMp3Mono : kMp3Stereo;
}

ULONG LayoutFromChannelCount(ULONG count)
{
    const auto found = std::ranges::find(kChannelCounts, count);
    return found != std::end(kChannelCounts) ? ULONG{kChannelLayouts[found - kChannelCounts]} : 0;
}

ULONG ChannelCountFromLayout(ULONG layout)
{
    const std::size_t column = LayoutColumn(layout);
    // LayoutColumn answers with stereo for an unknown layout, so the entry found has to be
    // compared with the one asked for.
    return kChannelLayouts[column] == layout ? kChannelCounts[column] : 0;
}

} // namespace zelto
