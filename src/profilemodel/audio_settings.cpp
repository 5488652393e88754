/*
 * Picks a complete encoder format for AAC, MP3 or AMR from a source format, a wanted bit rate and
 * the profile's limits, where a bit rate of 0 means no wish. For AAC and MP3 the layout is settled
 * first, since the limits depend on it. The limits then become two cursors, one for bit rate and
 * one for sampling rate, which start as near to the wish or source as they may and are walked to a
 * pair that the codec's table allows. AMR has one fixed sampling rate per mode and needs no walk.
 */
#include "profilemodel/audio_settings.h"

#include "profilemodel/audio_limits.h"

#include <algorithm>

namespace zelto {
namespace {

// A step that can move within a range, and where it goes when no step in the range will do.
struct Cursor {
    // An index into kAudioBitrates or kSamplingRates, depending on the cursor.
    ULONG step;
    Bounds range;
    ULONG fallback;
};

// Moves both cursors until `inner` lies in the bounds that the table gives for `outer`, lowering
// one before raising the other. Neighbouring rows of the tables leave no gap, so the walk ends.
void WalkToCombination(Cursor& inner, Cursor& outer, const auto& table)
{
    // Take lc stereo at 16000 Hz, whose row is steps 1 to 11, and a bit rate at step 16 with a
    // lowest step of 13. The bit rate drops to 13 and can go no further, so the sampling rate
    // rises to 22050 Hz, whose row reaches 13.
    for (Bounds row = table(outer.step); !row.Contains(inner.step); row = table(outer.step)) {
        Cursor& tooHigh = inner.step < row.min ? outer : inner;
        Cursor& tooLow = inner.step < row.min ? inner : outer;
        if (tooHigh.step > tooHigh.range.min) {
            --tooHigh.step;
        } else if (tooLow.step < tooLow.range.max) {
            ++tooLow.step;
        } else {
            // Neither cursor can move any more, so both return to the profile's defaults as they
            // are.
            inner.step = inner.fallback;
            outer.step = outer.fallback;
            return;
        }
    }
}

// These two start at the default.
Cursor BitrateCursor(const RateSteps& steps, const AudioChoice& choice)
{
    ULONG lowest = steps.BitrateIndex(choice.min);
    // BitrateIndex rounds down, which would undercut the minimum: 50000 gives 48000 and is moved
    // up to 56000. This can go one step past the codec's highest.
    if (kAudioBitrates[lowest] < choice.min)
        ++lowest;
    const ULONG proposed = steps.BitrateIndex(choice.proposed);
    // Taking the larger value keeps the range from being empty when the maximum is below the
    // minimum.
    return {proposed, {lowest, std::max(lowest, steps.BitrateIndex(choice.max))}, proposed};
}

Cursor SamplingRateCursor(const RateSteps& steps, const AudioChoice& choice)
{
    const ULONG lowest = steps.SamplingRateIndex(choice.min);
    const ULONG proposed = steps.SamplingRateIndex(choice.proposed);
    return {proposed, {lowest, std::max(lowest, steps.SamplingRateIndex(choice.max))}, proposed};
}

ZDAudioFormat FloatFormat(const Cursor& samplingRate, ULONG layout, const Cursor& bitrate)
{
    return {kSamplingRates[samplingRate.step], layout, 32, TRUE, kAudioBitrates[bitrate.step]};
}

// The lowest and the highest layout that is enabled; zeros if none is.
Bounds EnabledLayouts(IZDParamSet* set, const AudioMode& mode)
{
    Bounds layouts;
    for (const ULONG layout : kChannelLayouts) {
        // kChannelLayouts is in ascending order and no layout is 0, so the first hit sets the
        // minimum and each later one only moves the maximum.
        if (GetEnabledLimits(set, mode, layout).enabled)
            layouts = {layouts.min ? layouts.min : layout, layout};
    }
    return layouts;
}

// Also brings the layout to one of the mode's.
std::optional<AacMode> ChooseAacMode(IZDParamSet* set, ULONG& layout, ULONG bitrate)
{
    constexpr ULONG kLowestSurroundBitrate = 160'000;
    // Stereo at 32000 bit/s tries ps first, at 40000 he.
    constexpr ULONG kParametricBelow = 40'000;
    const auto layoutsOf = [&](AacMode mode) { return EnabledLayouts(set, AudioModeOf(mode)); };

    std::array modes{AacMode::Lc, AacMode::He, AacMode::Ps};
    if (bitrate == 0) {
        // Without a wanted bit rate, modes that can carry all the source's channels go first,
        // otherwise in the order lc, he, ps. For a 5.1 source, he enabled up to 5.1 overtakes lc
        // enabled up to stereo.
        std::ranges::stable_partition(modes, [&](AacMode mode) {
            return ChannelCountFromLayout(layoutsOf(mode).max) >= ChannelCountFromLayout(layout);
        });
    } else {
        if (bitrate < kLowestSurroundBitrate)
            layout = std::min<ULONG>(layout, ZDLayoutStereo);
        // AacModePreference needs a valid layout. Without a bit rate an unknown layout is accepted
        // and replaced by the mode's lowest enabled one below.
        if (ChannelCountFromLayout(layout) == 0)
            return std::nullopt;
        modes = AacModePreference(layout, bitrate, kParametricBelow);
    }
    for (const AacMode mode : modes) {
        // The first mode with any enabled layout wins, even if the layout must shrink to fit it.
        if (const Bounds layouts = layoutsOf(mode); layouts.max != 0) {
            layout = ChannelCountFromLayout(layout) ? layouts.Clamp(layout) : layouts.min;
            return mode;
        }
    }
    return std::nullopt;
}

} // namespace

HRESULT CalculateAacSettings(IZDParamSet* set, const ZDAudioFormat& source, ULONG bitrate,
                             ZDAudioFormat& result)
{
    ULONG layout = source.channelLayout ? source.channelLayout : ZDLayoutStereo;
    // Rounded to a real step before the mode is chosen, for instance 100000 to 96000, while 0 must
    // stay 0 to keep its meaning.
    if (bitrate != 0)
        bitrate = kAudioBitrates[kAacSteps.BitrateIndex(bitrate)];
    const std::optional<AacMode> mode = ChooseAacMode(set, layout, bitrate);
    if (!mode)
        return E_FAIL;
    const AudioLimits limits = GetEnabledLimits(set, AudioModeOf(*mode), layout);

    Cursor bits = BitrateCursor(kAacSteps, limits.bitrate);
    bits.step = bits.range.Clamp(bitrate ? kAacSteps.BitrateIndex(bitrate) : bits.step);
    Cursor rate = SamplingRateCursor(kAacSteps, limits.samplingRate);
    const Bounds possible = AacSamplingRateSteps(*mode);
    // The mode may work at fewer rates than the profile permits: for he, 8000 to 96000 Hz narrows
    // to 16000 to 48000. The walk looks up rows within this range, and they exist for the mode's
    // own steps only.
    rate.range = {possible.Clamp(rate.range.min), possible.Clamp(rate.range.max)};
    rate.step = rate.range.Clamp(
        source.samplingRate ? kAacSteps.SamplingRateIndex(source.samplingRate) : rate.step);

    WalkToCombination(bits, rate, [&](ULONG step) { return AacBitrateSteps(*mode, layout, step); });
    result = FloatFormat(rate, layout, bits);
    return S_OK;
}

ZDAudioFormat CalculateMp3Settings(IZDParamSet* set, const ZDAudioFormat& source, ULONG bitrate)
{
    const AudioMode& mode = *FindAudioMode("mp3");
    ULONG layout = source.channelLayout == ZDLayoutMono ? ZDLayoutMono : ZDLayoutStereo;
    // With nothing enabled the layout stays and all limits are 0, which leads to 8000 Hz at 8000
    // bit/s instead of a failure.
    if (const Bounds layouts = EnabledLayouts(set, mode); layouts.max != 0)
        layout = layouts.Clamp(layout);
    const AudioLimits limits = GetEnabledLimits(set, mode, layout);

    Cursor bits = BitrateCursor(kMp3Steps, limits.bitrate);
    // The second clamp is needed because the lowest step of the range can lie one above the
    // highest MP3 step.
    if (bitrate != 0)
        bits.step = kMp3Steps.bitrates.Clamp(bits.range.Clamp(kMp3Steps.BitrateIndex(bitrate)));
    Cursor rate = SamplingRateCursor(kMp3Steps, limits.samplingRate);
    if (source.samplingRate != 0)
        rate.step = rate.range.Clamp(kMp3Steps.SamplingRateIndex(source.samplingRate));

    // The roles are swapped compared with AAC, as the MP3 table is indexed by bit rate. A stereo
    // source at 22050 Hz with 128000 bit/s wanted keeps its rate, and the bit rate drops to 80000,
    // if the profile goes that low.
    WalkToCombination(rate, bits,
                      [&](ULONG step) { return Mp3Combinations(layout)[step].allowed; });
    return FloatFormat(rate, layout, bits);
}

ZDAudioFormat CalculateAmrSettings(IZDParamSet* set, const ZDAudioFormat& source, ULONG bitrate)
{
    // Without a wanted bit rate the result is narrow band. 12650 bit/s gives wide band for a
    // source at 16000 Hz or of unknown rate, but not for one at 8000 Hz.
    const bool wideBand =
        bitrate > 10'000 && (source.samplingRate == 0 || source.samplingRate > 12'000);
    const AudioMode& mode = *FindAudioMode("amr", wideBand ? "wb" : "nb");
    const AudioLimits limits = GetEnabledLimits(set, mode, ZDLayoutMono);
    const Bounds allowed{limits.bitrate.min, std::max(limits.bitrate.min, limits.bitrate.max)};
    // The limits are applied before rounding up to a rate of the mode, so 9000 in narrow band
    // becomes 10200.
    return {limits.samplingRate.proposed, ZDLayoutMono, 16, FALSE,
            AmrBitrate(mode.bitrates, allowed.Clamp(bitrate ? bitrate : limits.bitrate.proposed))};
}

} // namespace zelto
