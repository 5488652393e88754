#include "host/modules.h"

#include "platform/text.h"

namespace zelto::host {

// It delegates, so that the destructor also runs after a failure.
Module::Module(std::wstring_view stem, std::span<const CLSID> classes)
    : Module(ThisModulePath().replace_filename(ToPath(ModuleFileName(stem))))
{
    const std::string reason = "cannot load " + ToUtf8(ModuleFileName(stem));
    HRESULT(WINAPI * getClassObject)(REFCLSID, REFIID, void**);
    if (!m_library.Bind(getClassObject, "DllGetClassObject"))
        throw Failure(reason, HRESULT_FROM_WIN32(GetLastError()));
    for (const CLSID& clsid : classes) {
        ComPtr<IUnknown> factory;
        Check(getClassObject(clsid, IID_IClassFactory, factory.PutVoid()), reason);
        DWORD cookie;
        Check(CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie),
              reason);
        m_registrations.push_back(cookie);
    }
}

Module::~Module()
{
    for (const DWORD cookie : m_registrations)
        CoRevokeClassObject(cookie);
}

} // namespace zelto::host
