// The system handler of Media Foundation's H.264 encoder, whose filter is no part of this module.

#include "baseclasses/class_factory.h"
#include "core/installed.h"
#include "core/trace.h"
#include "encoders/encoders.h"
#include "profilemodel/system_properties.h"

#include <zelto/foreign/classes.h>

#include <dshow.h>

namespace zelto {
namespace {

constexpr char kMethod[] = "CAvcEncMftWrapperSysHandler::CreateZDSystemProperty";

struct Finding {
    const wchar_t* value;
    const char* detail = "";
};

Finding Probe()
{
    // The encoder came with Windows 7, which is version 6.1.
    constexpr std::uint32_t kVista = 6;
    const std::optional<OsVersion> os = InstalledOsVersion();
    if (!os)
        return {L"NO OS VERSION"};
    if (!os->isWindowsNt)
        return {L"NO NT PLATFORM"};
    if (os->majorVersion < kVista)
        return {L"WRONG OS", " (major version)"};
    if (os->majorVersion == kVista && os->minorVersion == 0)
        return {L"WRONG OS", " (minor version)"};
    ComPtr<IBaseFilter> filter;
    if (FAILED(CoCreateInstance(CLSID_ZDAvcEncMftWrapper, nullptr, CLSCTX_ALL,
                                __uuidof(IBaseFilter), filter.PutVoid())))
        return {L"NO AVC MFT DEVICE"};
    return {kUsable};
}

class CAvcEncMftWrapperSysHandler final : public ComObject<IZDSystemHandler> {
public:
    using ComObject::ComObject;

    STDMETHODIMP CreateZDSystemProperty(ZDSystemProperty* property) override
    {
        kMftProbeLog.Progress("%s", kMethod);
        if (!property)
            return kMftProbeLog.Fail(E_POINTER, "%s: FAILED pSystemProperty is NULL", kMethod);
        return Guarded([&] {
            const auto [value, detail] = Probe();
            kMftProbeLog.Progress("%s %s%s", kMethod, value, detail);
            return SystemProperty{L"Microsoft MFT", value}.CopyTo(property);
        });
    }
};

} // namespace

HRESULT CreateMftProbe(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<CAvcEncMftWrapperSysHandler>(outer, object);
}

} // namespace zelto
