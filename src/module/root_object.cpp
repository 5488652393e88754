/*
 * Creates one of the module's classes for a host; a null out-pointer is refused before anything is
 * created.
 */
#include "module/root_object.h"

#include "core/object_table.h"

namespace zelto {

HRESULT CreateObjectForHost(REFCLSID clsid, IUnknown** object)
{
    if (!object)
        return E_POINTER;
    ComPtr<IUnknown> created;
    RETURN_IF_FAILED(CreateOwnObject(clsid, created));
    return created.CopyTo(object);
}

} // namespace zelto
