// The companion as a COM server. It stands in for other products, so it never takes a class from
// one that is installed.

#include "companion/filters/creators.h"
#include "platform/guid_text.h"
#include "platform/module.h"
#include "platform/registry_key.h"
#include "platform/text.h"

#include <zelto/foreign/filters.h>

using namespace zelto;
using namespace zelto::companion;

namespace {

const CFactoryTemplate kClasses[] = {
    {L"Zelto Colour Converter", &CLSID_ColorConverter, CreateColorConverter},
    {L"Zelto Resizer", &CLSID_Resizer, CreateResizer},
    {L"Zelto Deinterlacer", &CLSID_Deinterlacer, CreateDeinterlacer},
    {L"Zelto Frame Rate Converter", &CLSID_FrameRateConverter, CreateFrameRateConverter},
    {L"Zelto Sound Processor", &CLSID_SoundProcessor, CreateSoundProcessor},
    {L"Zelto Audio Encoder", &CLSID_AudioEncoder, CreateAudioEncoder},
    {L"Zelto FLV Muxer", &CLSID_FlvMuxer, CreateFlvMuxer},
    {L"Zelto AVI Muxer", &CLSID_ZeAviMux, CreateAviMuxer},
    {L"Zelto Matroska Muxer", &CLSID_MatroskaMuxer, CreateMatroskaMuxer},
    {L"Zelto File Writer", &CLSID_FileWriter, CreateFileWriter},
};
static_assert(std::size(kClasses) == std::size(kCompanionClasses));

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
            if (!RegisteredServer(*entry.clsid))
                RETURN_IF_FAILED(RegisterServer(*entry.clsid, entry.name));
        }
        return S_OK;
    });
}

STDAPI DllUnregisterServer()
{
    return Guarded([] {
        for (const CFactoryTemplate& entry : kClasses) {
            if (RegisteredServer(*entry.clsid) == FromPath(ThisModulePath()))
                RETURN_IF_FAILED(UnregisterServer(*entry.clsid));
        }
        return S_OK;
    });
}
