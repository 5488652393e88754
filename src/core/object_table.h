// Creating the module's own classes by CLSID, without COM registration, on any thread. The table
// is the module's; it is handed down here at start-up, so that no folder need know those above it.
#pragma once

#include "baseclasses/class_factory.h"

namespace zelto {

void SetObjectTable(std::span<const CFactoryTemplate> classes);

/// Gives the non-delegating unknown; REGDB_E_CLASSNOTREG for a class that is not in the table.
HRESULT CreateOwnObject(REFCLSID clsid, ComPtr<IUnknown>& object, IUnknown* outer = nullptr);

/// Tries the table first (S_OK), then COM (S_FALSE). With an outer object, ask for IUnknown.
template <class Interface>
HRESULT CreateObjectInstance(REFCLSID clsid, ComPtr<Interface>& result, IUnknown* outer = nullptr)
{
    ComPtr<IUnknown> object;
    const HRESULT own = CreateOwnObject(clsid, object, outer);
    if (own != REGDB_E_CLASSNOTREG)
        return FAILED(own) ? own : Query(object, result);
    RETURN_IF_FAILED(CreateInstance(clsid, result, outer));
    return S_FALSE;
}

} // namespace zelto
