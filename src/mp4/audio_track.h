// The base of the audio writers. The first sample's time places the track; the others follow it
// without a gap, whatever their times.
#pragma once

#include "mp4/track.h"

#include <mmreg.h>

namespace zelto {

struct AudioFormat : WAVEFORMATEX {
    /// None if the block is of another kind, or shorter than it says.
    static std::optional<AudioFormat> Of(const AM_MEDIA_TYPE& type);

    ByteSpan extra;
};

class CMuxerAudioTrack : public CMuxerBaseTrack {
public:
    using CMuxerBaseTrack::CMuxerBaseTrack;

    HRESULT Write(const TrackInput& input) override;

protected:
    AudioFormat Format() const { return AudioFormat::Of(m_type).value(); }
    /// The sampling rate is also the timescale.
    ZM4F_TrackDesc Describe(filelib::CodecDesc codec, uint32_t samplingRate) const;

    uint32_t m_frameDuration = 0;
};

} // namespace zelto
