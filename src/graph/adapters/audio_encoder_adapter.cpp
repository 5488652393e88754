/*
 * Configures an audio encoder from a profile: the codec first, then bit rate, quality and rate
 * control, and the output format last. The codec's names are stored with the filter graph under
 * the number of the stream, which is taken from the end of the filter's object name. In a two-pass
 * AAC encoding the passes meet through the parameter set: the first leaves the name of the
 * statistics file there, and the second reads it and hands the file to the proxy.
 */
#include "graph/adapters/adapters.h"

#include "core/two_pass_file.h"
#include "graph/roles.h"

#include <zelto/foreign/filters.h>

#include <charconv>

namespace zelto {
namespace {

struct CodecName {
    std::string_view codec;
    std::string_view mode; // empty: any
    AudioCodec code;
};

constexpr CodecName kCodecNames[] = {
    {"mp3", "", AudioCodec::Mp3},     {"mp2", "", AudioCodec::Mp2},
    {"aac", "he", AudioCodec::AacHe}, {"aac", "lc", AudioCodec::AacLc},
    {"aac", "ps", AudioCodec::AacPs}, {"amr", "nb", AudioCodec::AmrNb},
    {"amr", "wb", AudioCodec::AmrWb},
};

// Gives a row of the static table, so the result stays valid after the names are gone. An "mp3"
// matches with any mode, but "aac" needs one of its listed modes, and with an empty mode it finds
// nothing.
const CodecName* AudioCodecFromName(std::string_view codec, std::string_view mode)
{
    for (const CodecName& row : kCodecNames) {
        if (row.codec == codec && (row.mode.empty() || row.mode == mode))
            return &row;
    }
    return nullptr;
}

int StreamIndexFromObjectName(std::string_view name)
{
    // Without a dot, rfind gives npos, and npos + 1 wraps round to 0.
    name.remove_prefix(name.rfind('.') + 1); // nothing, if there is no dot
    int index = 0;
    // Leaves the index at 0 if no number follows, so "encoder.2" gives 2 and "encoder" gives 0.
    std::from_chars(name.data(), name.data() + name.size(), index);
    return index;
}

struct AudioRateControl {
    AudioRateMode mode;
    AudioPass pass;
};

// By the profile's "rate_control".
constexpr AudioRateControl kAacRateControls[] = {
    {AudioRateMode::Average, AudioPass::Only},   {AudioRateMode::ByQuality, AudioPass::Only},
    {AudioRateMode::Constant, AudioPass::Only},  {AudioRateMode::Average, AudioPass::First},
    {AudioRateMode::Average, AudioPass::Second},
};

HRESULT SetAacRateControl(IAudioEncoder& encoder, SettingsGroup group, SpentTwoPassFile& spent)
{
    const auto index = static_cast<unsigned>(GetParamInt(group.set, "rate_control"));
    // As unsigned, a negative value becomes a large one, so -1 falls back to the first row just as
    // 5 does: average rate in a single pass.
    const auto [mode, pass] = kAacRateControls[index < std::size(kAacRateControls) ? index : 0];
    encoder.SetRateMode(mode);
    encoder.SetPass(pass);

    std::wstring file = GetParamString(group.set, kTwoPassFileKey, group.name);
    // A usable file that the profile names is kept. Otherwise the new name has to be written back,
    // since the second pass looks for it under the same key and object.
    if (pass == AudioPass::First && !IsUsableTwoPassFile(file)) {
        RETURN_IF_FAILED(EnsureTwoPassTempFile(file));
        RETURN_IF_FAILED(SetParamString(group.set, file, kTwoPassFileKey, group.name));
    }
    RETURN_IF_FAILED(encoder.SetTwoPassFile(file.c_str()));
    if (pass != AudioPass::Second)
        return S_OK;
    if (!IsUsableTwoPassFile(file))
        return E_FAIL;
    // Only the second pass hands the file over; after the first it is still needed. This comes
    // last, when the encoder has accepted the name and the file has proved usable.
    spent.Reset(file);
    return S_OK;
}

HRESULT SetOutputFormat(IUnknown* filter, SettingsGroup group)
{
    ComPtr<IAudioEncoderOutput> output;
    RETURN_IF_FAILED(Query(filter, output));
    RETURN_IF_FAILED(output->SetEndOfStreamFormatting(group.Int("audio.eosformatting")));
    RETURN_IF_FAILED(output->SetSampleFormatting(group.Int("audio.sampleformatting")));
    // Zero leaves the encoder's own unit size in place.
    if (const ULONG unitSize = group.Unsigned("audio.unitsize"))
        RETURN_IF_FAILED(output->SetUnitSize(unitSize));
    return S_OK;
}

HRESULT ConfigureAudioEncoder(IUnknown* filter, SettingsGroup group, SpentTwoPassFile& spent)
{
    ComPtr<IAudioEncoder> encoder;
    RETURN_IF_FAILED(Query(filter, encoder));
    // Has to come before the lambda below, which makes a string_view of the name; a null pointer
    // is not allowed there.
    if (!group.name)
        return E_FAIL;
    const auto streamText = [&, stream = StreamIndexFromObjectName(group.name)](const char* key) {
        return GetParamAnsi(group.set, MakeIndexedName(key, stream), kFilterGraphObject);
    };
    const CodecName* codec =
        AudioCodecFromName(streamText(kAudioCodecKey), streamText("audio.stream.codec.mode"));
    if (!codec)
        return E_FAIL;
    RETURN_IF_FAILED(encoder->SetCodec(codec->code));
    encoder->SetTransport(0);

    const ULONG bitRate = group.Unsigned("audio.bitrate");
    // Without a bit rate the work ends early: the codec and transport are set, but quality, rate
    // control and output format stay as they were.
    if (bitRate == 0)
        return S_FALSE;
    encoder->SetBitRate(bitRate);
    encoder->SetQuality(static_cast<float>(GetParamDouble(group.set, "audio.quality", group.name)));
    if (codec->codec == "aac") {
        RETURN_IF_FAILED(SetAacRateControl(*encoder, group, spent));
    } else {
        // For the other codecs the profile's "rate_control" is not consulted.
        encoder->SetRateMode(AudioRateMode::Constant);
        encoder->SetPass(AudioPass::Only);
    }
    return SetOutputFormat(filter, group);
}

} // namespace

HRESULT CAudioEncProxy::ApplyParamSet(IZDParamSet* set, const char* object)
{
    if (!WrappedFilter())
        return E_FAIL;
    return set ? ConfigureAudioEncoder(WrappedFilter(), {set, object}, m_secondPassFile)
               : E_POINTER;
}

} // namespace zelto
