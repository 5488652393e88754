// How a profile names filters. For each role its object "filtergraph" holds the keys ROLE.name,
// ROLE.clsid and ROLE.proxy; those of a stream's filters go on with ".CODEC.NUMBER".
#pragma once

#include "core/params.h"

namespace zelto {

inline constexpr char kFilterGraphObject[] = "filtergraph";
/// With a stream's number, these keys name its codec.
inline constexpr char kVideoCodecKey[] = "video.stream.codec";
inline constexpr char kAudioCodecKey[] = "audio.stream.codec";

inline constexpr char kMediaTypeRole[] = "video.mediatype";
inline constexpr char kColorspaceRole[] = "video.colorspace";
inline constexpr char kDeinterlacerRole[] = "video.deinterlace";
inline constexpr char kResizerRole[] = "video.resize";
inline constexpr char kFrameRateRole[] = "video.framerate";
inline constexpr char kWatermarkRole[] = "video.watermark";
inline constexpr char kTeeRole[] = "video.preview";
inline constexpr char kVideoEncoderRole[] = "video.encoder";
inline constexpr char kSoundProcessorRole[] = "audio.soundproc";
inline constexpr char kAudioEncoderRole[] = "audio.encoder";
inline constexpr char kMuxerRole[] = "muxer";
inline constexpr char kFileWriterRole[] = "filewriter";

/// What a profile says about one role; a key that is missing leaves its text empty.
struct RoleEntry {
    /// The filter's name in the graph, and the name of the object that holds its settings.
    std::wstring name;
    std::wstring clsid;
    /// The class of the adapter that the filter is aggregated into.
    std::wstring proxy;
};

/// A stream of a profile. Streams of each kind count from 0.
struct StreamId {
    std::string codec;
    int index;
};

/// For the roles that all streams share.
RoleEntry ReadRole(IZDParamSet* set, const char* role);
RoleEntry ReadRole(IZDParamSet* set, const char* role, const StreamId& stream);

/// The name of a video stream's filter, found by the codec that the object "codec" lists.
std::wstring VideoFilterName(IZDParamSet* set, const char* role, int stream);

/// Throws HError for a text that names no class.
CLSID ParseClsid(const std::wstring& text);

} // namespace zelto
