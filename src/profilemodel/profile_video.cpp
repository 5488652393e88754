/*
 * Serves a profile's video settings to COM callers. A call builds a VideoStream for the index it
 * is given, inside Guarded, and passes the work on: plain values to the stream itself, optimizing
 * to VideoOptimizer or DeriveVideoValues. The pointer checks made here come before that, so a call
 * they refuse has read and written nothing. The optimizing methods change the profile only if the
 * caller asks for it with the write flag.
 */
#include "profilemodel/profile_video.h"

#include "core/trace.h"
#include "profilemodel/video_derivation.h"
#include "profilemodel/video_optimizer.h"

namespace zelto {
namespace {

HRESULT NullValue(const char* method)
{
    return kProfileLog.Fail(E_POINTER, "CProfileVideo::%s: FAILED - value pointer is NULL", method);
}

// Clamp moves a value outside the limits to the nearest allowed one; Refuse makes the setter fail
// instead.
OutOfRange ClampIf(BOOL clamp)
{
    return clamp ? OutOfRange::Clamp : OutOfRange::Refuse;
}

// Takes a pair type with exactly two members, such as a size, a frame rate or bounds, and stores
// them in the order of their declaration. The pair is complete before the call, so if computing it
// throws, neither output has changed.
HRESULT SetOutPair(ULONG* first, ULONG* second, const auto& pair)
{
    const auto& [firstValue, secondValue] = pair;
    *first = firstValue;
    *second = secondValue;
    return S_OK;
}

HRESULT Save(const char* method, const VideoOptimizer& optimizer, const ZDVideoFormat& result,
             ULONG bitrate)
{
    // The optimizer that computed the result also saves it, so the values go to the same stream
    // whose limits shaped them.
    const HRESULT hr = optimizer.SaveToProfile(result, bitrate);
    if (FAILED(hr))
        kProfileLog.Error("CProfileVideo::%s: save profile failed %s", method, HResultText(hr));
    return hr;
}

} // namespace

STDMETHODIMP CProfileVideo::GetDeinterlace(int* value, ULONG stream)
{
    return Guarded([&] { return SetOut(value, Stream(stream).GetDeinterlace()); });
}

STDMETHODIMP CProfileVideo::GetSize(ULONG* width, ULONG* height, ULONG stream)
{
    if (!width || !height)
        return kProfileLog.Fail(E_POINTER,
                                "CProfileVideo::GetSize: FAILED - at least one input is NULL");
    return Guarded([&] { return SetOutPair(width, height, Stream(stream).GetSize()); });
}

STDMETHODIMP CProfileVideo::GetBitrate(ULONG* bitrate, ULONG stream)
{
    if (!bitrate)
        return NullValue("GetBitrate");
    return Guarded([&] { return SetOut(bitrate, Stream(stream).GetBitrate()); });
}

STDMETHODIMP CProfileVideo::GetFramerate(ULONG* timeIncrement, ULONG* timeResolution, ULONG stream)
{
    if (!timeIncrement || !timeResolution)
        return NullValue("GetFramerate");
    // The outputs are swapped against the parameter list because a FrameRate holds the rate first
    // and its scale second. For 30000/1001 the resolution becomes 30000 and the increment 1001.
    return Guarded(
        [&] { return SetOutPair(timeResolution, timeIncrement, Stream(stream).GetFramerate()); });
}

STDMETHODIMP CProfileVideo::GetDar(ULONG* width, ULONG* height, ULONG stream)
{
    if (!width || !height)
        return NullValue("GetDar");
    return Guarded([&] {
        // The display aspect is not read as a value of its own but worked out from the stream's
        // picture. If either side is zero there is no usable ratio, and the call fails with both
        // outputs untouched.
        const AspectRatio dar = DisplayAspectOf(Stream(stream).GetPicture());
        if (dar.x == 0 || dar.y == 0)
            return kProfileLog.Fail(E_FAIL, "CProfileVideo::GetDar: FAILED");
        return SetOutPair(width, height, dar);
    });
}

STDMETHODIMP CProfileVideo::GetPar(ULONG* width, ULONG* height, ULONG stream)
{
    if (!width || !height)
        return NullValue("GetPar");
    return Guarded([&] { return SetOutPair(width, height, Stream(stream).GetPar()); });
}

STDMETHODIMP CProfileVideo::SetDeinterlace(int value, ULONG stream)
{
    return Guarded([&] { return Stream(stream).SetDeinterlace(value); });
}

STDMETHODIMP CProfileVideo::SetSize(ULONG width, ULONG height, ULONG stream, BOOL clamp)
{
    return Guarded([&] { return Stream(stream).SetSize({width, height}, ClampIf(clamp)); });
}

STDMETHODIMP CProfileVideo::SetBitrate(ULONG bitrate, ULONG stream, BOOL clamp)
{
    return Guarded([&] { return Stream(stream).SetBitrate(bitrate, ClampIf(clamp)); });
}

STDMETHODIMP CProfileVideo::SetFramerate(ULONG timeIncrement, ULONG timeResolution, ULONG stream,
                                         BOOL clamp)
{
    return Guarded([&] {
        // Same swap as in GetFramerate: 25 frames per second arrive as increment 1 and resolution
        // 25 and become {25, 1}.
        return Stream(stream).SetFramerate({timeResolution, timeIncrement}, ClampIf(clamp));
    });
}

STDMETHODIMP CProfileVideo::SetPar(ULONG width, ULONG height, ULONG stream)
{
    return Guarded([&] { return Stream(stream).SetPar({width, height}); });
}

STDMETHODIMP CProfileVideo::OptimizeToBitrate(const ZDVideoFormat* source, ULONG* bitrate,
                                              const ZDRatio* dar, const ZDRatio* par,
                                              ULONG timeIncrement, ULONG timeResolution,
                                              ZDVideoFormat* result, ULONG stream, BOOL write)
{
    if (!source || !bitrate || !result)
        return E_POINTER;
    kProfileLog.Progress("CProfileVideo::OptimizeToBitrate");
    return Guarded([&] {
        const VideoOptimizer optimizer(Stream(stream), *source);
        // The two ratios are optional. A null pointer becomes an empty ratio, so the request
        // itself never carries a null. The frame rate again goes in with the resolution first.
        const FrameRequest request{
            dar ? *dar : ZDRatio{}, par ? *par : ZDRatio{}, {timeResolution, timeIncrement}};
        const HRESULT hr =
            kProfileLog.Check(optimizer.OptimizeToBitrate(request, *bitrate, *result),
                              "CProfileVideo::OptimizeToBitrate: _optimizeToBitrate failed: %s");
        // Saving happens only after success. The bit rate is read from the caller's variable at
        // this point, so what is stored is what the caller sees there on return.
        if (SUCCEEDED(hr) && write)
            RETURN_IF_FAILED(Save("OptimizeToBitrate", optimizer, *result, *bitrate));
        // A failed save has already returned its own error. Otherwise the optimizer's code is
        // passed on unchanged, including a success code other than S_OK.
        return hr;
    });
}

STDMETHODIMP CProfileVideo::OptimizeToSize(const ZDVideoFormat* source, const ZDVideoFormat* target,
                                           ZDVideoFormat* result, ULONG* bitrate, ULONG stream,
                                           BOOL write)
{
    if (!source || !target || !result || !bitrate)
        return E_POINTER;
    kProfileLog.Progress("CProfileVideo::OptimizeToSize");
    return Guarded([&] {
        const VideoOptimizer optimizer(Stream(stream), *source);
        const HRESULT hr =
            kProfileLog.Check(optimizer.OptimizeToSize(*target, *bitrate, *result),
                              "CProfileVideo::OptimizeToSize: _optimizeToSize failed %s");
        // As in OptimizeToBitrate, a failed save replaces the result code, although the outputs
        // may already be filled.
        if (SUCCEEDED(hr) && write)
            RETURN_IF_FAILED(Save("OptimizeToSize", optimizer, *result, *bitrate));
        return hr;
    });
}

STDMETHODIMP CProfileVideo::GetEstimatedBitrate(ULONG stream, ULONG* bitrate)
{
    if (!bitrate)
        return E_POINTER;
    kProfileLog.Progress("CProfileVideo::GetEstimatedBitrate: %d", stream);
    return Guarded([&] {
        const VideoStream video = Stream(stream);
        // The estimate rests on the size and frame rate stored in the profile; the stored bit rate
        // plays no part.
        const auto [width, height] = video.GetSize();
        const HRESULT hr = kProfileLog.Check(
            video.GetConstraints().EstimateBitrate(width, height, video.GetFramerate(), *bitrate),
            "CProfileVideo::GetEstimatedBitrate: EstimateBitrate failed %s");
        // The exact error goes only to the log. Callers see E_FAIL for any failed estimate, and
        // S_OK for any success code.
        return FAILED(hr) ? E_FAIL : S_OK;
    });
}

STDMETHODIMP CProfileVideo::Optimize(const ZDVideoFormat* source, ZDVideoFormat* result,
                                     ULONG* bitrate, ULONG stream, BOOL write)
{
    if (!source || !result || !bitrate)
        return E_POINTER;
    kProfileLog.Progress("CProfileVideo::Optimize");
    // The source is copied before the result is cleared, because a caller may pass the same
    // structure for both. Without the copy the derivation would then start from an empty picture.
    const ZDVideoFormat picture = *source;
    *result = {};
    return Guarded([&] { return DeriveVideoValues(Stream(stream), picture, write); });
}

STDMETHODIMP CProfileVideo::GetRecommendedBitrateBounderies(ULONG width, ULONG height,
                                                            ULONG timeIncrement,
                                                            ULONG timeResolution, BOOL interlaced,
                                                            ULONG* minimum, ULONG* maximum,
                                                            ULONG* recommended, ULONG stream)
{
    if (!minimum || !maximum || !recommended)
        return E_POINTER;
    // A zero side or a zero part of the frame rate describes no picture to rate, so it is refused
    // before the profile is read.
    if (width == 0 || height == 0 || timeIncrement == 0 || timeResolution == 0)
        return E_INVALIDARG;
    return Guarded([&] {
        const VideoStream video = Stream(stream);
        const FrameRate rate{timeResolution, timeIncrement};
        // The range is worked out for the size and rate in the arguments, not for those in the
        // profile; the stream adds only its own settings.
        const Bounds bounds = RecommendedBitrates(video, {width, height}, rate, interlaced);
        // Without an estimate, the caller's own value is brought into the range.
        video.GetConstraints().EstimateBitrate(width, height, rate, *recommended);
        *recommended = bounds.Clamp(*recommended);
        // The lower bound is the first member and goes to minimum. By now the recommended value
        // lies within these same bounds, so the three outputs agree.
        return SetOutPair(minimum, maximum, bounds);
    });
}

} // namespace zelto
