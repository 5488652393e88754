/*
 * Fits one audio stream's encoder settings to a source, and estimates its bitrate, by reading and
 * writing the profile's parameter set. Both bitrate-driven methods meet in OptimizeStream, which
 * picks the codec's calculation and, if write is set, hands the result to StoreSettings. Optimize
 * takes another path, straight to DeriveAudioValues. Each entry point builds an AudioStream from
 * the set and a stream index for that one call, so nothing is cached between calls.
 */
#include "profilemodel/profile_audio.h"

#include "profilemodel/audio_derivation.h"
#include "profilemodel/audio_settings.h"

namespace zelto {
namespace {

constexpr char kBitDepthKey[] = "soundproc.bitdepth";

// The AAC calculation fills the result itself and can fail; those for MP3 and AMR return a record
// that SetOut hands over. Any other codec, PCM included, ends in E_FAIL.
HRESULT CalculateSettings(const AudioStream& stream, const std::string& mode,
                          const ZDAudioFormat& source, ULONG bitrate, ZDAudioFormat& result)
{
    const std::string codec = stream.Codec();
    if (codec == "aac")
        return CalculateAacSettings(stream.Set(), source, bitrate, result);
    if (codec == "mp3")
        return SetOut(&result, CalculateMp3Settings(stream.Set(), source, bitrate));
    if (codec != "amr")
        return E_FAIL;
    // The word must be exactly that of the entry found for it; a lookup that lands on another
    // entry becomes E_INVALIDARG.
    if (mode != FindAudioMode(codec, mode)->word)
        return E_INVALIDARG;
    return SetOut(&result, CalculateAmrSettings(stream.Set(), source, bitrate));
}

// Values are written one by one with no rollback, so a failure leaves the earlier ones in the set.
HRESULT StoreSettings(const AudioStream& stream, const std::string& mode,
                      const ZDAudioFormat& format)
{
    IZDParamSet* set = stream.Set();
    const std::string codec = stream.Codec();
    const std::string encoder = stream.NamedGroup(kAudioEncoderRole);
    if (codec != "mp3")
        RETURN_IF_FAILED(stream.StoreMode(mode));
    if (codec == "aac") {
        // The quality is derived from the same bitrate, layout and sampling rate that are stored
        // below, which keeps the two in step.
        const float quality =
            BitrateToQuality(format.bitrate, format.channelLayout, format.samplingRate);
        RETURN_IF_FAILED(SetParamFloat(set, quality, "audio.quality", encoder));
    }
    RETURN_IF_FAILED(SetParamUI4(set, format.bitDepth, kBitDepthKey, encoder));
    RETURN_IF_FAILED(SetParamInt(set, format.isFloat, "soundproc.float", encoder));
    RETURN_IF_FAILED(SetParamUI4(set, format.samplingRate, kSamplingRateKey, encoder));
    RETURN_IF_FAILED(SetParamUI4(set, format.bitrate, kAudioBitrateKey, encoder));
    return IgnoreRefusal(SetParamInt(set, format.channelLayout, kChannelLayoutKey, encoder));
}

HRESULT OptimizeStream(const AudioStream& stream, const std::string& mode,
                       const ZDSourceAudio* source, const ZDAudioFormat* target,
                       ZDAudioFormat* result, BOOL write)
{
    // Checked before the automatic switch is read, so a null pointer is an error even for a stream
    // that is not automatic.
    if (!source || !target || !result)
        return E_POINTER;
    const std::string encoder = stream.NamedGroup(kAudioEncoderRole);
    // With the switch at 0 the call succeeds and leaves both the set and the caller's result as
    // they were.
    if (GetParamInt(stream.Set(), "auto.automatic", encoder) == 0)
        return S_OK;
    if (const std::string codec = stream.Codec(); codec == "ac3" || codec == "dts") {
        // Passed through. The rest of the result is whatever the caller left there, so not stored.
        result->bitrate = source->format.bitrate;
        return write ? IgnoreRefusal(
                           SetParamUI4(stream.Set(), result->bitrate, kAudioBitrateKey, encoder))
                     : S_OK;
    }
    RETURN_IF_FAILED(CalculateSettings(stream, mode, source->format, target->bitrate, *result));
    return write ? StoreSettings(stream, mode, *result) : S_OK;
}

ULONG EstimateBitrate(const AudioStream& stream, ULONG sourceBitrate)
{
    const std::string codec = stream.Codec();
    if (codec.empty() || codec == "ac3")
        return sourceBitrate;
    const std::string encoder = stream.NamedGroup(kAudioEncoderRole);
    const auto read = [&](const char* key) { return GetParamUI4(stream.Set(), key, encoder); };
    if (codec != "pcm")
        return read(kAudioBitrateKey);
    // The cast makes the whole product floating-point, so large settings can't wrap in 32 bits
    // before Saturate. 48000 Hz × 16 bits × 2 channels gives 1536000 bit/s.
    return Saturate(static_cast<double>(read(kSamplingRateKey)) * read(kBitDepthKey) *
                    ChannelCountFromLayout(read(kChannelLayoutKey)));
}

} // namespace

STDMETHODIMP CProfileAudio::OptimizeModeToBitrate(BSTR mode, const ZDSourceAudio* source,
                                                  const ZDAudioFormat* target,
                                                  ZDAudioFormat* result, ULONG stream, BOOL write)
{
    return Guarded([&] {
        return OptimizeStream({ParamSet(), stream}, ToAnsi(mode ? mode : L""), source, target,
                              result, write);
    });
}

STDMETHODIMP CProfileAudio::OptimizeToBitrate(const ZDSourceAudio* source,
                                              const ZDAudioFormat* target, ZDAudioFormat* result,
                                              ULONG stream, BOOL write)
{
    return Guarded([&] {
        const AudioStream audio(ParamSet(), stream);
        return OptimizeStream(audio, audio.Mode(), source, target, result, write);
    });
}

STDMETHODIMP CProfileAudio::GetEstimatedBitrate(ULONG stream, ULONG* bitrate, ULONG sourceBitrate)
{
    return Guarded([&] {
        RETURN_IF_FAILED(SetOut(bitrate, EstimateBitrate({ParamSet(), stream}, sourceBitrate)));
        // An estimate of 0 is still written to the caller but reported as a failure, which ends
        // the calculator's GetEstimatedSizes.
        return *bitrate != 0 ? S_OK : E_FAIL;
    });
}

STDMETHODIMP CProfileAudio::Optimize(const ZDSourceAudio* source, ZDAudioFormat* result,
                                     ULONG stream, BOOL write)
{
    if (!source || !result)
        return E_POINTER;
    return Guarded([&] {
        return DeriveAudioValues({ParamSet(), stream}, source->format, *result, write);
    });
}

} // namespace zelto
