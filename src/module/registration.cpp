/*
 * Enters the module's classes in the registry and takes them out again, and records where the
 * module lies. Registration and its reverse walk the same class table in opposite orders: servers
 * before filters going in, filters before servers coming out. Rows without filter data are plain
 * COM classes and skip the filter steps.
 */
#include "module/registration.h"

#include "baseclasses/apartment.h"
#include "baseclasses/server_registry.h"
#include "core/settings.h"
#include "platform/filter_registry.h"
#include "platform/module.h"
#include "platform/text.h"

#include <zelto/classes.h>

namespace zelto {
namespace {

constexpr FilterCategory kCategory{kFilterCategory, L"Zelto Digital", MERIT_NORMAL};

// Throws instead of returning an empty path, which would otherwise be written into the registry as
// the server's location.
std::wstring ModulePath()
{
    std::wstring path = FromPath(ThisModulePath());
    if (path.empty())
        throw HError{E_FAIL};
    return path;
}

} // namespace

HRESULT RegisterClasses(std::span<const CFactoryTemplate> classes)
{
    const std::wstring path = ModulePath();
    for (const CFactoryTemplate& row : classes)
        RETURN_IF_FAILED(RegisterServer(row, path));
    // Filters are registered through a COM object, so COM has to be ready on this thread until the
    // loop ends.
    const Apartment apartment(COINIT_APARTMENTTHREADED);
    for (const CFactoryTemplate& row : classes) {
        if (row.filter)
            RETURN_IF_FAILED(RegisterFilter(kCategory, *row.clsid, row.name, *row.filter));
    }
    return S_OK;
}

HRESULT UnregisterClasses(std::span<const CFactoryTemplate> classes)
{
    // Settings that cannot be deleted are no reason to leave the classes registered.
    RegistryKey::DeleteTree(HKEY_CURRENT_USER, kProductKey);
    const Apartment apartment(COINIT_APARTMENTTHREADED);
    for (const CFactoryTemplate& row : classes) {
        if (row.filter)
            RETURN_IF_FAILED(UnregisterFilter(kCategory, *row.clsid));
    }
    for (const CFactoryTemplate& row : classes)
        RETURN_IF_FAILED(UnregisterServer(row));
    return S_OK;
}

HRESULT RecordInstallation()
{
    // Writing under HKEY_LOCAL_MACHINE normally takes elevated rights. Whatever the reason Create
    // gives, the caller sees E_FAIL.
    RegistryKey key;
    if (FAILED(key.Create(HKEY_LOCAL_MACHINE, kProductKey, KEY_READ | KEY_WRITE)))
        return E_FAIL;
    return key.WriteString(L"ZeltoDigital.dll", ModulePath());
}

HRESULT RemoveInstallation()
{
    RETURN_IF_FAILED(RegistryKey::DeleteTree(HKEY_LOCAL_MACHINE, kProductKey));
    return S_OK;
}

} // namespace zelto
