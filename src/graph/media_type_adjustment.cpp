#include "graph/media_type_adjustment.h"

#include "core/object_param_set.h"
#include "core/params.h"
#include "core/trace.h"
#include "core/video_format.h"
#include "graph/flexible_filter.h"

#include <zelto/classes.h>
#include <zelto/media_type_adjustment.h>

namespace zelto {
namespace {

constexpr const ComponentLog& kLog = kMediaTypeAdjustmentLog;

bool IsEmpty(const RECT& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

DWORD Width(const RECT& rect)
{
    return static_cast<DWORD>(rect.right) - static_cast<DWORD>(rect.left);
}

DWORD Height(const RECT& rect)
{
    return static_cast<DWORD>(rect.bottom) - static_cast<DWORD>(rect.top);
}

/// Narrows the picture to the crop, if that lies within the bitmap. Pixels keep their shape.
void Crop(VIDEOINFOHEADER2& format, const RECT& crop)
{
    const LONG columns = format.bmiHeader.biWidth;
    const LONGLONG rows = std::abs(LONGLONG{format.bmiHeader.biHeight});
    if (IsEmpty(crop) || crop.left < 0 || crop.top < 0 || crop.right > columns ||
        crop.bottom > rows)
        return;
    const RECT shown =
        IsEmpty(format.rcSource) ? RECT{0, 0, columns, static_cast<LONG>(rows)} : format.rcSource;
    const AspectRatio pixel = PixelAspectRatio8(
        Width(shown), Height(shown), {format.dwPictAspectRatioX, format.dwPictAspectRatioY});
    const AspectRatio display = DisplayAspectRatio(Width(crop), Height(crop), pixel);
    format.dwPictAspectRatioX = display.x;
    format.dwPictAspectRatioY = display.y;
    format.rcSource = format.rcTarget = crop;
}

void Align(RECT& rect, DWORD step)
{
    if (Width(rect) % step == 0 && Height(rect) % step == 0)
        return;
    const auto down = [&](DWORD edge) { return static_cast<LONG>(edge & ~(step - 1)); };
    const auto nearest = [&](DWORD edge) { return down(edge + step / 2); };
    rect = {nearest(rect.left), nearest(rect.top), down(rect.right), down(rect.bottom)};
}

class CMediaTypeAdjustment final
    : public Implements<CTransformFilterEx, CObjectParamSetImpl, Chain<IZDCrop, IZDEnable>,
                        IZDOverwriteInterlace> {
public:
    explicit CMediaTypeAdjustment(IUnknown* outer) : Implements(outer, CLSID_ZDMediaTypeAdj) {}

    STDMETHODIMP Enable() override { return Change(&Settings::enabled, true); }
    STDMETHODIMP Disable() override { return Change(&Settings::enabled, false); }
    STDMETHODIMP IsEnabled(BOOL* enabled) override { return SetOut(enabled, Current().enabled); }
    STDMETHODIMP SetCrop(const RECT* crop, LONG, LONG) override
    {
        return Change(&Settings::crop, std::optional(crop ? *crop : RECT{}));
    }
    STDMETHODIMP SetOverwrite(BOOL on, DWORD flags) override;
    STDMETHODIMP GetOverwrite(BOOL* on, DWORD* flags) override;

    HRESULT CheckInputType(const CMediaType& type) override;
    HRESULT CheckTransform(const CMediaType& input, const CMediaType& output) override;
    HRESULT TransformType(CMediaType& type) override;

private:
    struct Settings {
        bool enabled = true;
        std::optional<RECT> crop; // until there is one, types pass unchanged
        BOOL overwrite = FALSE;
        DWORD interlaceFlags = 0;
    };

    HRESULT ApplyParamSet(IZDParamSet* set, const char* object) override;
    HRESULT Transform(IMediaSample* sample) override;

    Settings Current()
    {
        const std::lock_guard lock(m_adjustmentLock);
        return m_settings;
    }

    template <class Value>
    HRESULT Change(Value Settings::*setting, const Value& value)
    {
        {
            const std::lock_guard lock(m_adjustmentLock);
            m_settings.*setting = value;
        }
        return Guarded([&] {
            RETURN_IF_FAILED(kLog.Check(UpdateOutputTypes(),
                                        "CZeResize::SetTarget - FAILED UpdateOutputTypes %s"));
            return ReconnectPins();
        });
    }

    std::mutex m_adjustmentLock; // taken last
    Settings m_settings;
};

STDMETHODIMP CMediaTypeAdjustment::SetOverwrite(BOOL on, DWORD flags)
{
    const std::lock_guard lock(m_adjustmentLock);
    m_settings.overwrite = on;
    m_settings.interlaceFlags = flags;
    return S_OK;
}

STDMETHODIMP CMediaTypeAdjustment::GetOverwrite(BOOL* on, DWORD* flags)
{
    const Settings settings = Current();
    RETURN_IF_FAILED(SetOut(on, settings.overwrite));
    return SetOut(flags, settings.interlaceFlags);
}

HRESULT CMediaTypeAdjustment::ApplyParamSet(IZDParamSet* set, const char* object)
{
    if (!IsStopped())
        return VFW_E_WRONG_STATE;
    if (!set)
        return E_POINTER;
    const char* group = object ? object : "mediatype";
    if (!GetParamInt(set, "video.mediatype.enabled", group, 1))
        return Disable();
    if (const HRESULT hr = Enable(); hr != S_OK)
        return hr;
    SetOverwrite(GetParamInt(set, "mediatype.interlaced.overwrite.on", group),
                 GetParamUI4(set, "mediatype.interlaced.overwrite.flags", group));
    // Read wide, so that a negative edge is seen as one, however it was stored.
    const auto edge = [&](const char* name) {
        const double value = GetParamDouble(set, MakeName("video.crop.rect", name), group);
        return value >= 0 && value <= INT_MAX ? static_cast<LONG>(value) : LONG{-1};
    };
    const RECT crop{edge("left"), edge("top"), edge("right"), edge("bottom")};
    return SetCrop(&crop, 0, 0);
}

HRESULT CMediaTypeAdjustment::CheckInputType(const CMediaType& type)
{
    if (!Current().enabled) {
        kLog.Warning("CMediaTypeAdjustment::CheckInputType not enabled");
        return S_OK;
    }
    if (type.majortype != MEDIATYPE_Video)
        kLog.Warning("CMediaTypeAdjustment::CheckInputType not video");
    else if (!CVideoInfoHeader2(&type).valid)
        kLog.Warning("CMediaTypeAdjustment::CheckInputType wrong format");
    else
        return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CMediaTypeAdjustment::CheckTransform(const CMediaType& input, const CMediaType& output)
{
    CMediaType rewritten = input;
    if (const HRESULT hr = TransformType(rewritten); FAILED(hr)) {
        kLog.Warning("CMediaTypeAdjustment::CheckTransform FAILED - TransformType %s",
                     HResultText(hr));
        return hr;
    }
    if (rewritten.subtype == output.subtype)
        return S_OK;
    kLog.Warning("CMediaTypeAdjustment::CheckTransform FAILED - different subtypes");
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CMediaTypeAdjustment::TransformType(CMediaType& type)
{
    const Settings settings = Current();
    if (!settings.enabled || !settings.crop)
        return S_OK;
    if (type.formattype != FORMAT_VideoInfo && type.formattype != FORMAT_VideoInfo2)
        return kLog.Fail(VFW_E_TYPE_NOT_ACCEPTED,
                         "CMediaTypeAdjustment::TransformType FAILED - wrong format type");
    const CVideoInfoHeader2 given(&type);
    if (!given.valid)
        return kLog.Fail(VFW_E_TYPE_NOT_ACCEPTED,
                         "CMediaTypeAdjustment::TransformType FAILED - no format ");
    if (type.formattype == FORMAT_VideoInfo)
        type.SetFormat<VIDEOINFOHEADER2>(FORMAT_VideoInfo2, given);

    VIDEOINFOHEADER2& format = *FormatAs<VIDEOINFOHEADER2>(type, FORMAT_VideoInfo2);
    Crop(format, *settings.crop);
    if (settings.overwrite)
        format.dwInterlaceFlags = settings.interlaceFlags;
    // Each field of an interlaced picture needs an even number of rows.
    const DWORD step = format.dwInterlaceFlags & AMINTERLACE_IsInterlaced ? 4 : 2;
    Align(format.rcTarget, step);
    Align(format.rcSource, step);
    return S_OK;
}

HRESULT CMediaTypeAdjustment::Transform(IMediaSample* sample)
{
    const std::optional<CMediaType> received = SampleType(sample);
    if (!received)
        return S_OK;
    CMediaType rewritten = *received;
    if (FAILED(TransformType(rewritten)))
        return kLog.Check(E_FAIL, "CMediaTypeAdjustment::Transform FAILED - TransformType %s");
    RETURN_IF_FAILED(sample->SetMediaType(&rewritten));
    RETURN_IF_FAILED(m_input->SetMediaType(*received));
    return m_output->SetMediaType(rewritten);
}

} // namespace

HRESULT CreateMediaTypeAdjustment(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<CMediaTypeAdjustment>(outer, object);
}

} // namespace zelto
