// The adapter of ATI's H.264 encoder. Without a filter it serves as that encoder's system handler.

#include "baseclasses/class_factory.h"
#include "core/display_vendor.h"
#include "core/installed.h"
#include "core/trace.h"
#include "graph/adapters/adapters.h"
#include "platform/registry_key.h"
#include "profilemodel/codec_levels.h"
#include "profilemodel/system_properties.h"

#include <zelto/foreign/ati_encoder.h>

namespace zelto {
namespace {

constexpr ComponentLog kLog = kAtiProxyLog;
constexpr char kProbeMethod[] = "CATIAVCEncProxy::CreateZDSystemProperty";

// Takes qualities from 1 to 7. Others, 0 among them, count as 4 and give 0x32.
DWORD QualityCode(int quality)
{
    constexpr DWORD kCodes[] = {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62};
    constexpr int kUsual = 4;
    return kCodes[(quality >= 1 && quality <= std::ssize(kCodes) ? quality : kUsual) - 1];
}

HRESULT ConfigureAtiEncoder(IUnknown* filter, SettingsGroup group)
{
    // These follow the numbers of the profile's "rate_control". Any further value is treated as a
    // constant rate.
    enum { kAverageRate, kConstantQuality, kConstantRate };
    kLog.Progress("CATIAVCEncProxy::SetParamSet ");
    ComPtr<IATIVideoEncoder> encoder;
    if (const HRESULT hr = Query(filter, encoder); FAILED(hr))
        return kLog.Fail(hr,
                         "CATIAVCEncProxy::SetParamSet QueryInterface<IATIVideoEncoder> failed");

    const int mode = GetParamInt(group.set, "rate_control");
    const bool variable = mode == kAverageRate || mode == kConstantQuality;
    ULONG peak = 0;
    // Has to come before the parameters are put together, since they take the peak from here.
    // Constant quality is passed as an average rate: for the limits, as for the encoder's
    // variableRate, it matters only whether the rate may vary.
    CAVCLevels(group.set).AdjustRateLimits(variable ? kAverageRate : kConstantRate, peak);
    const ATIVideoParameters parameters{.format = kAtiVideoFormat,
                                        .variableRate = variable,
                                        .maxGopSize = group.Unsigned("avc.max_gop_size", 300),
                                        .maxConsecutiveBFrames =
                                            group.Unsigned("avc.max_consecutive_b_frames", 3),
                                        .bitRate = group.Unsigned("video.bitrate"),
                                        .peakBitRate = peak,
                                        .quality = QualityCode(group.Int("avc.quality")),
                                        .scan = group.Int("avc.features.mbaff") ? 1u : 2u,
                                        .one = 1,
                                        .dwVideoAccelerationFlags = VEP_VIDEOACCELERATIONFLAGS_ON};
    if (const HRESULT hr = encoder->SetVideoEncoderParameters(&parameters); FAILED(hr))
        return kLog.Fail(hr, "CATIAVCEncProxy::SetParamSet SetVideoEncoderParameters failed %0x",
                         hr);
    return S_OK;
}

// Of the file that the encoder's class is registered with.
FileVersion EncoderVersion()
{
    // Each step that can fail leaves its name in failedCall, which Probe writes to the log as the
    // cause; null there means that the version was read.
    RegistryKey key;
    if (FAILED(key.Open(HKEY_CLASSES_ROOT,
                        L"CLSID\\" + GuidText(CLSID_ATIMPEGVideoEncoder) + L"\\InprocServer32")))
        return {.failedCall = "RegOpenKeyEx"};
    // A null name asks for the key's default value, which under InprocServer32 is the path of the
    // DLL.
    const std::optional<std::wstring> file = key.ReadString(nullptr);
    return file ? InstalledFileVersion(*file) : FileVersion{.failedCall = "RegQueryValueEx"};
}

// Looks for the graphics card, then the encoder's version, then the encoder itself, and last its
// acceleration; the first obstacle decides the text. An obstacle is a valid answer and returns
// S_OK. Only a failing GetDefaultVideoParameters comes back as an error, and it leaves `value` as
// it was.
HRESULT Probe(const wchar_t*& value)
{
    // The high half of a file version has the major number in its upper 16 bits and the minor one
    // in its lower. This is 10.0, which still counts as old; 10.1, or 0x000A0001, passes.
    constexpr std::uint32_t kLastOldVersion = 0x000A0000;
    const auto report = [&](const wchar_t* finding, const std::string& cause = {}) {
        kLog.Progress("%s %s%s", kProbeMethod, cause.empty() ? cause : cause + ' ', finding);
        // Only the pointer is kept, so a finding has to outlive this call, as a string literal
        // does.
        value = finding;
        return S_OK;
    };
    if (!IsDisplayDeviceVendorId(kAtiVendorId))
        return report(L"NO ATI DEVICE");
    const FileVersion version = EncoderVersion();
    if (version.failedCall)
        return report(L"NO VERSION", version.failedCall);
    if (version.high <= kLastOldVersion)
        return report(L"OLD VERSION", "dwFileVersionMS <= 0x000a0000");
    ComPtr<IATIVideoEncoder> encoder;
    // Creating the object shows that the registered class really loads; the registry and the
    // file's version alone do not prove it.
    if (FAILED(CreateInstance(CLSID_ATIMPEGVideoEncoder, encoder)))
        return report(L"NO ATI STREAM ENCODER", "CoCreateInstance CLSID_ATIMPEGVideoEncoder");

    ATIVideoParameters defaults{};
    ATIVideoDetails details{};
    const HRESULT hr =
        encoder->GetDefaultVideoParameters(kAtiVideoFormat, 100, &defaults, &details, nullptr);
    if (FAILED(hr)) {
        kLog.Progress("%s GetDefaultVideoParameters failed", kProbeMethod);
        return hr;
    }
    // An encoder that can be created may still have no hardware to work on. Its own defaults tell,
    // by whether they switch acceleration on.
    if (defaults.dwVideoAccelerationFlags != VEP_VIDEOACCELERATIONFLAGS_ON)
        return report(L"NO ATI STREAM DEVICE",
                      "encparams.dwVideoAccelerationFlags != VEP_VIDEOACCELERATIONFLAGS_ON");
    return report(kUsable);
}

class CATIAVCEncProxy final : public Implements<Adapter<ConfigureAtiEncoder>, IZDSystemHandler> {
public:
    explicit CATIAVCEncProxy(IUnknown* outer) : Implements(outer) {}

    // The parameter interface is answered here, ahead of the base class, so settings reach
    // ConfigureAtiEncoder through the adapter's ApplyParamSet. Other interfaces take the usual
    // way.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        // Unlike other adapters, this one never leaves the settings to the filter.
        if (iid == __uuidof(IZDObjectParamSet))
            return GetInterface(static_cast<IZDObjectParamSet*>(this), object);
        return Implements::NonDelegatingQueryInterface(iid, object);
    }

    // Works without a wrapped filter, because Probe creates an encoder of its own and lets it go
    // when it returns.
    STDMETHODIMP CreateZDSystemProperty(ZDSystemProperty* property) override
    {
        kLog.Progress("%s", kProbeMethod);
        if (!property)
            return kLog.Fail(E_POINTER, "CreateZDSystemProperty: FAILED pSystemProperty is NULL");
        return Guarded([&] {
            // Probe sets this on each path that returns success, so CopyTo does not get the null.
            // After a failure the caller's property is not written.
            const wchar_t* value = nullptr;
            RETURN_IF_FAILED(Probe(value));
            return SystemProperty{L"ATI Stream", value}.CopyTo(property);
        });
    }
};

} // namespace

HRESULT CreateAtiEncoderAdapter(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<CATIAVCEncProxy>(outer, object);
}

} // namespace zelto
