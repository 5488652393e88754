/*
 * Finds a class by its CLSID in the module's table and calls its creator.
 */
#include "core/object_table.h"

namespace zelto {
namespace {

constinit std::span<const CFactoryTemplate> objectTable;

} // namespace

void SetObjectTable(std::span<const CFactoryTemplate> classes)
{
    // Only the span is kept, so the array must outlive later creations.
    objectTable = classes;
}

HRESULT CreateOwnObject(REFCLSID clsid, ComPtr<IUnknown>& object, IUnknown* outer)
{
    for (const CFactoryTemplate& row : objectTable) {
        if (*row.clsid == clsid)
            return row.create(outer, object);
    }
    return REGDB_E_CLASSNOTREG;
}

} // namespace zelto
