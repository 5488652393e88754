// The values of one video stream of a profile, each in the group of the filter that uses it, and
// the constraints that they are checked against.
#pragma once

#include "core/video_format.h"
#include "profilemodel/bounds.h"
#include "profilemodel/profile_stream.h"

#include <zelto/calculation.h>

namespace zelto {

/// The longest side from which a picture is shrunk step by step; also the most that MP4 can hold.
inline constexpr ULONG kMaxPictureSide = 65535;

struct PictureSize {
    ULONG width;
    ULONG height;
    bool operator==(const PictureSize&) const = default;
};

bool IsFaster(FrameRate a, FrameRate b);

inline FrameRate FrameRateOf(const ZDVideoFormat& format)
{
    return {.rate = format.timeResolution, .scale = format.timeIncrement};
}

inline void SetFrameRateOf(ZDVideoFormat& format, FrameRate rate)
{
    format.timeResolution = rate.rate;
    format.timeIncrement = rate.scale;
}

/// What the profile leaves out is 0, except that an alignment is at least 1.
struct VideoConstraints {
    ULONG stream; // for the log
    Bounds width;
    Bounds height;
    PictureSize alignment;
    FrameRate lowestRate;
    FrameRate highestRate;
    Bounds bitrate;
    int squarePixel;
    double bitsPerPixel;

    /// The Fit functions check a value and, if asked to, clamp it.
    HRESULT FitSize(PictureSize& size, OutOfRange outOfRange) const;
    HRESULT FitFramerate(FrameRate& rate, OutOfRange outOfRange) const;
    HRESULT FitPar(AspectRatio& par, OutOfRange outOfRange) const;
    HRESULT FitBitrate(ULONG& value, OutOfRange outOfRange) const;
    /// S_FALSE, and a warning, when the size changes.
    HRESULT ClampSize(PictureSize& size) const;

    /// What such pictures need at the profile's bits per pixel.
    HRESULT EstimateBitrate(LONGLONG pictureWidth, LONGLONG pictureHeight, FrameRate rate,
                            ULONG& estimate) const;
};

class VideoStream : public ProfileStream {
public:
    VideoStream(IZDParamSet* set, ULONG index) : ProfileStream(set, ZDStreamVideo, index) {}

    VideoConstraints GetConstraints() const;

    PictureSize GetSize() const;
    AspectRatio GetPar() const;
    FrameRate GetFramerate() const;
    ULONG GetBitrate() const;
    int GetDeinterlace() const;
    /// Size and pixel aspect as one record.
    ZDVideoFormat GetPicture() const;
    /// Each side that the profile does not store is the one of `fallback`.
    RECT GetCrop(const RECT& fallback) const;

    /// Results as those of IZDProfileVideo.
    HRESULT SetSize(PictureSize size, OutOfRange outOfRange = OutOfRange::Refuse) const;
    HRESULT SetPar(AspectRatio par) const;
    HRESULT SetFramerate(FrameRate rate, OutOfRange outOfRange = OutOfRange::Refuse) const;
    HRESULT SetBitrate(ULONG bitrate, OutOfRange outOfRange = OutOfRange::Refuse) const;
    HRESULT SetDeinterlace(int value) const;
    HRESULT SetCrop(const RECT& crop) const;
};

} // namespace zelto
