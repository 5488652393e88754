/*
 * Derives a stream's size, aspect, frame rate and bit rate from the profile, from the source or
 * from each other, as the profile's calculation types ask. DeriveVideoValues hands
 * VideoDerivation::Calculate to DeriveValues, which calls it with a value's name and type. The
 * results gather in the members, where later steps read them, so a value must be derived before
 * another that rests on it. Only at the end, and only on request, does Write store them in the
 * profile.
 */
#include "profilemodel/video_derivation.h"

#include "core/trace.h"
#include "profilemodel/derived_values.h"
#include "profilemodel/picture_ratios.h"

namespace zelto {
namespace {

constexpr char kResolution[] = "video.resolution";
constexpr char kPar[] = "video.par";
constexpr char kDar[] = "video.dar";
constexpr char kFramerate[] = "video.framerate";
constexpr char kBitrate[] = "video.bitrate";

HRESULT Fail(HRESULT hr, const char* reason)
{
    return kProfileLog.Fail(hr, "CProfileVideo::Calculate: %s", reason);
}

void SetAspectOf(ZDVideoFormat& format, ZDAspectKind kind, AspectRatio aspect)
{
    format.aspectKind = kind;
    format.aspectWidth = aspect.x;
    format.aspectHeight = aspect.y;
}

// A rectangle in the profile overrides the source's own.
ZDVideoFormat Crop(const VideoStream& stream, const ZDVideoFormat& source)
{
    kProfileLog.Progress("CProfileVideo::Crop: %d", stream.Index());
    const RECT crop = stream.GetCrop(source.crop);
    // As unsigned numbers, a left edge of -8 becomes larger than a right edge of 720, and such a
    // rectangle counts as no cropping.
    const ULONG left = crop.left, top = crop.top, right = crop.right, bottom = crop.bottom;
    if (left >= right || top >= bottom) {
        kProfileLog.Progress("CProfileVideo::Crop: No cropping rectangle specified");
        return source;
    }
    ZDVideoFormat cropped = source;
    cropped.width = right - left;
    cropped.height = bottom - top;
    // Cutting edges off leaves the shape of the pixels alone but changes that of the picture. The
    // pixel aspect is therefore carried over, and the source's display aspect would no longer be
    // true.
    SetAspectOf(cropped, ZDAspectPixel, PixelAspectOf(source));
    return cropped;
}

// Keeps a reference to the stream, which must outlive it, and its own copies of the limits and of
// the cropped source.
class VideoDerivation {
public:
    VideoDerivation(const VideoStream& stream, const ZDVideoFormat& source)
        : m_stream(stream), m_limits(stream.GetConstraints()), m_source(Crop(stream, source))
    {
    }

    HRESULT Calculate(const std::string& value, ZDCalcType type);
    void Write() const;

private:
    HRESULT CalculateSize(ZDCalcType type);
    HRESULT CalculateSizeByBitrate();
    HRESULT CalculatePar(ZDCalcType type);
    HRESULT CalculateDar(ZDCalcType type);
    HRESULT CalculateFramerate(ZDCalcType type);
    HRESULT CalculateBitrate(ZDCalcType type);
    void ResampleSource(AspectRatio par);
    AspectRatio AspectAsPar() const;

    const VideoStream& m_stream;
    const VideoConstraints m_limits;
    ZDVideoFormat m_source;

    PictureSize m_size{};
    // Pixel and display aspect share one pair; whichever is obtained later wins.
    AspectRatio m_aspect{};
    // Says how m_aspect is to be read, and Write depends on it. Change the two together.
    ZDAspectKind m_aspectKind = ZDAspectPixel;
    FrameRate m_rate{};
    ULONG m_bitrate = 0;
};

HRESULT VideoDerivation::Calculate(const std::string& value, ZDCalcType type)
{
    kProfileLog.Progress("CProfileVideo::Calculate");
    if (value == kResolution)
        return CalculateSize(type);
    if (value == kPar)
        return CalculatePar(type);
    if (value == kDar)
        return CalculateDar(type);
    if (value == kFramerate)
        return CalculateFramerate(type);
    if (value == kBitrate)
        return CalculateBitrate(type);
    return Fail(E_INVALIDARG, "g_video_bitrate calc parameter unknown");
}

HRESULT VideoDerivation::CalculateSize(ZDCalcType type)
{
    switch (type) {
    case ZDCalcTypeProfile:
        // A size from the profile is used as it stands; only one from the source is fitted to the
        // limits here. Frame rate and bit rate follow the same rule.
        m_size = m_stream.GetSize();
        return S_OK;
    case ZDCalcTypeSource:
        m_size = {m_source.width, m_source.height};
        return m_limits.ClampSize(m_size);
    case ZDCalcTypeCalculate:
        return CalculateSizeByBitrate();
    }
    return Fail(E_FAIL, "g_video_resolution calc type unknown");
}

// The largest picture of the source's shape that the bit rate and the maximum size allow.
HRESULT VideoDerivation::CalculateSizeByBitrate()
{
    if (m_limits.bitsPerPixel == 0)
        return Fail(E_FAIL, "bitsPerPixel == 0");
    // The frame rate, and the bit rate used below, must have been derived by now. A zero scale
    // would divide by zero in the estimate.
    if (m_rate.scale == 0)
        return Fail(E_INVALIDARG, "result.timeIncrement == 0");
    if (m_source.width > kMaxPictureSide)
        return Fail(E_INVALIDARG, "source is too wide");

    const PictureSize alignment = m_limits.alignment;
    LONGLONG width = AlignToNearest(m_source.width, alignment.width);
    LONGLONG height = AlignToNearest(m_source.height, alignment.height);
    const auto isTooLarge = [&] {
        const auto exceeds = [](LONGLONG side, Bounds bounds) {
            // A maximum of 0 means that the side has no limit.
            return bounds.max != 0 && side > bounds.max;
        };
        // The frame rate counts whole frames (29 for NTSC): the sizes that profiles have always
        // chosen rest on it.
        const double estimate = static_cast<double>(width) * m_limits.bitsPerPixel *
                                static_cast<double>(height) * (m_rate.rate / m_rate.scale);
        return Saturate(estimate) > m_bitrate || exceeds(width, m_limits.width) ||
               exceeds(height, m_limits.height);
    };
    // Take 1280x720 at 25 frames, 0.1 bits per pixel, alignment 16 and 2250000 bits per second.
    // The estimate of 2304000 is too high, so the width drops to 1264 and the height to 711,
    // aligned to 704. That gives 2224640, which fits, and the loop ends.
    while (isTooLarge()) {
        if (m_aspect.x == 0 || m_source.width == 0)
            return Fail(E_FAIL, "dar_w * par_h == 0");
        width -= alignment.width;
        // Computed from the source's height each time, not from the last one, so that rounding
        // does not add up over the steps.
        height = width > 0 ? m_source.height * width / m_source.width : 0;
        if (height == 0)
            return Fail(E_FAIL, "width == 0 || height == 0");
        height = AlignToNearest(height, alignment.height);
    }
    m_size = {Saturate(width), Saturate(height)};
    return S_OK;
}

AspectRatio VideoDerivation::AspectAsPar() const
{
    // Reads m_aspect as a display aspect and needs the derived size. A 4:3 picture of 720x576, for
    // example, has 16:15 pixels.
    return PixelAspectOf({ZDAspectDisplay, m_size.width, m_size.height, m_aspect.x, m_aspect.y});
}

HRESULT VideoDerivation::CalculatePar(ZDCalcType type)
{
    switch (type) {
    case ZDCalcTypeProfile:
        m_aspect = m_stream.GetPar();
        kProfileLog.Progress("CProfileVideo::Calculate: get par %d %d ", m_aspect.x, m_aspect.y);
        break;
    case ZDCalcTypeSource:
        m_aspect = PixelAspectOf(m_source);
        break;
    case ZDCalcTypeCalculate:
        m_aspect = AspectAsPar();
        break;
    default:
        return Fail(E_INVALIDARG, "g_video_par calc type unknown");
    }
    // Kept to tell whether the limits changed the aspect. Unlike the size, the pixel aspect is
    // fitted whichever type it came from.
    const AspectRatio wanted = m_aspect;
    const HRESULT hr = m_limits.FitPar(m_aspect, OutOfRange::Clamp);
    kProfileLog.Progress("CProfileVideo::Calculate: set par clip %d %d ", m_aspect.x, m_aspect.y);
    RETURN_IF_FAILED(hr);
    // If the size is taken from the source, other pixels would distort the picture. The source is
    // therefore resampled, and the size must be read from it afterwards.
    if (m_aspect != wanted && GetCalcType(m_stream.Set(), kResolution) == ZDCalcTypeSource)
        ResampleSource(m_aspect);
    m_aspectKind = ZDAspectPixel;
    kProfileLog.Progress("CProfileVideo::Calculate: par %d %d calc type %d", m_aspect.x, m_aspect.y,
                         type);
    return S_OK;
}

// Gives the source the size at which it keeps its display aspect with other pixels.
void VideoDerivation::ResampleSource(AspectRatio par)
{
    CPictureRatios resampled;
    if (FAILED(CRatioPreview::CalculateTargetPictureRatios(
            CPictureRatios::FromVideoFormat(m_source), {}, {.parWidth = par.x, .parHeight = par.y},
            resampled)))
        return;
    // Only now may the source change: the computation above needs its old aspect and size. If that
    // fails, the source stays as it was.
    SetAspectOf(m_source, ZDAspectPixel, par);
    m_source.width = Saturate(resampled.width);
    m_source.height = Saturate(resampled.height);
}

HRESULT VideoDerivation::CalculateDar(ZDCalcType type)
{
    switch (type) {
    case ZDCalcTypeProfile:
    case ZDCalcTypeSource:
        m_aspect = DisplayAspectOf(type == ZDCalcTypeSource ? m_source : m_stream.GetPicture());
        m_aspectKind = ZDAspectDisplay;
        return S_OK;
    case ZDCalcTypeCalculate:
        kProfileLog.Progress("CProfileVideo::Calculate: g_video_dar ZDCalcTypeCalculate S_FALSE");
        // Nothing is computed and the shared pair keeps its value, so an aspect obtained through
        // the pixel aspect stands. S_FALSE is a success code and does not count as a failure.
        return S_FALSE;
    }
    return Fail(E_INVALIDARG, "g_video_dar calc type unknown");
}

HRESULT VideoDerivation::CalculateFramerate(ZDCalcType type)
{
    switch (type) {
    case ZDCalcTypeProfile:
        m_rate = m_stream.GetFramerate();
        return S_OK;
    case ZDCalcTypeSource:
        m_rate = FrameRateOf(m_source);
        return m_limits.FitFramerate(m_rate, OutOfRange::Clamp);
    case ZDCalcTypeCalculate:
        return Fail(E_NOTIMPL, "g_video_framerate ZDCalcTypeCalculate not implemented");
    }
    return Fail(E_INVALIDARG, "g_video_framerate calc type unknown");
}

HRESULT VideoDerivation::CalculateBitrate(ZDCalcType type)
{
    switch (type) {
    case ZDCalcTypeProfile:
        m_bitrate = m_stream.GetBitrate();
        return S_OK;
    case ZDCalcTypeSource:
        return Fail(E_NOTIMPL, "g_video_bitrate ZDCalcTypeSource not implemented");
    case ZDCalcTypeCalculate:
        // Needs the derived size and frame rate. A size that is itself calculated needs the bit
        // rate, so the two cannot both be of the calculated type.
        RETURN_IF_FAILED(kProfileLog.Check(
            m_limits.EstimateBitrate(m_size.width, m_size.height, m_rate, m_bitrate),
            "CProfileVideo::Calculate: g_video_bitrate EstimateBitrate failed %s"));
        return m_limits.FitBitrate(m_bitrate, OutOfRange::Clamp);
    }
    return Fail(E_INVALIDARG, "g_video_bitrate calc type unknown");
}

// The setters' results are dropped on purpose: a refused value stays, and the others are stored.
void VideoDerivation::Write() const
{
    kProfileLog.Progress("CProfileVideo::Optimize: write calculated values to profile");
    m_stream.SetSize(m_size);
    if (m_aspectKind == ZDAspectPixel) {
        m_stream.SetPar(m_aspect);
    } else {
        kProfileLog.Progress("CProfileVideo::_setDar: %d x %d %d %d", m_aspect.x, m_aspect.y,
                             m_stream.Index(), TRUE);
        // The profile stores the aspect by pixels, so a display aspect is converted with the
        // derived size. That size is used even if the profile refused to store it.
        if (FAILED(m_stream.SetPar(AspectAsPar())))
            kProfileLog.Error("CProfileVideo::_setDar: _setPar failed");
    }
    m_stream.SetFramerate(m_rate);
    m_stream.SetBitrate(m_bitrate);
}

} // namespace

HRESULT DeriveVideoValues(const VideoStream& stream, const ZDVideoFormat& source, bool write)
{
    VideoDerivation derivation(stream, source);
    // The callback is bound to the local object by address, so the values remain there for Write
    // after DeriveValues returns.
    const auto [hr, circular] =
        DeriveValues(stream.Set(), {kResolution, kPar, kFramerate, kBitrate, kDar},
                     std::bind_front(&VideoDerivation::Calculate, &derivation));
    // Values that depend on each other in a circle get a log message of their own, apart from a
    // failed calculation.
    if (circular)
        return kProfileLog.Check(hr,
                                 "CProfileVideo::Optimize: CheckForCircularDependencies failed %s");
    RETURN_IF_FAILED(kProfileLog.Check(hr, "CProfileVideo::Optimize: Calculate failed %s"));
    // A locked profile is not an error: the values are still derived, nothing is stored, and the
    // caller gets S_OK.
    if (write && !stream.IsLocked())
        derivation.Write();
    return S_OK;
}

} // namespace zelto
