// VideoOptimizer chooses the frame in which a stream encodes one source, for a bit rate or for a
// size. A result's rectangle is the place of the picture in that frame. It lives for one call.
#pragma once

#include "profilemodel/picture_ratios.h"
#include "profilemodel/video_stream.h"

namespace zelto {

/// What a caller asks of the frame; whatever is zero is taken from the source.
struct FrameRequest {
    ZDRatio dar{};
    ZDRatio par{};
    FrameRate rate{};
};

class VideoOptimizer {
public:
    VideoOptimizer(const VideoStream& stream, const ZDVideoFormat& source)
        : m_stream(stream), m_limits(stream.GetConstraints()), m_source(source)
    {
    }

    /// S_FALSE when `bitrate` was replaced by what the chosen picture needs.
    HRESULT OptimizeToBitrate(const FrameRequest& request, ULONG& bitrate,
                              ZDVideoFormat& result) const;
    HRESULT OptimizeToSize(const ZDVideoFormat& target, ULONG& bitrate,
                           ZDVideoFormat& result) const;
    /// Stores a result, and the source's crop; nothing when the constraints refuse a value.
    HRESULT SaveToProfile(const ZDVideoFormat& result, ULONG bitrate) const;

private:
    struct Candidate {
        CPictureRatios picture;
        ULONG estimate = 0;
    };

    HRESULT ChooseShape(const CPictureRatios& source, const FrameRequest& request,
                        CPictureRatios& shape) const;
    HRESULT FitInto(const CPictureRatios& source, CPictureRatios shape, LONGLONG width,
                    LONGLONG height, CPictureRatios& picture) const;
    HRESULT Shrink(const CPictureRatios& source, const CPictureRatios& shape, FrameRate rate,
                   ULONG bitrate, Candidate& best) const;
    void ConstrainFrame(const CPictureRatios& source, const CPictureRatios& shape,
                        CPictureRatios& frame) const;
    CPictureRatios ChooseFrame(const CPictureRatios& source, const ZDVideoFormat& target,
                               int useDefaultSize) const;
    FrameRate RateOrSources(FrameRate rate) const;
    void Align(CPictureRatios& picture) const;

    const VideoStream m_stream;
    const VideoConstraints m_limits;
    const ZDVideoFormat m_source;
};

/// The bit rates worth offering for a picture: from a third of what the level below its own needs
/// to twice what its own level needs, in round numbers.
Bounds RecommendedBitrates(const VideoStream& stream, PictureSize size, FrameRate rate,
                           bool interlaced);

} // namespace zelto
