// The companion as a COM server. It stands in for other products, so it never takes a class from
// one that is installed; a class that another copy of the companion holds moves to this one.

#include "platform/module.h"
#include "baseclasses/server_registry.h"
#include "companion/filters/creators.h"
#include "platform/text.h"

#include <zelto/foreign/filters.h>

#include <algorithm>
#include <cwctype>

using namespace zelto;
using namespace zelto::companion;

namespace {

const CFactoryTemplate kClasses[] = {
    {L"Zelto Colour Converter", &CLSID_ForeignColorspace, CreateColorConverter},
    {L"Zelto Resizer", &CLSID_ForeignResizer, CreateResizer},
    {L"Zelto Deinterlacer", &CLSID_ForeignDeinterlacer, CreateDeinterlacer},
    {L"Zelto Frame Rate Converter", &CLSID_ForeignFrameRate, CreateFrameRateConverter},
    {L"Zelto Sound Processor", &CLSID_ForeignSoundProcessor, CreateSoundProcessor},
    {L"Zelto Audio Encoder", &CLSID_ForeignAudioEncoder, CreateAudioEncoder},
    {L"Zelto FLV Muxer", &CLSID_ForeignFlvMuxer, CreateFlvMuxer},
    {L"Zelto AVI Muxer", &CLSID_ForeignAviMuxer, CreateAviMuxer},
    {L"Zelto Matroska Muxer", &CLSID_ForeignMatroskaMuxer, CreateMatroskaMuxer},
    {L"Zelto File Writer", &CLSID_FileWriter, CreateFileWriter},
};
static_assert(std::size(kClasses) == std::size(kCompanionClasses));

// The file name of a module path, in either separator, folded to lower case.
std::wstring ModuleName(std::wstring path)
{
    path.erase(0, path.find_last_of(L"\\/") + 1);
    std::ranges::transform(path, path.begin(), [](wchar_t c) { return wchar_t(std::towlower(c)); });
    return path;
}

bool IsFreeForUs(const std::optional<std::wstring>& server)
{
    return !server || ModuleName(*server) == ModuleName(FromPath(ThisModulePath()));
}

} // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** factory)
{
    return GetClassObject(kClasses, clsid, iid, factory);
}

STDAPI DllCanUnloadNow()
{
    return CanUnloadNow();
}

STDAPI DllRegisterServer()
{
    return Guarded([] {
        for (const CFactoryTemplate& entry : kClasses) {
            if (IsFreeForUs(RegisteredServer(entry)))
                RETURN_IF_FAILED(RegisterServer(entry, FromPath(ThisModulePath())));
        }
        return S_OK;
    });
}

STDAPI DllUnregisterServer()
{
    return Guarded([] {
        for (const CFactoryTemplate& entry : kClasses) {
            if (RegisteredServer(entry) == FromPath(ThisModulePath()))
                RETURN_IF_FAILED(UnregisterServer(entry));
        }
        return S_OK;
    });
}
