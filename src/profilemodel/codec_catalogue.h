// The object "codec" of a profile lists the codecs that it offers, and the modes of each audio
// codec. A null set reads as an empty catalogue; a count beyond all reason throws HError.
#pragma once

#include <zelto/profile.h>

#include <optional>
#include <string>

namespace zelto {

ULONG GetAudioCodecCount(IZDParamSet* set);

/// Nothing past the end of the audio list, or when the video list is empty.
std::optional<std::string> GetCodecName(IZDParamSet* set, ZDStreamKind kind, ULONG index);

bool HasAudioCodecModes(IZDParamSet* set, const std::string& codec);
bool IsAudioCodecMode(IZDParamSet* set, const std::string& codec, const std::string& mode);

} // namespace zelto
