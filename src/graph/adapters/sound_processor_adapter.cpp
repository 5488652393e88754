/*
 * Translates a profile's sound settings into calls on a sound processor. Four readers turn the
 * keys into typed values, and an empty optional stands for a stage that is off.
 * ConfigureSoundProcessor runs them all and then applies resampling, remixing, sample format and
 * gain in this order, before it enables the filter's stages.
 */
#include "graph/adapters/adapters.h"

#include <zelto/calculation.h>
#include <zelto/foreign/filters.h>

#include <algorithm>
#include <optional>

namespace zelto {
namespace {

constexpr DWORD kMonoSpeakers = 0x4;
constexpr DWORD kStereoSpeakers = 0x3;
constexpr DWORD k5Point1Speakers = 0x3F;
constexpr DWORD k7Point1Speakers = 0x63F;

// A stage that is off has no settings. The readers throw E_FAIL for those that are out of range.
struct Resampling {
    DWORD rate;
    int quality;
};

struct Remixing {
    DWORD speakers;
    int upmixMode;
    int downmixMode;
};

std::optional<Resampling> ReadResampling(SettingsGroup group)
{
    constexpr DWORD kLowestRate = 6'000, kHighestRate = 192'000;
    constexpr int kNormalQuality = 0, kHighQuality = 3;
    // Returns before the rate is read, so a bad rate does no harm while resampling is off.
    if (!group.Int("soundproc.resample.enabled"))
        return std::nullopt;
    const DWORD rate = group.Unsigned("soundproc.samplingrate", 48'000);
    // Both limits are themselves allowed.
    if (rate < kLowestRate || rate > kHighestRate)
        throw HError{E_FAIL};
    return Resampling{rate, group.Int("soundproc.highquality") ? kHighQuality : kNormalQuality};
}

DWORD SoundChannelMask(int layout)
{
    switch (layout) {
    case ZDLayoutMono:
        return kMonoSpeakers;
    case ZDLayout5_1:
        return k5Point1Speakers;
    case ZDLayout7_1:
        return k7Point1Speakers;
    // A layout without a case of its own is treated as stereo and is not an error.
    default:
        return kStereoSpeakers;
    }
}

// Some modes fit only certain targets: 103 needs mono, and 509 to 512 need mono or stereo, so 510
// with 5.1 speakers is refused. The modes in the last list go with every layout, and a number in
// none of the lists, such as 502, is refused.
bool CanDownmix(int mode, DWORD speakers)
{
    const auto isOneOf = [&](std::initializer_list<int> modes) {
        return std::ranges::count(modes, mode) > 0;
    };
    if (isOneOf({103}))
        return speakers == kMonoSpeakers;
    if (isOneOf({509, 510, 511, 512}))
        return speakers == kMonoSpeakers || speakers == kStereoSpeakers;
    return isOneOf({101, 102, 104, 105, 106, 107, 501, 505, 506, 507, 508, 513});
}

std::optional<Remixing> ReadRemixing(SettingsGroup group)
{
    // This downmix mode is among the unrestricted ones, so the default passes CanDownmix whatever
    // the layout.
    constexpr int kUsualMode = 501;
    if (!group.Int("soundproc.remix.enabled"))
        return std::nullopt;
    const Remixing remixing{SoundChannelMask(group.Int("soundproc.channels", ZDLayoutStereo)),
                            group.Int("soundproc.upmixmode", kUsualMode),
                            group.Int("soundproc.downmixmode", kUsualMode)};
    if (!CanDownmix(remixing.downmixMode, remixing.speakers))
        throw HError{E_FAIL};
    return remixing;
}

std::optional<SoundSampleFormat> ReadSampleFormat(SettingsGroup group)
{
    using enum SoundSampleFormat;
    constexpr struct {
        bool isFloat;
        ULONG bits;
        SoundSampleFormat format;
    } kFormats[] = {{false, 8, UInt8},
                    {false, 16, Int16},
                    {false, 24, Int24},
                    {false, 32, Int32},
                    {true, 32, Float32}};
    if (!group.Int("soundproc.requantize.enabled"))
        return std::nullopt;
    const ULONG bits = group.Unsigned("soundproc.bitdepth", 16);
    const bool isFloat = group.Int("soundproc.float") != 0;
    // Depth and kind have to match in the same row. Float exists only with 32 bits, so a profile
    // that asks for float and leaves the depth at its default of 16 ends in the throw below.
    for (const auto& row : kFormats) {
        if (row.isFloat == isFloat && row.bits == bits)
            return row.format;
    }
    throw HError{E_FAIL};
}

float ReadGain(SettingsGroup group)
{
    constexpr ULONG kUnity = 100, kLoudest = 700;
    const ULONG percent = group.Unsigned("soundproc.ampfactor", kUnity);
    if (percent > kLoudest)
        throw HError{E_FAIL};
    // The cast comes before the division, which keeps the fraction: 150 gives 1.5. The range runs
    // from 0, which is silence, to 700, a gain of 7.
    return static_cast<float>(percent) / kUnity;
}

HRESULT Apply(ISoundProcessor* processor, const Resampling& resampling)
{
    RETURN_IF_FAILED(processor->SetSamplingRate(resampling.rate));
    ComPtr<ISoundResampler> resampler;
    // The quality belongs to a separate interface of the same filter. If that is lacking, the call
    // fails with the new rate already set.
    RETURN_IF_FAILED(Query(processor, resampler));
    return resampler->SetResamplingQuality(resampling.quality);
}

HRESULT Apply(ISoundProcessor* processor, const Remixing& remixing)
{
    ComPtr<ISoundMixer> mixer;
    RETURN_IF_FAILED(Query(processor, mixer));
    RETURN_IF_FAILED(mixer->SetChannelMask(0, remixing.speakers));
    RETURN_IF_FAILED(mixer->SetUpmixMode(0, remixing.upmixMode));
    return mixer->SetDownmixMode(0, remixing.downmixMode);
}

} // namespace

// A setting out of range leaves as an HError thrown by a reader, and a failing filter call as a
// returned HRESULT, so a caller has to expect both.
HRESULT ConfigureSoundProcessor(IUnknown* filter, SettingsGroup group)
{
    if (!group.name)
        return E_POINTER;
    // All is checked before the filter is touched.
    const std::optional<Resampling> resampling = ReadResampling(group);
    const std::optional<Remixing> remixing = ReadRemixing(group);
    const std::optional<SoundSampleFormat> format = ReadSampleFormat(group);
    const float gain = ReadGain(group);

    ComPtr<ISoundProcessor> processor;
    RETURN_IF_FAILED(Query(filter, processor));
    // A stage that is off is skipped, not reset: the filter keeps what it had for it.
    if (resampling)
        RETURN_IF_FAILED(Apply(processor, *resampling));
    if (remixing)
        RETURN_IF_FAILED(Apply(processor, *remixing));
    if (format)
        RETURN_IF_FAILED(processor->SetSampleFormat(*format));
    // Gain has no switch of its own. It is set each time, to 1.0 by default, so a value from an
    // earlier configuration does not linger.
    RETURN_IF_FAILED(processor->SetGain(gain));
    // This interface is optional, and a filter without it counts as configured. Where it exists,
    // all three stages are enabled, whatever the profile leaves off.
    if (const auto stages = Query<ISoundStages>(filter)) {
        RETURN_IF_FAILED(stages->EnableThirdStage(TRUE));
        RETURN_IF_FAILED(stages->EnableSecondStage(TRUE));
        RETURN_IF_FAILED(stages->EnableFirstStage(TRUE));
    }
    return S_OK;
}

} // namespace zelto
