/*
 * Works out the mode, sampling rate, bit rate and layout of a stream one value at a time, then
 * stores them on request. DeriveAudioValues clears the result and passes the four value names to
 * DeriveValues, with Calculate as the callback that fills in one value. The choices feed on each
 * other through m_mode and m_result: an AAC mode needs layout and bit rate, an AAC bit rate needs
 * mode, layout and sampling rate. The order of the calls therefore decides what a choice can see,
 * and a value not yet obtained is 0 or empty.
 */
#include "profilemodel/audio_derivation.h"

#include "profilemodel/derived_values.h"

namespace zelto {
namespace {

// Calculate compares against the same constants that DeriveAudioValues passes on. A name added to
// only one of the two places ends in E_INVALIDARG or is not derived.
constexpr char kMode[] = "audio.mode";
constexpr char kSamplingRate[] = "audio.samplerate";
constexpr char kBitrate[] = "audio.bitrate";
constexpr char kChannels[] = "audio.channels";

// Each value is computed from those already in the result. One that cannot be clamped stays as it
// is, and is refused when it is to be stored.
class AudioDerivation {
public:
    AudioDerivation(const AudioStream& stream, const ZDAudioFormat& source, ZDAudioFormat& result)
        : m_stream(stream), m_codec(stream.Codec()), m_source(source), m_result(result)
    {
    }

    HRESULT Calculate(const std::string& value, ZDCalcType type);
    void Write() const;

private:
    HRESULT CalculateMode(ZDCalcType type);
    HRESULT CalculateSamplingRate(ZDCalcType type);
    HRESULT CalculateBitrate(ZDCalcType type);
    HRESULT CalculateChannels(ZDCalcType type);

    HRESULT ChooseAacMode();
    HRESULT ChooseSamplingRate();
    HRESULT ChooseAacBitrate();
    HRESULT ChooseAmrBitrate();
    HRESULT ChooseMp3Bitrate();
    ULONG ChooseLayout() const;

    ULONG Layout() const { return m_result.channelLayout; }
    // Whether the codec's table of combinations knows the layout.
    bool HasTable() const
    {
        // The channel count is tested first because the bounds of aac run from mono to 7.1 and
        // would let through a code in between that is no layout. The pointer from FindAudioMode is
        // used unchecked, so call this for codecs in the mode table only, as the aac and mp3 paths
        // do.
        return ChannelCountFromLayout(Layout()) &&
               FindAudioMode(m_codec)->layouts.Contains(Layout());
    }

    const AudioStream& m_stream;
    const std::string m_codec;
    // Refers to the by-value parameter of DeriveAudioValues, so the object must not outlive that
    // call.
    const ZDAudioFormat& m_source;
    ZDAudioFormat& m_result;
    // Not part of the result; it reaches the stream through Write alone.
    std::string m_mode;
};

HRESULT AudioDerivation::Calculate(const std::string& value, ZDCalcType type)
{
    if (value == kMode)
        return CalculateMode(type);
    if (value == kSamplingRate)
        return CalculateSamplingRate(type);
    if (value == kBitrate)
        return CalculateBitrate(type);
    if (value == kChannels)
        return CalculateChannels(type);
    return E_INVALIDARG;
}

HRESULT AudioDerivation::CalculateMode(ZDCalcType type)
{
    switch (type) {
    case ZDCalcTypeProfile:
        m_mode = m_stream.Mode();
        return S_OK;
    case ZDCalcTypeSource:
        return E_NOTIMPL;
    case ZDCalcTypeCalculate:
        // Other codecs succeed with the mode left empty. For amr a calculated bit rate then fails,
        // as ChooseAmrBitrate wants a word that matches.
        return m_codec == "aac" ? ChooseAacMode() : S_OK;
    }
    return E_INVALIDARG;
}

HRESULT AudioDerivation::ChooseAacMode()
{
    // For stereo, 40000 bit/s tries ps first, 48000 tries he first, and 96000 tries lc first.
    constexpr ULONG kParametricBelow = 48'000;
    if (!HasTable())
        return E_FAIL;
    for (const AacMode candidate :
         AacModePreference(Layout(), m_result.bitrate, kParametricBelow)) {
        const AudioMode& mode = AudioModeOf(candidate);
        // The layout test drops ps for everything but stereo, as the preference list names all
        // three modes whatever the layout.
        if (mode.layouts.Contains(Layout()) && m_stream.OffersMode(mode.word)) {
            m_mode = mode.word;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT AudioDerivation::CalculateSamplingRate(ZDCalcType type)
{
    switch (type) {
    case ZDCalcTypeProfile:
        m_result.samplingRate = m_stream.GetSamplingRate();
        return S_OK;
    case ZDCalcTypeSource:
        m_result.samplingRate = m_source.samplingRate;
        break;
    case ZDCalcTypeCalculate:
        RETURN_IF_FAILED(ChooseSamplingRate());
        break;
    default:
        return E_INVALIDARG;
    }
    // Rates from the source and calculated ones are fitted to the stream; the profile's own value
    // has returned above, unfitted.
    m_stream.FitSamplingRate(m_result.samplingRate, OutOfRange::Clamp);
    return S_OK;
}

HRESULT AudioDerivation::ChooseSamplingRate()
{
    ULONG& rate = m_result.samplingRate;
    if (m_codec == "amr")
        return SetOut(&rate, m_mode == "wb" ? 16000 : 8000);
    if (m_codec != "aac" && m_codec != "mp3")
        return S_OK;
    if (!HasTable())
        return E_FAIL;
    if (m_codec == "mp3") {
        // For stereo at 128000 bit/s the step is 11, whose row prefers step 7, so the rate becomes
        // 44100 Hz.
        const ULONG bitrateStep = kMp3Steps.BitrateIndex(m_result.bitrate);
        return SetOut(&rate, kSamplingRates[Mp3Combinations(Layout())[bitrateStep].preferred]);
    }
    const AacMode mode = AacModeIndex(m_mode);
    const Bounds steps = AacSamplingRateSteps(mode);
    // Searching upwards makes the lowest fitting rate win. With he, stereo and 64000 bit/s (step
    // 7), the rows for 16000 and 22050 Hz end at steps 4 and 6, and 24000 Hz is taken. With he,
    // mono and 80000 bit/s no row reaches step 8, and the call fails.
    for (ULONG step = steps.min; step <= steps.max; ++step) {
        if (AacBitrateSteps(mode, Layout(), step)
                .Contains(kAacSteps.BitrateIndex(m_result.bitrate)))
            return SetOut(&rate, kSamplingRates[step]);
    }
    return E_FAIL;
}

HRESULT AudioDerivation::CalculateBitrate(ZDCalcType type)
{
    switch (type) {
    case ZDCalcTypeProfile:
        m_result.bitrate = m_stream.GetBitrate();
        return S_OK;
    case ZDCalcTypeSource:
        return E_NOTIMPL;
    case ZDCalcTypeCalculate:
        RETURN_IF_FAILED(m_codec == "aac"   ? ChooseAacBitrate()
                         : m_codec == "amr" ? ChooseAmrBitrate()
                         : m_codec == "mp3" ? ChooseMp3Bitrate()
                                            : E_NOTIMPL);
        m_stream.FitBitrate(m_result.bitrate, OutOfRange::Clamp);
        return S_OK;
    }
    return E_FAIL;
}

// The profile's default, as far as the sampling rate allows it.
HRESULT AudioDerivation::ChooseAacBitrate()
{
    const AacMode mode = AacModeIndex(m_mode);
    const ULONG rateStep = kAacSteps.SamplingRateIndex(m_result.samplingRate);
    // AacModeIndex turns an empty or unknown word into lc, so the comparison of the words catches
    // it. The rate step must lie within the mode's range, because AacBitrateSteps uses it as a
    // table index without checking.
    if (!HasTable() || m_mode != AudioModeOf(mode).word ||
        !AacSamplingRateSteps(mode).Contains(rateStep))
        return E_FAIL;
    const AudioLimits limits = GetEnabledLimits(m_stream.Set(), AudioModeOf(mode), Layout());
    const Bounds allowed = AacBitrateSteps(mode, Layout(), rateStep);
    // With lc, stereo and 22050 Hz the steps 1 to 13 are allowed, so a default of 256000 comes
    // down to 192000. A layout that is not enabled has a default of 0 and gets the lowest allowed
    // step.
    m_result.bitrate =
        kAudioBitrates[allowed.Clamp(kAacSteps.BitrateIndex(limits.bitrate.proposed))];
    return S_OK;
}

HRESULT AudioDerivation::ChooseAmrBitrate()
{
    const AudioMode& mode = *FindAudioMode(m_codec, m_mode);
    // FindAudioMode falls back to nb for an unknown word, which must not pass for a match.
    if (m_mode != mode.word)
        return E_FAIL;
    // Both amr modes include mono, so the optional holds a value here.
    m_result.bitrate = ReadAudioLimits(m_stream.Set(), mode, ZDLayoutMono, m_stream.Constraints())
                           ->bitrate.proposed;
    return S_OK;
}

// The nearest to the bit rate so far that the sampling rate allows.
HRESULT AudioDerivation::ChooseMp3Bitrate()
{
    if (!HasTable())
        return E_FAIL;
    // Rates above 48000 Hz end up as step 9, which no row allows, so they fail below.
    const ULONG rateStep = kMp3Steps.SamplingRateIndex(m_result.samplingRate);
    const auto rows = Mp3Combinations(Layout());
    std::optional<Bounds> allowed;
    for (ULONG step = 0; step < rows.size(); ++step) {
        // Rows are indexed by bit-rate step, so this collects the first and last bit rate that
        // permit the sampling rate. Stereo at 16000 Hz (step 3) gives steps 2 to 5, and 128000
        // bit/s comes down to 48000. Taking just the two ends relies on the matching rows being
        // adjacent.
        if (rows[step].allowed.Contains(rateStep))
            allowed = Bounds{allowed ? allowed->min : step, step};
    }
    if (!allowed)
        return E_FAIL;
    m_result.bitrate = kAudioBitrates[allowed->Clamp(kMp3Steps.BitrateIndex(m_result.bitrate))];
    return S_OK;
}

HRESULT AudioDerivation::CalculateChannels(ZDCalcType type)
{
    switch (type) {
    case ZDCalcTypeProfile:
        m_result.channelLayout = m_stream.GetChannels();
        return S_OK;
    case ZDCalcTypeSource:
    case ZDCalcTypeCalculate:
        m_result.channelLayout = type == ZDCalcTypeSource ? m_source.channelLayout : ChooseLayout();
        m_stream.FitChannels(m_result.channelLayout, OutOfRange::Clamp);
        return S_OK;
    }
    return E_INVALIDARG;
}

ULONG AudioDerivation::ChooseLayout() const
{
    const ULONG bitrate = m_result.bitrate;
    // Both limits are exclusive: 192000 gives 5.1, 256000 gives 7.1, while 160000 and 320000 give
    // stereo.
    if (m_codec == "aac" && m_mode == "he" && bitrate > 160'000 && bitrate < 320'000)
        return bitrate < 256'000 ? ZDLayout5_1 : ZDLayout7_1;
    if (m_codec == "aac" || m_codec == "mp3")
        return ZDLayoutStereo;
    return m_codec == "amr" ? ZDLayoutMono : Layout();
}

// Mode and layout go first, as they decide the limits of the rates. The setters' results are
// dropped on purpose: a refused value stays, and the others are stored.
void AudioDerivation::Write() const
{
    m_stream.SetMode(m_mode);
    m_stream.SetChannels(m_result.channelLayout);
    m_stream.SetSamplingRate(m_result.samplingRate);
    m_stream.SetBitrate(m_result.bitrate);
}

} // namespace

HRESULT DeriveAudioValues(const AudioStream& stream, ZDAudioFormat source, ZDAudioFormat& result,
                          bool write)
{
    // The source is a copy, so clearing the result does no harm when a caller passes the same
    // format for both.
    result = {};
    AudioDerivation derivation(stream, source, result);
    // A failure returns before Write, so a partial result is not stored.
    RETURN_IF_FAILED(DeriveValues(stream.Set(), {kMode, kSamplingRate, kBitrate, kChannels},
                                  std::bind_front(&AudioDerivation::Calculate, &derivation))
                         .hr);
    if (write && !stream.IsLocked())
        derivation.Write();
    return S_OK;
}

} // namespace zelto
