// Reading video media types, and the arithmetic of aspect ratios and frame rates.
#pragma once

#include "baseclasses/media_type.h"

#include <dvdmedia.h>

#include <cstdint>
#include <numeric>

namespace zelto {

/// A copy of a FORMAT_VideoInfo2 block, or a FORMAT_VideoInfo block in that form. For any other
/// type all fields are zero.
struct CVideoInfoHeader2 : VIDEOINFOHEADER2 {
    explicit CVideoInfoHeader2(const AM_MEDIA_TYPE* type);

    /// Whether there is a format with a frame duration, which is what filters need.
    bool IsUsable() const { return valid && AvgTimePerFrame != 0; }

    bool valid = false;
};

/// Divides both terms by their greatest common divisor, unless one is zero.
template <std::unsigned_integral T>
constexpr void ReduceRatio(T& a, T& b)
{
    if (a == 0 || b == 0)
        return;
    const T divisor = std::gcd(a, b);
    a /= divisor;
    b /= divisor;
}

struct AspectRatio {
    DWORD x;
    DWORD y;
    bool operator==(const AspectRatio&) const = default;
};

/// Halves both terms until each fits a byte; a zero term becomes 1.
AspectRatio FitRatioToByte(std::uint64_t x, std::uint64_t y);
/// The pixel aspect of a picture shown at that display aspect, in terms that fit a byte.
AspectRatio PixelAspectRatio8(DWORD width, DWORD height, AspectRatio display);
AspectRatio DisplayAspectRatio(DWORD width, DWORD height, AspectRatio pixel);

/// rate / scale frames per second.
struct FrameRate {
    DWORD rate;
    DWORD scale;
    bool operator==(const FrameRate&) const = default;
};

/// Exact for the NTSC rates, else in thousandths; `fallback` for a duration of zero.
FrameRate FrameRateFromAvgTimePerFrame(REFERENCE_TIME duration, FrameRate fallback = {});

/// AM_VIDEO_FLAG_FIELD1FIRST and AM_VIDEO_FLAG_WEAVE, which MinGW lacks.
inline constexpr DWORD kSampleField1First = 0x04;
inline constexpr DWORD kSampleWeave = 0x08;

struct Interlacing {
    bool interlaced;
    bool topFieldFirst;
    bool operator==(const Interlacing&) const = default;
};

/// How one sample of a connection is interlaced; progressive without sample properties.
Interlacing InterlaceFlagsFromMediaType(const AM_MEDIA_TYPE* type,
                                        const AM_SAMPLE2_PROPERTIES* sample);

/// How many frames the upstream pin is going to deliver; 0 when it cannot tell.
DWORD EstimateFrameCount(const AM_MEDIA_TYPE* type, IUnknown* upstream);

} // namespace zelto
