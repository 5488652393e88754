/*
 * Passes settings from a parameter group to four kinds of video filter: resizer, colour converter,
 * frame-rate converter and deinterlacer. Each of the four entry functions asks the filter it is
 * given for a control interface, reads its values from the group and hands them over, keeping
 * nothing between calls. A size, pixel aspect or time of zero gives S_FALSE and leaves the
 * filter's settings as they are, while a selector out of range gives E_FAIL.
 */
#include "graph/adapters/adapters.h"

#include "core/trace.h"
#include "core/video_format.h"

#include <zelto/foreign/filters.h>

namespace zelto {
namespace {

struct NominalAspect {
    DWORD width;
    DWORD height;
    AspectRatio display;
    AspectRatio pixel;
};

// Pictures of ITU-R BT.601 are a little wider than the aspect that they go by.
constexpr NominalAspect kNominalAspects[] = {
    {720, 576, {4, 3}, {12, 11}},  {720, 480, {4, 3}, {10, 11}},  {720, 576, {16, 9}, {16, 11}},
    {540, 576, {4, 3}, {16, 11}},  {720, 480, {16, 9}, {40, 33}}, {540, 480, {4, 3}, {40, 33}},
    {540, 576, {16, 9}, {24, 11}}, {480, 480, {16, 9}, {20, 11}}, {480, 576, {4, 3}, {18, 11}},
    {480, 480, {4, 3}, {15, 11}},  {540, 576, {16, 9}, {64, 33}}, {540, 480, {16, 9}, {160, 99}},
};

// Looks the picture up in the table of nominal aspects before it falls back on arithmetic. The
// pixel aspect is reduced first because the rows hold reduced ratios: 720x576 with 24:22 becomes
// 12:11 and gives 4:3, where plain arithmetic gives 8640:6336, or 15:11.
AspectRatio ResizerDisplayAspect(DWORD width, DWORD height, AspectRatio pixel)
{
    ReduceRatio(pixel.x, pixel.y);
    for (const NominalAspect& row : kNominalAspects) {
        if (row.width == width && row.height == height && row.pixel == pixel)
            return row.display;
    }
    return DisplayAspectRatio(width, height, pixel);
}

} // namespace

HRESULT ConfigureResizer(IUnknown* filter, SettingsGroup group)
{
    kResizerProxyLog.Progress("CResizerProxy::SetParamSet ");
    group = group.Or("resizer");
    const DWORD width = group.Unsigned("video.size.width");
    const DWORD height = group.Unsigned("video.size.height");
    const AspectRatio pixel{group.Unsigned("video.par.width"), group.Unsigned("video.par.height")};
    if (width == 0 || height == 0 || pixel.x == 0 || pixel.y == 0)
        return S_FALSE;
    const AspectRatio display = ResizerDisplayAspect(width, height, pixel);

    ComPtr<IResizer> resizer;
    RETURN_IF_FAILED(Query(filter, resizer));
    RETURN_IF_FAILED(resizer->SetOutput(width, height, display.x, display.y,
                                        group.Int("video.resizer.method"),
                                        group.Int("video.resizer.placement")));
    // A resizer without this interface still counts as configured.
    if (const auto commit = Query<IResizerCommit>(resizer))
        commit->Commit();
    return S_OK;
}

HRESULT ConfigureColorspace(IUnknown* filter, SettingsGroup group)
{
    enum : ULONG { kAnyOutput, kYv12Output };
    ComPtr<IColorConverter> converter;
    RETURN_IF_FAILED(Query(filter, converter));
    const ULONG type = group.Or("colorspace").Unsigned("video.colorspace.type", kYv12Output);
    // Tested before Reset, so a value above 1 leaves the converter untouched. A value of 0 gets
    // the reset and nothing more.
    if (type > kYv12Output)
        return E_FAIL;
    converter->Reset();
    if (type == kYv12Output)
        converter->SetYV12Only(TRUE);
    return S_OK;
}

HRESULT ConfigureFrameRate(IUnknown* filter, SettingsGroup group)
{
    constexpr int kLastMethod = 2;
    group = group.Or("frame_rate");
    ComPtr<IFrameRateConverter> converter;
    RETURN_IF_FAILED(Query(filter, converter));
    const REFERENCE_TIME increment = group.Unsigned("video.time.increment");
    const REFERENCE_TIME resolution = group.Unsigned("video.time.resolution");
    if (increment == 0 || resolution == 0)
        return S_FALSE;
    // Multiplying before dividing keeps the precision. An increment of 1001 with a resolution of
    // 30000 gives 333666 units of 100 ns; dividing first would give 0.
    RETURN_IF_FAILED(converter->SetFrameTime(increment * kUnitsPerSecond / resolution));
    const int method = group.Int("video.framerate.method", 1);
    if (method < 0 || method > kLastMethod)
        return E_FAIL;
    RETURN_IF_FAILED(converter->SetMethod(method));
    RETURN_IF_FAILED(converter->SetEnabled(TRUE));
    return S_OK;
}

HRESULT ConfigureDeinterlacer(IUnknown* filter, SettingsGroup group)
{
    constexpr int kLastMethod = 4;
    group = group.Or("deinterlacer");
    ComPtr<IDeinterlacer> deinterlacer;
    RETURN_IF_FAILED(Query(filter, deinterlacer));
    const int enabled = group.Int("video.deinterlace");
    deinterlacer->SetEnabled(enabled);
    // When switched off, the filter keeps its flags, quality and method, as none of the calls
    // below is made.
    if (!enabled)
        return S_OK;
    deinterlacer->SetFlags(group.Unsigned("video.deinterlacer.mask", 0xFFFFFFFF),
                           group.Unsigned("video.deinterlacer.flags", 5));
    deinterlacer->SetHighQuality(group.Int("video.deinterlacer.highquality", 1));
    const int method = group.Int("video.deinterlacer.method", kLastMethod);
    if (method < 0 || method > kLastMethod)
        return E_FAIL;
    deinterlacer->SetMethod(method);
    return S_OK;
}

} // namespace zelto
