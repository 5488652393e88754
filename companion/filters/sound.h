// Uncompressed sound: its media types, and resampling between its formats.
#pragma once

#include "baseclasses/media_type.h"
#include "companion/ffmpeg.h"

#include <optional>

extern "C" {
#include <libswresample/swresample.h>
}

namespace zelto::companion {

struct SoundFormat {
    int rate;
    std::uint64_t speakers; // The platform's mask, which is also FFmpeg's.
    int bits;
    bool floating;

    static std::optional<SoundFormat> Of(const AM_MEDIA_TYPE& type);
    CMediaType Type() const;

    int Channels() const;
    int FrameBytes() const { return Channels() * bits / 8; }
    AVChannelLayout Layout() const;
    bool operator==(const SoundFormat&) const = default;
};

// Turns interleaved sound into another rate, layout and sample format.
class Resampler {
public:
    Resampler(const SoundFormat& from, int rate, std::uint64_t speakers, AVSampleFormat format,
              bool highQuality);

    // Takes whole frames; none at all ends the stream and gives what the filter still held.
    Frame Convert(std::span<const BYTE> sound);

private:
    const SoundFormat m_from;
    const AVSampleFormat m_format;
    AVChannelLayout m_layout{};
    AvPtr<SwrContext, swr_free> m_context;
    std::vector<std::uint32_t> m_widened;
};

} // namespace zelto::companion
