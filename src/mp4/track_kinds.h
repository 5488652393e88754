// Which media types the muxer takes, and which track writer each one gets.
#pragma once

#include "mp4/track.h"

#include <memory>

namespace zelto {

/// By major type and subtype alone.
MuxerTrackType TrackType(const AM_MEDIA_TYPE& type);

/// Whether there is a writer for the type, and the format block is all that it needs.
bool CheckTrackMediaType(const CMediaType& type);

/// Null for a type that fails that check.
std::unique_ptr<CMuxerBaseTrack> NewTrackWriter(CMuxer& owner, const CMediaType& type);

/// What the table of kinds knows of a writer's class.
struct TrackClass {
    bool (*accepts)(const CMediaType& type);
    std::unique_ptr<CMuxerBaseTrack> (*create)(CMuxer&, MuxerTrackType, const CMediaType&);

    template <class Writer>
    static constexpr TrackClass Of()
    {
        return {Writer::CheckMediaType,
                [](CMuxer& owner, MuxerTrackType kind,
                   const CMediaType& type) -> std::unique_ptr<CMuxerBaseTrack> {
                    return std::make_unique<Writer>(owner, kind, type);
                }};
    }
};

extern const TrackClass kAvcTrack, kMpeg4Track, kH263Track, kMjpegTrack, kH264ByteStreamTrack;
extern const TrackClass kAacTrack, kSlsTrack, kAmrTrack, kPcmTrack, kMp3Track, kAc3Track;
extern const TrackClass kSubpictureTrack, kSubtitleTrack;

} // namespace zelto
