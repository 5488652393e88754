/*
 * Lists what the profile's encoders can do: audio codecs with their modes, layouts and bitrates,
 * and the media subtypes of an audio or video stream. Audio records are built by crossing each
 * codec's modes with the channel layouts and keeping the bitrates that the limits allow. Subtypes
 * are read from indexed lists in the parameter set. Both kinds of answer come from the set at the
 * time of the call.
 */
#include "profilemodel/profile_capabilities.h"

#include "profilemodel/audio_limits.h"
#include "profilemodel/codec_catalogue.h"
#include "profilemodel/profile_stream.h"

#include <algorithm>

namespace zelto {
namespace {

using Capabilities = std::vector<ZDAudioCapability>;

ZDAudioCapability NamedCapability(std::string_view codec, std::string_view mode)
{
    ZDAudioCapability record{};
    // One byte less than the field is copied into a zeroed record, so a long name is cut but
    // always ends in a null character.
    codec.copy(record.codec, sizeof record.codec - 1);
    mode.copy(record.mode, sizeof record.mode - 1);
    return record;
}

void AddAudioCapabilities(const AudioMode& mode, ULONG layout, const AudioLimits& limits,
                          Capabilities& records)
{
    ZDAudioCapability record = NamedCapability(mode.codec, mode.word);
    record.channels = layout;
    record.samplingRate = limits.samplingRate.proposed;
    // Bit n stands for entry n of kSamplingRates: if just the second and third rates are allowed,
    // the mask is 6. Reordering that table changes the meaning of the mask for callers.
    for (std::size_t bit = 0; bit < std::size(kSamplingRates); ++bit)
        record.samplingRates |= ULONG{limits.samplingRate.Contains(kSamplingRates[bit])} << bit;

    // A mode without a bitrate list still gets one candidate, 0, which must pass the limits like
    // any other.
    static constexpr ULONG kUncompressed[] = {0};
    for (const ULONG bitrate :
         mode.bitrates.empty() ? std::span<const ULONG>(kUncompressed) : mode.bitrates) {
        record.bitrate = bitrate;
        record.isDefault = bitrate == limits.bitrate.proposed;
        if (limits.bitrate.Contains(bitrate))
            records.push_back(record);
    }
}

void AddCodec(IZDParamSet* set, const std::string& codec, Capabilities& records)
{
    // Codecs that are passed through get one record with just the name; its other fields stay 0.
    if (codec == "ac3" || codec == "dts")
        records.push_back(NamedCapability(codec, ""));
    for (const AudioMode& mode : AudioModes()) {
        if (mode.codec != codec)
            continue;
        for (const ULONG layout : kChannelLayouts) {
            if (const AudioLimits limits = GetEnabledLimits(set, mode, layout); limits.enabled)
                AddAudioCapabilities(mode, layout, limits, records);
        }
    }
}

std::string SubtypeKey(const ProfileStream& stream, int kind, const char* suffix)
{
    return stream.Key(KindKey(static_cast<ZDStreamKind>(kind), suffix));
}

} // namespace

STDMETHODIMP CProfileCapabilities::GetAudioCapabilities(ULONG* count, ZDAudioCapability** records)
{
    if (!count || !records)
        return E_POINTER;
    *count = 0;
    *records = nullptr;
    return Guarded([&] {
        const ComPtr<IZDParamSet> set = ParamSet();
        Capabilities found;
        const ULONG codecs = GetAudioCodecCount(set);
        for (ULONG i = 0; i < codecs; ++i)
            AddCodec(set, GetCodecName(set, ZDStreamAudio, i).value_or(""), found);
        *records = static_cast<ZDAudioCapability*>(CoTaskMemAlloc(std::span(found).size_bytes()));
        // An empty list is no error: CoTaskMemAlloc gives a valid pointer for 0 bytes too, so on
        // success the caller always has a block to free.
        if (!*records)
            return E_OUTOFMEMORY;
        std::ranges::copy(found, *records);
        // The count is set last and stays 0 on every earlier exit.
        return SetOut(count, found.size());
    });
}

STDMETHODIMP CProfileCapabilities::GetMediaSubtypeCount(int kind, ULONG stream, ULONG* count)
{
    if (!count)
        return E_POINTER;
    if (kind != ZDStreamAudio && kind != ZDStreamVideo)
        return E_INVALIDARG;
    return Guarded([&] {
        const ProfileStream encoder(ParamSet(), static_cast<ZDStreamKind>(kind), stream);
        // A stream that does not exist is the caller's mistake, E_INVALIDARG; one that exists
        // without a codec has no list to count, E_FAIL.
        if (!encoder.Exists())
            return E_INVALIDARG;
        if (encoder.Codec().empty())
            return E_FAIL;
        const std::string key = SubtypeKey(encoder, kind, "encoder.media_subtype.count");
        return SetOut(count, GetListCount(encoder.Set(), key, kFilterGraphObject));
    });
}

STDMETHODIMP CProfileCapabilities::GetMediaSubtype(int kind, ULONG stream, ULONG index,
                                                   GUID* subtype)
{
    ULONG count = 0;
    // The count call also checks the kind, the stream and its codec, which is why none of these is
    // tested again below.
    RETURN_IF_FAILED(subtype ? GetMediaSubtypeCount(kind, stream, &count) : E_POINTER);
    if (index >= count)
        return E_INVALIDARG;
    return Guarded([&] {
        const ProfileStream encoder(ParamSet(), static_cast<ZDStreamKind>(kind), stream);
        const std::string list = SubtypeKey(encoder, kind, "encoder.media_subtype");
        return SetOut(
            subtype, GetParamGuid(encoder.Set(), MakeIndexedName(list, index), kFilterGraphObject));
    });
}

} // namespace zelto
