/*
 * Maps a media type to its kind and writer through one table. FindKind matches major type and
 * subtype; the writer's own `accepts` then judges the rest of the type, and `create` builds the
 * writer.
 */
#include "mp4/track_kinds.h"

#include "core/trace.h"

#include <zelto/foreign/media_subtypes.h>

#include <algorithm>

namespace zelto {
namespace {

struct TrackKind {
    MuxerTrackType kind;
    const TrackClass& writer;
    std::vector<GUID> majorTypes;
    std::vector<GUID> subtypes;
};

const TrackKind* FindKind(const AM_MEDIA_TYPE& type)
{
    using enum MuxerTrackType;
    const GUID& video = MEDIATYPE_Video;
    const GUID& audio = MEDIATYPE_Audio;
    // Built on the first call and kept for good, so callers may hold the pointer to a row.
    static const TrackKind kKinds[] = {
        {Subpicture,
         kSubpictureTrack,
         {MEDIATYPE_DVD_ENCRYPTED_PACK, video, MEDIATYPE_Stream},
         {MEDIASUBTYPE_DVD_SUBPICTURE}},
        {Mpeg4, kMpeg4Track, {video}, {kSubtypeMP4V, FourccSubtype("mp4v")}},
        {Avc, kAvcTrack, {video}, {kSubtypeAVC1, FourccSubtype("avc1")}},
        {H264ByteStream, kH264ByteStreamTrack, {video}, {kSubtypeH264}},
        {H263, kH263Track, {video}, {kSubtypeH263, FourccSubtype("h263")}},
        {Mjpeg, kMjpegTrack, {video}, {MEDIASUBTYPE_MJPG}},
        {Aac, kAacTrack, {audio}, {kSubtypeMP4A, FourccSubtype("mp4a"), kSubtypeWaveAac}},
        {Sls, kSlsTrack, {audio}, {FourccSubtype("SLS1")}},
        {Amr, kAmrTrack, {audio}, {FourccSubtype("samr"), FourccSubtype("sawb")}},
        {Ac3, kAc3Track, {audio}, {kSubtypeWaveAc3, MEDIASUBTYPE_DOLBY_AC3, kSubtypeOtherAc3}},
        {Mp3, kMp3Track, {audio}, {kSubtypeWaveMp3}},
        {Pcm, kPcmTrack, {audio}, {MEDIASUBTYPE_PCM}},
        {Subtitle, kSubtitleTrack, {MEDIATYPE_Text}, {FourccSubtype("SBTL")}},
    };
    // Both GUIDs must match in the same row, and the first such row wins: MEDIATYPE_Video with
    // MEDIASUBTYPE_DVD_SUBPICTURE gives Subpicture.
    for (const TrackKind& row : kKinds) {
        if (std::ranges::count(row.majorTypes, type.majortype) &&
            std::ranges::count(row.subtypes, type.subtype))
            return &row;
    }
    kMuxerLog.Progress("CMuxer::TrackType type majort = %s subt = %s ", type.majortype,
                       type.subtype);
    return nullptr;
}

} // namespace

MuxerTrackType TrackType(const AM_MEDIA_TYPE& type)
{
    // A kind here does not promise a writer: `accepts` is not asked, so CheckTrackMediaType may
    // still refuse the type.
    const TrackKind* row = FindKind(type);
    return row ? row->kind : MuxerTrackType::None;
}

bool CheckTrackMediaType(const CMediaType& type)
{
    const TrackKind* row = FindKind(type);
    return row && row->writer.accepts(type);
}

std::unique_ptr<CMuxerBaseTrack> NewTrackWriter(CMuxer& owner, const CMediaType& type)
{
    const TrackKind* row = FindKind(type);
    // Checked here too, whatever the caller did before, because writers such as the video ones
    // read the format block later without testing that it is there.
    return row && row->writer.accepts(type) ? row->writer.create(owner, row->kind, type) : nullptr;
}

} // namespace zelto
