/*
 * Describes a profile's filters as keys of the "filtergraph" object; it writes names and class ids
 * and creates no filter. The two chain writers loop over the stream counts that the ProfileWriter
 * carries and hand each stage to WriteStreamFilter, which indexes the settings object and builds
 * the key's ending. WriteFilter uses the same helper with an empty ending. After a stream's
 * encoder entry, the chain writers also list the media subtypes for that role.
 */
#include "profiles/filter_chains.h"

#include "core/params.h"

#include <dshow.h>
#include <zelto/foreign/classes.h>
#include <zelto/foreign/media_subtypes.h>

namespace zelto::profiles {
namespace {

/// No class stands behind this CLSID: hosts know a stream's list of plug-ins by it.
constexpr GUID kPluginGraph = ZeltoGuid(0x00000018);

// A row that ends early leaves its proxy null, and no proxy key is written for it.
constexpr Filter kVideoStages[] = {
    {kMediaTypeRole, kMediaTypeObject, &CLSID_ZDMediaTypeAdj},
    {kColorspaceRole, kColorspaceObject, &CLSID_ForeignColorspace, &CLSID_ZDColorspaceProxy},
    {kDeinterlacerRole, kDeinterlacerObject, &CLSID_ForeignDeinterlacer, &CLSID_ZDDeinterlaceProxy},
    {kResizerRole, kResizerObject, &CLSID_ForeignResizer, &CLSID_ZDResizerProxy},
    {kFrameRateRole, kFrameRateObject, &CLSID_ForeignFrameRate, &CLSID_ZDFrameRateProxy},
    {kWatermarkRole, kWatermarkObject, &CLSID_ZDWatermark},
    {"video.plugingraph", kVideoPluginsObject, &kPluginGraph},
    {kTeeRole, "preview", &CLSID_ZDVideoTee},
};

constexpr MediaSubtypes kVideoEncoderInputs{
    &MEDIASUBTYPE_YV12,  &MEDIASUBTYPE_IYUV,   &kSubtypeI420,
    &MEDIASUBTYPE_YUY2,  &MEDIASUBTYPE_UYVY,   &MEDIASUBTYPE_RGB24,
    &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_RGB565, &MEDIASUBTYPE_NV12,
};

// Callers append the result straight to a key, so it brings its own leading dot: codec "avc" and
// stream 0 give ".avc.0".
std::string StreamSuffix(const char* codec, ULONG stream)
{
    return '.' + MakeIndexedName(codec, stream);
}

// The name is written in any case, the class and proxy only if given. A null pointer therefore
// doesn't clear a value that an earlier call wrote under the same key.
void WriteEntries(ProfileWriter& out, const Filter& filter, const std::string& object,
                  const std::string& suffix)
{
    const auto key = [&](const char* field) { return MakeName(filter.role, field) + suffix; };
    out.Write(kFilterGraphObject, {Text(key("name"), object)});
    if (filter.clsid)
        out.Write(kFilterGraphObject, {Guid(key("clsid"), *filter.clsid)});
    if (filter.proxy)
        out.Write(kFilterGraphObject, {Guid(key("proxy"), *filter.proxy)});
}

// The ending sits in different places. For "avc" and stream 0 the count is under
// "media_subtype.count.avc.0", but the items are under "media_subtype.avc.0.0",
// "media_subtype.avc.0.1" and so on, each after the role. An empty list writes a count of 0 and no
// items.
void WriteInputs(ProfileWriter& out, const char* role, MediaSubtypes inputs,
                 const std::string& suffix)
{
    const std::string list = MakeName(role, "media_subtype");
    out.Write(kFilterGraphObject, {UI4(MakeName(list, "count") + suffix, inputs.size())});
    for (ULONG i = 0; const GUID* subtype : inputs)
        out.Write(kFilterGraphObject, {Guid(MakeIndexedName(list + suffix, i++), *subtype)});
}

} // namespace

void WriteFilter(ProfileWriter& out, const Filter& filter)
{
    WriteEntries(out, filter, filter.object, "");
}

void WriteStreamFilter(ProfileWriter& out, const Filter& filter, const char* codec, ULONG stream)
{
    WriteEntries(out, filter, MakeIndexedName(filter.object, stream), StreamSuffix(codec, stream));
}

void WriteVideoChains(ProfileWriter& out, const char* codec, const char* object,
                      const GUID& encoder)
{
    for (ULONG i = 0; i < out.Streams().video; ++i) {
        for (const Filter& stage : kVideoStages)
            WriteStreamFilter(out, stage, codec, i);
        WriteStreamFilter(out, {kVideoEncoderRole, object, &encoder}, codec, i);
        WriteInputs(out, kVideoEncoderRole, kVideoEncoderInputs, StreamSuffix(codec, i));
    }
}

void WriteAudioChains(ProfileWriter& out, const char* codec, const char* object, AudioPath path,
                      MediaSubtypes inputs)
{
    // Shares `object` with the encoder, so for one stream both roles name the same indexed
    // settings object. The plug-ins have an object of their own.
    const Filter soundProcessor{kSoundProcessorRole, object, &CLSID_ForeignSoundProcessor,
                                &CLSID_ZDSoundProcProxy};
    const Filter plugins{"audio.plugingraph", kAudioPluginsObject, &kPluginGraph};
    const Filter encoder{kAudioEncoderRole, object, &CLSID_ForeignAudioEncoder,
                         &CLSID_ZDAudioEncProxy};
    // The profile model finds a stream's settings by this role's name, with or without a filter.
    const Filter noEncoder{kAudioEncoderRole, object};

    for (ULONG i = 0; i < out.Streams().audio; ++i) {
        if (path != AudioPath::PassedThrough)
            WriteStreamFilter(out, soundProcessor, codec, i);
        if (path == AudioPath::Encoded)
            WriteStreamFilter(out, plugins, codec, i);
        // For the two paths without an encoder this writes the name key alone.
        WriteStreamFilter(out, path == AudioPath::Encoded ? encoder : noEncoder, codec, i);
        // Written for every path, also where no encoder class is named.
        WriteInputs(out, kAudioEncoderRole, inputs, StreamSuffix(codec, i));
    }
}

} // namespace zelto::profiles
