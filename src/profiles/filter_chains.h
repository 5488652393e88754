// The entries of the object "filtergraph", from which the graph builder makes a profile's filters.
// Each filter has a role R: R.name is its settings object, R.clsid its class and R.proxy the
// adapter that configures it. The keys of a stream's filter end in the codec and the stream's
// index, as in "video.encoder.name.avc.0".
#pragma once

#include "profiles/profile_writer.h"

namespace zelto::profiles {

// The settings objects of a stream's stages, without the stream's index.
inline constexpr char kColorspaceObject[] = "colorspace";
inline constexpr char kDeinterlacerObject[] = "deinterlacer";
inline constexpr char kResizerObject[] = "resizer";
inline constexpr char kFrameRateObject[] = "frame_rate";
inline constexpr char kMediaTypeObject[] = "mediatype";
inline constexpr char kWatermarkObject[] = "watermark";
inline constexpr char kVideoPluginsObject[] = "video.plugingraph";
inline constexpr char kAudioPluginsObject[] = "audio.plugingraph";

struct Filter {
    const char* role;
    const char* object;
    const GUID* clsid;
    const GUID* proxy;
};

using MediaSubtypes = std::initializer_list<const GUID*>;

/// Names a filter that the graph holds once.
void WriteFilter(ProfileWriter& out, const Filter& filter);

/// Names a filter of one stream.
void WriteStreamFilter(ProfileWriter& out, const Filter& filter, const char* codec, ULONG stream);

/// Gives every video stream the stages before an encoder, and that encoder.
void WriteVideoChains(ProfileWriter& out, const char* codec, const char* object,
                      const GUID& encoder);

enum class AudioPath {
    Encoded,       ///< sound processor, plug-ins and encoder
    Uncompressed,  ///< the sound processor alone
    PassedThrough, ///< no filter: the source delivers the coded stream
};

/// Gives every audio stream the filters of the path. All take their settings from `object`.
void WriteAudioChains(ProfileWriter& out, const char* codec, const char* object, AudioPath path,
                      MediaSubtypes inputs);

} // namespace zelto::profiles
