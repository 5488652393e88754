#include "core/video_format.h"

#include "baseclasses/com_ptr.h"

#include <algorithm>
#include <cmath>

namespace zelto {
namespace {

// Sources report "no stop time" as a number at or above this.
constexpr REFERENCE_TIME kEndless = 0x3FFF'FFFF'FFFF'FFFF;

DWORD Distance(std::int64_t from, std::int64_t to)
{
    return static_cast<DWORD>(std::abs(to - from));
}

REFERENCE_TIME TimeToPlay(IMediaSeeking& seeking)
{
    LONGLONG duration = 0, current = 0, stop = 0;
    seeking.GetDuration(&duration);
    seeking.GetPositions(&current, &stop);
    if (stop == 0 || duration == 0)
        return 0;
    if (stop > 0 && stop < kEndless && stop > current)
        return stop - std::max(current, -kEndless);
    return std::max<LONGLONG>(duration, 0);
}

REFERENCE_TIME TimeToPlay(IMediaPosition& position)
{
    REFTIME duration = 0, current = 0, stop = 0;
    position.get_Duration(&duration);
    position.get_CurrentPosition(&current);
    position.get_StopTime(&stop);
    if (stop == 0 || duration == 0)
        return 0;
    const double seconds = stop > 0 && current < stop ? stop - current : duration;
    const bool inRange = seconds > 0 && seconds < static_cast<double>(kEndless / kUnitsPerSecond);
    return inRange ? static_cast<REFERENCE_TIME>(seconds) * kUnitsPerSecond : 0;
}

} // namespace

CVideoInfoHeader2::CVideoInfoHeader2(const AM_MEDIA_TYPE* type) : VIDEOINFOHEADER2{}
{
    if (!type)
        return;
    const auto* info = FormatAs<VIDEOINFOHEADER>(*type, FORMAT_VideoInfo);
    const auto* info2 = FormatAs<VIDEOINFOHEADER2>(*type, FORMAT_VideoInfo2);
    valid = info || info2;
    if (info2)
        static_cast<VIDEOINFOHEADER2&>(*this) = *info2;
    if (!info)
        return;
    rcSource = info->rcSource;
    rcTarget = info->rcTarget;
    dwBitRate = info->dwBitRate;
    dwBitErrorRate = info->dwBitErrorRate;
    AvgTimePerFrame = info->AvgTimePerFrame;
    bmiHeader = info->bmiHeader;
    const bool whole = rcSource.right <= rcSource.left || rcSource.bottom <= rcSource.top;
    const RECT picture = whole ? RECT{0, 0, bmiHeader.biWidth, bmiHeader.biHeight} : rcSource;
    dwPictAspectRatioX = Distance(picture.left, picture.right);
    dwPictAspectRatioY = Distance(picture.top, picture.bottom);
}

AspectRatio FitRatioToByte(std::uint64_t x, std::uint64_t y)
{
    while (x > 255 || y > 255) {
        x /= 2;
        y /= 2;
    }
    return {std::max<DWORD>(static_cast<DWORD>(x), 1), std::max<DWORD>(static_cast<DWORD>(y), 1)};
}

AspectRatio PixelAspectRatio8(DWORD width, DWORD height, AspectRatio display)
{
    ReduceRatio(display.x, display.y);
    auto x = std::uint64_t{height} * display.x;
    auto y = std::uint64_t{width} * display.y;
    ReduceRatio(x, y);
    return FitRatioToByte(x, y);
}

AspectRatio DisplayAspectRatio(DWORD width, DWORD height, AspectRatio pixel)
{
    ReduceRatio(pixel.x, pixel.y);
    auto x = std::uint64_t{width} * pixel.x;
    auto y = std::uint64_t{height} * pixel.y;
    ReduceRatio(x, y);
    return {static_cast<DWORD>(x), static_cast<DWORD>(y)};
}

FrameRate FrameRateFromAvgTimePerFrame(REFERENCE_TIME duration, FrameRate fallback)
{
    switch (duration) {
    case 0:
        return fallback;
    case 166833:
        return {60000, 1001};
    case 333666:
    case 333667:
        return {30000, 1001};
    case 417083:
        return {24000, 1001};
    case 667333:
        return {15000, 1001};
    default:
        return {static_cast<DWORD>(1000 * kUnitsPerSecond / duration), 1000};
    }
}

Interlacing InterlaceFlagsFromMediaType(const AM_MEDIA_TYPE* type,
                                        const AM_SAMPLE2_PROPERTIES* sample)
{
    const DWORD flags = CVideoInfoHeader2(type).dwInterlaceFlags;
    if (!sample || !(flags & AMINTERLACE_IsInterlaced))
        return {};
    if (flags & AMINTERLACE_DisplayModeBobOrWeave)
        return {!(sample->dwTypeSpecificFlags & kSampleWeave),
                (sample->dwTypeSpecificFlags & kSampleField1First) != 0};
    return {true, (flags & AMINTERLACE_Field1First) != 0};
}

DWORD EstimateFrameCount(const AM_MEDIA_TYPE* type, IUnknown* upstream)
{
    const CVideoInfoHeader2 format(type);
    if (!format.IsUsable())
        return 0;
    REFERENCE_TIME time = 0;
    if (const auto seeking = Query<IMediaSeeking>(upstream))
        time = TimeToPlay(*seeking);
    else if (const auto position = Query<IMediaPosition>(upstream))
        time = TimeToPlay(*position);
    return static_cast<DWORD>(time / format.AvgTimePerFrame);
}

} // namespace zelto
