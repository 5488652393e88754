// How a profile names filters. For each role its object "filtergraph" holds the keys ROLE.name,
// ROLE.clsid and ROLE.proxy; those of a stream's filters go on with ".CODEC.NUMBER".
#pragma once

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

/// The object that holds the MP4 muxer's settings.
inline constexpr char kMp4MuxerObject[] = "mpeg4mux";

} // namespace zelto
