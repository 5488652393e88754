/*
 * Moves system properties between COM records and C++ strings, copying in both directions so that
 * neither side depends on the other's memory.
 */
#include "profilemodel/system_properties.h"

#include "baseclasses/bstr.h"
#include "baseclasses/scope_guard.h"

namespace zelto {

SystemProperty SystemProperty::From(const ZDSystemProperty& record)
{
    return {std::wstring(BstrView(record.key)), std::wstring(BstrView(record.value))};
}

HRESULT SystemProperty::Ask(IZDSystemHandler& handler, SystemProperty& property)
{
    ZDSystemProperty record{};
    // Set up before the handler is asked, so the strings are freed on every way out.
    const ScopeGuard free = [&] {
        SysFreeString(record.key);
        SysFreeString(record.value);
    };
    RETURN_IF_FAILED(handler.CreateZDSystemProperty(&record));
    property = From(record);
    return S_OK;
}

HRESULT SystemProperty::CopyTo(ZDSystemProperty* record) const
{
    if (!record)
        return E_POINTER;
    return Guarded([&] {
        // Both copies exist before the record is touched.
        Bstr keyCopy(key), valueCopy(value);
        *record = {keyCopy.Detach(), valueCopy.Detach()};
        return S_OK;
    });
}

} // namespace zelto
