/*
 * Reads, checks and stores the mode, channel layout, sampling rate and bit rate of an audio
 * stream. A setter runs the matching check with Refuse and writes nothing unless it succeeds; with
 * Clamp, a Fit function changes the caller's variable and leaves the set alone. Rates are judged
 * against the mode and layout stored at that moment, so store those two first. SetChannels does
 * not look again at rates that are already stored.
 */
#include "profilemodel/audio_stream.h"

#include "profilemodel/codec_catalogue.h"

namespace zelto {
namespace {

const RateSteps* StepsOf(const std::string& codec)
{
    return codec == "aac" ? &kAacSteps : codec == "mp3" ? &kMp3Steps : nullptr;
}

} // namespace

ULONG AudioStream::GetBitrate() const
{
    return GetParamUI4(Set(), kAudioBitrateKey, Encoder());
}

ULONG AudioStream::GetChannels() const
{
    return GetParamInt(Set(), kChannelLayoutKey, Encoder());
}

ULONG AudioStream::GetSamplingRate() const
{
    return GetParamUI4(Set(), kSamplingRateKey, Encoder());
}

// A layout without channels fails even when clamping. Otherwise clamping swaps a layout that is
// too wide for the one that belongs to the maximum count, so six channels under a limit of 2
// become the two-channel layout.
HRESULT AudioStream::FitChannels(ULONG& layout, OutOfRange outOfRange) const
{
    const ULONG count = ChannelCountFromLayout(layout);
    if (count == 0)
        return E_FAIL;
    const ULONG most = GetParamUI4(Set(), "audio.channels.max", Constraints());
    if (count <= most)
        return S_OK;
    if (outOfRange == OutOfRange::Refuse)
        return E_INVALIDARG;
    layout = LayoutFromChannelCount(most);
    return layout ? S_OK : E_FAIL;
}

HRESULT AudioStream::Fit(AudioChoice AudioLimits::*quantity, ULONG& value,
                         OutOfRange outOfRange) const
{
    // Only the rates of these codecs can be chosen; for any other the bounds are 0.
    Bounds bounds;
    // If no limits are found, the bounds stay 0 to 0: Refuse then accepts nothing but 0, and Clamp
    // turns 128000 into 0.
    if (const std::string codec = Codec(); StepsOf(codec) || codec == "amr") {
        const AudioMode& mode = *FindAudioMode(codec, Mode());
        if (const auto limits = ReadAudioLimits(Set(), mode, GetChannels(), Constraints())) {
            if (codec == "aac" && !limits->enabled)
                return E_FAIL;
            bounds = *limits.*quantity;
        }
    }
    if (outOfRange == OutOfRange::Refuse)
        return bounds.Contains(value) ? S_OK : E_INVALIDARG;
    value = bounds.Clamp(value);
    return S_OK;
}

HRESULT AudioStream::FitSamplingRate(ULONG& rate, OutOfRange outOfRange) const
{
    RETURN_IF_FAILED(Fit(&AudioLimits::samplingRate, rate, outOfRange));
    // The step is looked up after clamping. Refuse skips this, so a rate between two steps passes
    // if it is within bounds.
    if (const RateSteps* steps = StepsOf(Codec()); steps && outOfRange == OutOfRange::Clamp)
        rate = kSamplingRates[steps->SamplingRateIndex(rate)];
    return S_OK;
}

HRESULT AudioStream::FitBitrate(ULONG& bitrate, OutOfRange outOfRange) const
{
    RETURN_IF_FAILED(Fit(&AudioLimits::bitrate, bitrate, outOfRange));
    if (outOfRange == OutOfRange::Refuse)
        return S_OK;
    // AMR has no step table here; its bit rates come from the stored mode's own list.
    const std::string codec = Codec();
    if (const RateSteps* steps = StepsOf(codec))
        bitrate = kAudioBitrates[steps->BitrateIndex(bitrate)];
    else if (codec == "amr")
        bitrate = AmrBitrate(FindAudioMode(codec, Mode())->bitrates, bitrate);
    return S_OK;
}

bool AudioStream::OffersMode(const std::string& mode) const
{
    return IsAudioCodecMode(Set(), Codec(), mode);
}

HRESULT AudioStream::SetMode(const std::string& mode) const
{
    return OffersMode(mode) ? StoreMode(mode) : E_FAIL;
}

HRESULT AudioStream::SetChannels(ULONG layout) const
{
    RETURN_IF_FAILED(FitChannels(layout, OutOfRange::Refuse));
    return SetParamInt(Set(), layout, kChannelLayoutKey, Encoder());
}

HRESULT AudioStream::SetSamplingRate(ULONG rate) const
{
    RETURN_IF_FAILED(FitSamplingRate(rate, OutOfRange::Refuse));
    return SetParamUI4(Set(), rate, kSamplingRateKey, Encoder());
}

HRESULT AudioStream::SetBitrate(ULONG bitrate) const
{
    RETURN_IF_FAILED(FitBitrate(bitrate, OutOfRange::Refuse));
    return SetParamUI4(Set(), bitrate, kAudioBitrateKey, Encoder());
}

} // namespace zelto
