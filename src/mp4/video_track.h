// The base of the video writers. Pictures follow each other at the format's frame rate; their own
// times only say how much later than that each one is shown.
#pragma once

#include "core/video_format.h"
#include "mp4/track.h"

namespace zelto {

/// What the muxer reads of the three kinds of video format block.
struct VideoFormat {
    /// None if the block is of another kind, or shorter than it says.
    static std::optional<VideoFormat> Of(const AM_MEDIA_TYPE& type);

    uint32_t width = 0;
    uint32_t height = 0;
    REFERENCE_TIME frameTime = 0;
    DWORD interlaceFlags = 0;
    DWORD bitRate = 0;
    // Of FORMAT_MPEG2Video alone.
    ByteSpan sequenceHeader;
    DWORD flags = 0;
};

enum class NalType {
    Slice = 1,
    PartitionA = 2,
    PartitionB = 3,
    PartitionC = 4,
    IdrSlice = 5,
    Sps = 7,
    Pps = 8,
};

/// Of an H.264 NAL unit that is not empty.
constexpr NalType NalTypeOf(ByteSpan unit)
{
    return static_cast<NalType>(unit[0] & 0x1F);
}

/// The size of the length in front of an H.264 parameter set.
constexpr size_t kParameterSetLengthSize = 2;

struct Extent {
    uint32_t width = 0;
    uint32_t height = 0;
};

/// The least level of ITU-T H.263 Annex X that admits a baseline stream.
uint8_t H263LevelOf(Extent size, FrameRate rate, uint32_t bitRate);

class CMuxerVideoTrack : public CMuxerBaseTrack {
public:
    using CMuxerBaseTrack::CMuxerBaseTrack;

    HRESULT Write(const TrackInput& input) override;

protected:
    /// The format, if its block is of that kind and has a frame time.
    static std::optional<VideoFormat> TimedFormat(const CMediaType& type, REFGUID formatType);

    VideoFormat Format() const { return VideoFormat::Of(m_type).value(); }
    HRESULT AddVideoTrack(filelib::CodecDesc codec);
    /// Takes the frame duration from the format, and gives the timescale that it counts in.
    uint32_t ReadFrameRate();
    /// A picture that is not reordered is shown `delay` frames after it is decoded.
    HRESULT EnqueuePicture(ByteSpan data, REFERENCE_TIME time, bool sync, int delay = 1);

    uint32_t m_frameDuration = 0;

private:
    REFERENCE_TIME m_firstTime = 0;
};

} // namespace zelto
