/*
 * Looks up codecs and their modes in a profile by building each key from the stream kind, codec
 * name and index.
 */
#include "profilemodel/codec_catalogue.h"

#include "profilemodel/profile_stream.h"

namespace zelto {
namespace {

constexpr char kCodecObject[] = "codec";
constexpr char kModeCountKey[] = "codec.audio.mode.count";

} // namespace

ULONG GetAudioCodecCount(IZDParamSet* set)
{
    return GetListCount(set, "codec.audio.count", kCodecObject);
}

std::optional<std::string> GetCodecName(IZDParamSet* set, ZDStreamKind kind, ULONG index)
{
    const ULONG count = GetParamUI4(set, MakeName("codec", KindKey(kind, "count")), kCodecObject);
    // The index is checked against the count for audio alone; a video index past the end still
    // gets a name read for it.
    if (count == 0 || (kind == ZDStreamAudio && index >= count))
        return std::nullopt;
    return GetParamAnsi(set, MakeIndexedName("codec", KindKey(kind, "name"), index), kCodecObject);
}

bool HasAudioCodecModes(IZDParamSet* set, const std::string& codec)
{
    // The count is merely compared with 0 and bounds no loop, so it is read without GetListCount.
    return GetParamUI4(set, MakeName(kModeCountKey, codec), kCodecObject) != 0;
}

bool IsAudioCodecMode(IZDParamSet* set, const std::string& codec, const std::string& mode)
{
    const ULONG count = GetListCount(set, MakeName(kModeCountKey, codec), kCodecObject);
    for (ULONG i = 0; i < count; ++i) {
        if (mode ==
            GetParamAnsi(set, MakeIndexedName("codec.audio.mode.name", codec, i), kCodecObject))
            return true;
    }
    return false;
}

} // namespace zelto
