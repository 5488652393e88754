// The six functions that the module exports. It needs no DllMain.

#include "core/trace.h"
#include "module/class_table.h"
#include "module/registration.h"
#include "module/root_object.h"

using namespace zelto;

// The log reads its settings as the module loads, and so outlives whatever logs to it.
[[maybe_unused]] static const CDebugLog& debugLog = CDebugLog::Instance();

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** factory)
{
    return GetClassObject(ObjectTable(), clsid, iid, factory);
}

STDAPI DllCanUnloadNow()
{
    return CanUnloadNow();
}

STDAPI DllRegisterServer()
{
    return Guarded([] { return RegisterClasses(ObjectTable()); });
}

STDAPI DllUnregisterServer()
{
    return Guarded([] { return UnregisterClasses(ObjectTable()); });
}

STDAPI DllInstall(BOOL install, LPCWSTR)
{
    return Guarded(install ? RecordInstallation : RemoveInstallation);
}

STDAPI CreateObject(REFCLSID clsid, IUnknown** object)
{
    return CreateObjectForHost(clsid, object);
}
