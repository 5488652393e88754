#include "profilemodel/video_optimizer.h"

#include "core/trace.h"
#include "profilemodel/codec_levels.h"

#include <algorithm>

namespace zelto {
namespace {

bool IsGiven(ZDRatio ratio)
{
    return ratio.width != 0 || ratio.height != 0;
}

Bounds UpTo(Bounds bounds, LONGLONG side)
{
    return {bounds.min, std::min(bounds.max, Saturate(side))};
}

ZDVideoFormat Placed(const CPictureRatios& frame, const CPictureRatios& picture, FrameRate rate)
{
    ZDVideoFormat format = frame.ToVideoFormat();
    SetFrameRateOf(format, rate);
    format.crop = CenterRect(frame, picture);
    return format;
}

// The unit of the second significant digit.
std::uint64_t RoundingStep(ULONG value)
{
    std::uint64_t step = 1;
    while (step * 100 < value)
        step *= 10;
    return step;
}

} // namespace

FrameRate VideoOptimizer::RateOrSources(FrameRate rate) const
{
    return rate.rate != 0 && rate.scale != 0 ? rate : FrameRateOf(m_source);
}

void VideoOptimizer::Align(CPictureRatios& picture) const
{
    picture.Align(m_limits.alignment.width, m_limits.alignment.height);
}

// The two aspects of the frame.
HRESULT VideoOptimizer::ChooseShape(const CPictureRatios& source, const FrameRequest& request,
                                    CPictureRatios& shape) const
{
    if (std::min({request.dar.width, request.dar.height, request.par.width, request.par.height}) <
        0)
        return E_INVALIDARG;
    const bool square = m_limits.squarePixel == 1;
    if (square && !IsGiven(request.dar) && !IsGiven(request.par)) {
        // The shape of the source's grid of pixels.
        const AspectRatio grid = ReducedAspect(source.width, source.height);
        shape = {0, 0, grid.x, grid.y, 1, 1};
        return S_OK;
    }
    const ZDRatio dar = IsGiven(request.dar) ? request.dar : source.Dar();
    const ZDRatio par = IsGiven(request.par) ? request.par : source.Par();
    if (square && par.width != par.height)
        return kProfileLog.Fail(E_INVALIDARG, "CProfileVideo::_optimizeToBitrate: FAILED - square "
                                              "pixel required par is not 1:1");
    shape = {0, 0, dar.width, dar.height, par.width, par.height};
    return S_OK;
}

HRESULT VideoOptimizer::FitInto(const CPictureRatios& source, CPictureRatios shape, LONGLONG width,
                                LONGLONG height, CPictureRatios& picture) const
{
    shape.width = width;
    shape.height = height;
    return CRatioPreview::CalculateTargetPictureRatios(source, m_source.crop, shape, picture);
}

// Narrows `best` until the bit rate carries it, or to the last picture that keeps the minimums.
HRESULT VideoOptimizer::Shrink(const CPictureRatios& source, const CPictureRatios& shape,
                               FrameRate rate, ULONG bitrate, Candidate& best) const
{
    Candidate next = best;
    LONGLONG steps = 1;
    while (best.estimate > bitrate && next.picture.width >= m_limits.width.min &&
           next.picture.height >= m_limits.height.min && next.estimate >= m_limits.bitrate.min) {
        best = next;
        if (std::max(best.picture.width, best.picture.height) > kMaxPictureSide)
            return E_INVALIDARG;
        const LONGLONG width = best.picture.width - steps * m_limits.alignment.width;
        const LONGLONG height = width > 0 ? best.picture.height * width / best.picture.width : 0;
        if (height == 0)
            return E_FAIL;
        RETURN_IF_FAILED(
            kProfileLog.Check(FitInto(source, shape, width, height, next.picture),
                              "CProfileVideo::_optimizeToBitrate: FAILED - resize %s"));
        Align(next.picture);
        RETURN_IF_FAILED(kProfileLog.Check(
            m_limits.EstimateBitrate(next.picture.width, next.picture.height, rate, next.estimate),
            "CProfileVideo::_optimizeToBitrate: FAILED - calculate bit rate %s"));
        // Alignment can round a step back to where it started. Steps then grow until the height
        // gives way, as a shorter one could widen the picture again.
        if (next.picture.height != best.picture.height)
            steps = 1;
        else if (next.picture.width == best.picture.width)
            ++steps;
    }
    return S_OK;
}

void VideoOptimizer::ConstrainFrame(const CPictureRatios& source, const CPictureRatios& shape,
                                    CPictureRatios& frame) const
{
    if (UpTo(m_limits.width, source.width).Contains(frame.width) &&
        UpTo(m_limits.height, source.height).Contains(frame.height))
        return;
    PictureSize size{Saturate(frame.width), Saturate(frame.height)};
    const HRESULT hr = m_limits.ClampSize(size);
    if (hr == S_FALSE && (m_limits.squarePixel || (shape.parWidth == 1 && shape.parHeight == 1))) {
        // Square pixels cannot make up for one clamped side, so the other side follows.
        frame.darWidth = frame.darHeight = 0;
        if (size.width < frame.width)
            frame = {size.width, 0, 0, 0, frame.parWidth, frame.parHeight};
        else if (size.height < frame.height)
            frame = {0, size.height, 0, 0, frame.parWidth, frame.parHeight};
        FitInto(source, frame, frame.width, frame.height, frame);
        Align(frame);
        frame.NormalizeRatios();
    } else {
        frame.width = size.width;
        frame.height = size.height;
    }
    kProfileLog.Error(
        "CProfileVideo::_optimizeToBitrate: FAILED - result does not fit constraints %s",
        HResultText(hr));
}

HRESULT VideoOptimizer::OptimizeToBitrate(const FrameRequest& request, ULONG& bitrate,
                                          ZDVideoFormat& result) const
{
    if (bitrate == 0)
        bitrate = m_stream.GetBitrate();
    const ULONG allowed = m_limits.bitrate.Clamp(bitrate);
    FrameRate rate = RateOrSources(request.rate);
    if (IsFaster(rate, m_limits.highestRate))
        rate = m_limits.highestRate;

    CPictureRatios source = CPictureRatios::FromVideoFormat(m_source);
    if (!source.IsCompletelyFilled())
        return kProfileLog.Fail(E_INVALIDARG, "CProfileVideo::_optimizeToBitrate: FAILED - source "
                                              "is not compleatly filled");
    source.NormalizeRatios();
    CPictureRatios shape;
    RETURN_IF_FAILED(ChooseShape(source, request, shape));

    Candidate best;
    RETURN_IF_FAILED(kProfileLog.Check(
        FitInto(source, shape, m_limits.width.max, m_limits.height.max, best.picture),
        "CProfileVideo::_optimizeToBitrate: FAILED - get max profile values %s"));
    if (best.picture.width > source.width && best.picture.height > source.height)
        best.picture = source;
    // Without an estimate there is nothing to shrink for.
    m_limits.EstimateBitrate(best.picture.width, best.picture.height, rate, best.estimate);
    RETURN_IF_FAILED(Shrink(source, shape, rate, allowed, best));

    CPictureRatios frame = best.picture;
    if (shape.HasPar())
        RETURN_IF_FAILED(kProfileLog.Check(
            CRatioPreview::CalculateSurroundingPictureRatios(best.picture, shape, frame),
            "CProfileVideo::_optimizeToBitrate: FAILED - calculate surrounding picture %s"));
    Align(frame);
    frame.NormalizeRatios();
    ConstrainFrame(source, shape, frame);
    result = Placed(frame, best.picture, rate);

    if (best.estimate < allowed && allowed == bitrate)
        return S_OK;
    bitrate = best.estimate;
    return S_FALSE;
}

// The target, or without a size in it the profile's or the source's, within the constraints.
CPictureRatios VideoOptimizer::ChooseFrame(const CPictureRatios& source,
                                           const ZDVideoFormat& target, int useDefaultSize) const
{
    CPictureRatios frame = CPictureRatios::FromVideoFormat(target);
    Bounds width = m_limits.width, height = m_limits.height;
    if (frame.width == 0 && frame.height == 0) {
        frame =
            CPictureRatios::FromVideoFormat(useDefaultSize == 1 ? m_stream.GetPicture() : m_source);
        if (useDefaultSize != 1) {
            width = UpTo(width, source.width);
            height = UpTo(height, source.height);
        }
        if (m_limits.squarePixel)
            frame.parWidth = frame.parHeight = 1;
    }
    if (frame.width < width.min || frame.height < height.min) {
        frame.width = width.min;
        frame.height = height.min;
    } else if (frame.width > width.max || frame.height > height.max) {
        frame.width = width.max;
        frame.height = height.max;
    }
    Align(frame);
    if (frame.HasDar() && frame.HasPar())
        frame.NormalizeRatios();
    return frame;
}

HRESULT VideoOptimizer::OptimizeToSize(const ZDVideoFormat& target, ULONG& bitrate,
                                       ZDVideoFormat& result) const
{
    const auto fail = [](HRESULT hr, const char* reason) {
        return kProfileLog.Fail(hr, "CProfileVideo::_optimizeToSize: FAILED - %s", reason);
    };
    CPictureRatios source = CPictureRatios::FromVideoFormat(m_source);
    Align(source);
    if (!source.IsCompletelyFilled())
        return fail(E_INVALIDARG, "source is not completely filled");
    source.NormalizeRatios();

    FrameRate rate = RateOrSources(FrameRateOf(target));
    if (!IsFaster(m_limits.highestRate, rate))
        rate = m_limits.highestRate;
    else if (IsFaster(m_limits.lowestRate, rate))
        rate = m_limits.lowestRate;

    const int useDefaultSize =
        GetParamInt(m_stream.Set(), "video.size.use.default", m_stream.Group(kResizerRole));
    CPictureRatios frame = ChooseFrame(source, target, useDefaultSize);
    CPictureRatios picture = frame;
    if (!useDefaultSize) {
        if (const HRESULT hr = FitInto(source, frame, frame.width, frame.height, picture);
            FAILED(hr))
            return fail(hr, "calculate target picture");
    }
    ULONG estimate = 0;
    if (const HRESULT hr = m_limits.EstimateBitrate(picture.width, picture.height, rate, estimate);
        FAILED(hr))
        return fail(hr, "calculate bitrate");
    if (estimate > m_limits.bitrate.max) {
        bitrate = m_limits.bitrate.max;
        return OptimizeToBitrate({frame.Dar(), frame.Par(), rate}, bitrate, result);
    }

    if (!frame.HasDar())
        frame = CPictureRatios::WithPar(frame.width, frame.height, picture.Par());
    result = Placed(frame, picture, rate);
    result.aspectKind = ZDAspectDisplay;
    bitrate = std::max(estimate, m_limits.bitrate.min);
    return S_OK;
}

HRESULT VideoOptimizer::SaveToProfile(const ZDVideoFormat& result, ULONG bitrate) const
{
    const auto saved = [](const char* step, HRESULT hr) {
        if (FAILED(hr))
            kProfileLog.Error("CProfileVideo::_saveToProfile: FAILED - %s %s", step,
                              HResultText(hr));
        return SUCCEEDED(hr);
    };
    // All values are checked before the first is stored, so that one that the constraints refuse
    // leaves the profile as it was.
    PictureSize size{result.width, result.height};
    AspectRatio par = PixelAspectOf(result);
    FrameRate rate = FrameRateOf(result);
    ULONG fitted = bitrate;
    const bool fits = saved("SetSize", m_limits.FitSize(size, OutOfRange::Refuse)) &&
                      saved("SetPar", m_limits.FitPar(par, OutOfRange::Refuse)) &&
                      saved("SetFramerate", m_limits.FitFramerate(rate, OutOfRange::Refuse)) &&
                      saved("SetBitrate", m_limits.FitBitrate(fitted, OutOfRange::Refuse));
    if (!fits)
        return E_FAIL;

    const AspectRatio sourcePar = PixelAspectOf(m_source);
    const std::string group = m_stream.Group(kMediaTypeRole);
    const bool complete =
        saved("SetSize", m_stream.SetSize({result.width, result.height})) &&
        saved("SetPar", m_stream.SetPar(PixelAspectOf(result))) &&
        saved("SetFramerate", m_stream.SetFramerate(FrameRateOf(result))) &&
        saved("SetBitrate", m_stream.SetBitrate(bitrate)) &&
        saved("SetVal crop", m_stream.SetCrop(m_source.crop)) &&
        saved("SetVal crop_par_w",
              SetParamUI4(m_stream.Set(), sourcePar.x, "video.crop.par.width", group)) &&
        saved("SetVal crop_par_h",
              SetParamUI4(m_stream.Set(), sourcePar.y, "video.crop.par.height", group));
    return complete ? S_OK : E_FAIL;
}

Bounds RecommendedBitrates(const VideoStream& stream, PictureSize size, FrameRate rate,
                           bool interlaced)
{
    constexpr ULONG kMacroblockPixels = 256;
    const VideoConstraints limits = stream.GetConstraints();
    const CDefaultLevels levels(stream.Set());
    const int level =
        levels.GetLevelIndex(size.width, size.height, rate.scale, rate.rate, interlaced, 0);
    const ULONG low = Saturate(levels.GetMaxMacroblockRate(level - 1) * kMacroblockPixels / 3 *
                               limits.bitsPerPixel);
    const ULONG high =
        Saturate(levels.GetMaxMacroblockRate(level) * kMacroblockPixels * 2 * limits.bitsPerPixel);

    const ULONG minimum = limits.bitrate.Clamp(Saturate(low - low % RoundingStep(low)));
    const ULONG maximum =
        limits.bitrate.Clamp(Saturate((high / RoundingStep(high) + 1) * RoundingStep(high)));
    return {minimum,
            maximum > minimum ? maximum : limits.bitrate.Clamp(Saturate(2 * LONGLONG{minimum}))};
}

} // namespace zelto
