/*
 * Stamps a black and white mask into the luma of each sample in place. Settings arrive as a struct
 * through PutSettings or as named parameters through ApplyParamSet, which fills the same struct
 * and passes it on to PutSettings. After construction, that is the one place where a mask is
 * loaded; a restored state replaces the settings alone. Transform reads settings and mask without
 * taking the lock itself, so each setter has to refuse its work unless the filter is stopped.
 */
#include "encoders/watermark/filter.h"

#include "baseclasses/class_factory.h"
#include "core/filter_bases.h"
#include "core/object_param_set.h"
#include "core/params.h"
#include "core/persisted_settings.h"
#include "core/property_pages.h"
#include "core/trace.h"
#include "core/version.h"
#include "core/video_format.h"
#include "encoders/watermark/mask.h"
#include "platform/text.h"

#include <zelto/classes.h>

namespace zelto {
namespace {

using Settings = IZDWatermark::Settings;

// Right and bottom are 0, which makes LoadMask keep the picture's own size. The built-in picture
// thus covers 261 by 143 pixels, with its corner at 16, 16.
Settings DefaultSettings()
{
    return {.size = sizeof(Settings),
            .source = IZDWatermark::kResource,
            .rectangle = {16, 16, 0, 0},
            .enabled = TRUE};
}

// An address means nothing outside the process that it came from.
Settings WithoutPointers(Settings settings)
{
    if (settings.source == IZDWatermark::kResource)
        settings.resource.module = nullptr;
    if (settings.source == IZDWatermark::kStream)
        settings.stream = nullptr;
    return settings;
}

// The name of a file that does not exist stays empty.
HRESULT ReadFileName(const SettingsGroup& group, Settings& settings)
{
    const std::wstring file = GetParamString(group.set, "video.watermark.file.name", group.name);
    if (std::error_code error; !std::filesystem::exists(ToPath(file), error))
        return S_OK;
    const std::string name = ToAnsi(file);
    // A name exactly as long as the array is refused too, since it would leave no room for the
    // terminating zero that LoadPicture looks for.
    if (name.size() >= std::size(settings.fileName))
        return E_INVALIDARG;
    std::ranges::copy(name, settings.fileName);
    return S_OK;
}

// The parameter holds a name and not the stream itself. The parameter set has to offer
// IZDObjectStore as well, and the object stored there under that name has to offer IStream; if
// either is lacking, the error goes back to the caller.
HRESULT FindStream(const SettingsGroup& group, ComPtr<IStream>& stream)
{
    const std::wstring name = GetParamString(group.set, "video.watermark.istream", group.name);
    if (name.empty())
        return E_INVALIDARG;
    ComPtr<IZDObjectStore> store;
    RETURN_IF_FAILED(Query(group.set, store));
    ComPtr<IUnknown> object;
    RETURN_IF_FAILED(store->GetObject(name.c_str(), object.Put()));
    return Query(object, stream);
}

// Despite their keys, these values apply to all three sources. If none is set, the mask measures
// 140 - 10 = 130 by 81 - 10 = 71 pixels, whatever the size of the picture.
RECT ReadRectangle(const SettingsGroup& group)
{
    return {group.Int("video.watermark.resource.rect.left", 10),
            group.Int("video.watermark.resource.rect.top", 10),
            group.Int("video.watermark.resource.rect.right", 140),
            group.Int("video.watermark.resource.rect.bottom", 81)};
}

class CWatermarkTransInPlace
    : public Implements<CYV12TransInPlaceFilter, IZDWatermark, CVersionImpl<1, 0, 0, 1>,
                        CZeltoPersistStream<Settings, 1>, ISpecifyPropertyPages,
                        CObjectParamSetImpl> {
public:
    explicit CWatermarkTransInPlace(IUnknown* outer) : Implements(outer, CLSID_ZDWatermark) {}

    STDMETHODIMP GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }
    STDMETHODIMP GetPages(CAUUID* pages) override
    {
        return ListPropertyPages({CLSID_ZDFilterPage}, pages);
    }
    STDMETHODIMP GetSettings(Settings* settings) override;
    STDMETHODIMP PutSettings(const Settings* settings) override;

private:
    HRESULT ApplyParamSet(IZDParamSet* set, const char* object) override;
    Settings SettingsToSave() override;
    HRESULT LoadSettings(const Settings& settings) override;
    HRESULT Transform(IMediaSample* sample) override;

    void Keep(const Settings& settings);

    Settings m_settings = DefaultSettings();
    ComPtr<IStream> m_stream; // the one that the settings name
    // Has to stay declared after m_settings, because members are initialised in the order of
    // declaration and this one reads it. It is empty while the watermark is switched off or after
    // a failed load, and Transform then leaves the samples as they are.
    std::optional<MonoBitmap> m_mask = LoadMask(m_settings);
};

STDMETHODIMP CWatermarkTransInPlace::GetSettings(Settings* settings)
{
    if (!settings)
        return kWatermarkLog.Fail(E_POINTER,
                                  "CWatermarkTransInPlace::GetSettings: pSettings is NULL");
    CAutoLock lock(StateLock());
    *settings = m_settings;
    return S_OK;
}

STDMETHODIMP CWatermarkTransInPlace::PutSettings(const Settings* settings)
{
    CAutoLock lock(StateLock());
    // Transform may be using the mask on the streaming thread without the lock, so the lock alone
    // would not make it possible to replace the mask here.
    if (!IsStopped())
        return kWatermarkLog.Fail(VFW_E_NOT_STOPPED,
                                  "CWatermarkTransInPlace::PutSettings: IsActive");
    if (!settings)
        return E_POINTER;
    return Guarded([&] {
        // The old mask goes first. If the new one cannot be loaded, m_settings still holds the
        // previous settings but there is no mask, and samples pass unmarked until a later call
        // succeeds.
        m_mask.reset();
        // Settings that are switched off are kept without a look at their source, so a file that
        // cannot be loaded comes to light only when they are put again with enabled set.
        if (settings->enabled && !(m_mask = LoadMask(*settings)))
            return kWatermarkLog.Fail(E_FAIL, "CWatermarkTransInPlace::PutSettings: FAILED init ");
        Keep(*settings);
        return S_OK;
    });
}

void CWatermarkTransInPlace::Keep(const Settings& settings)
{
    m_settings = settings;
    // Takes a reference for as long as m_settings carries the pointer. For the other sources this
    // releases the stream held before.
    m_stream = settings.source == kStream ? settings.stream : nullptr;
}

HRESULT CWatermarkTransInPlace::ApplyParamSet(IZDParamSet* set, const char* object)
{
    CAutoLock lock(StateLock());
    if (!IsStopped())
        return VFW_E_WRONG_STATE;
    if (!set)
        return E_POINTER;
    const SettingsGroup group = SettingsGroup{set, object}.Or("watermark");
    Settings settings{.size = sizeof(Settings),
                      .source = Source{group.Unsigned("video.watermark.source", kResource)},
                      .rectangle = ReadRectangle(group),
                      .enabled = group.Int("video.watermark.enabled")};
    // Keeps the stream alive until PutSettings has taken its own reference through Keep.
    ComPtr<IStream> stream;
    switch (settings.source) {
    case kFile:
        RETURN_IF_FAILED(ReadFileName(group, settings));
        break;
    case kResource:
        // The module stays null, so a parameter set can choose only the built-in picture, by id 0
        // or 124. With another id and the watermark enabled, PutSettings fails.
        settings.resource = {.id = group.Unsigned("video.watermark.resource.id")};
        break;
    case kStream:
        RETURN_IF_FAILED(FindStream(group, stream));
        settings.stream = stream;
        break;
    default:
        // An unknown source counts as success and leaves the current settings and mask in place.
        return S_OK;
    }
    // PutSettings takes the state lock a second time on this thread, which a Windows critical
    // section allows.
    return PutSettings(&settings);
}

Settings CWatermarkTransInPlace::SettingsToSave()
{
    CAutoLock lock(StateLock());
    return WithoutPointers(m_settings);
}

// The picture stays as it is until the next PutSettings.
HRESULT CWatermarkTransInPlace::LoadSettings(const Settings& settings)
{
    CAutoLock lock(StateLock());
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    // The stream in loaded settings is cleared for kStream and ignored otherwise, so m_stream ends
    // up null in each case. Until the next PutSettings, Transform uses the old mask with the new
    // corner and the new enabled flag.
    Keep(WithoutPointers(settings));
    return S_OK;
}

HRESULT CWatermarkTransInPlace::Transform(IMediaSample* sample)
{
    if (!m_settings.enabled || !m_mask)
        return S_OK;
    BYTE* buffer = nullptr;
    RETURN_IF_FAILED(sample->GetPointer(&buffer));
    const CVideoInfoHeader2 format(&OutputPin().CurrentMediaType());
    // The height of a bitmap header may be negative to tell the order of the rows, so only
    // magnitudes count. A YV12 buffer begins with its luma plane, one byte per pixel: 720 by 576
    // makes 414,720 bytes from the start of the buffer.
    const LONGLONG width = std::llabs(format.bmiHeader.biWidth);
    const LONGLONG lumaSize = width * std::llabs(format.bmiHeader.biHeight);
    // A sample too short for the whole luma plane passes unmarked and is no error, so the stream
    // goes on.
    if (format.IsUsable() && lumaSize <= sample->GetActualDataLength()) {
        BlendWatermarkLuma(*m_mask, {m_settings.rectangle.left, m_settings.rectangle.top},
                           {buffer, static_cast<size_t>(lumaSize)}, static_cast<size_t>(width));
    }
    return S_OK;
}

} // namespace

HRESULT CreateWatermark(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<CWatermarkTransInPlace>(outer, object);
}

} // namespace zelto
