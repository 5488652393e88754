#include "core/params.h"

#include "baseclasses/scope_guard.h"

#include <optional>

namespace zelto {
namespace {

std::optional<Variant> Read(IZDParamSet* set, ParamName key, ParamName object)
{
    Variant value;
    if (!set || set->GetParam(key, &value, object) != S_OK)
        return std::nullopt;
    return value;
}

std::optional<Variant> ReadAs(VARTYPE type, IZDParamSet* set, ParamName key, ParamName object)
{
    auto value = Read(set, key, object);
    if (value && value->vt != type && FAILED(value->ChangeType(type)))
        return std::nullopt;
    return value;
}

} // namespace

std::string MakeName(ParamName prefix, ParamName suffix)
{
    return prefix && suffix ? std::string(prefix).append(".").append(suffix) : std::string();
}

std::string MakeIndexedName(ParamName name, int index)
{
    return MakeName(name, std::to_string(index));
}

std::string MakeIndexedName(ParamName key, ParamName part, int index)
{
    return part ? MakeName(key, MakeIndexedName(part, index)) : MakeIndexedName(key, index);
}

ULONG GetParamUI4(IZDParamSet* set, ParamName key, ParamName object, ULONG fallback)
{
    const auto value = ReadAs(VT_UI4, set, key, object);
    return value ? value->ulVal : fallback;
}

int GetParamInt(IZDParamSet* set, ParamName key, ParamName object, int fallback)
{
    const auto value = ReadAs(VT_INT, set, key, object);
    return value ? value->intVal : fallback;
}

double GetParamDouble(IZDParamSet* set, ParamName key, ParamName object, double fallback)
{
    const auto value = ReadAs(VT_R8, set, key, object);
    return value ? value->dblVal : fallback;
}

std::wstring GetParamString(IZDParamSet* set, ParamName key, ParamName object,
                            std::wstring_view fallback)
{
    const auto value = ReadAs(VT_BSTR, set, key, object);
    return std::wstring(value ? BstrView(value->bstrVal) : fallback);
}

std::string GetParamAnsi(IZDParamSet* set, ParamName key, ParamName object,
                         std::string_view fallback)
{
    return ToAnsi(GetParamString(set, key, object, FromAnsi(fallback)));
}

GUID GetParamGuid(IZDParamSet* set, ParamName key, ParamName object)
{
    return GuidFromVariant(GetParamVariant(set, key, object));
}

Variant GetParamVariant(IZDParamSet* set, ParamName key, ParamName object, Variant fallback)
{
    return Read(set, key, object).value_or(std::move(fallback));
}

GUID GuidFromVariant(const VARIANT& value)
{
    Variant text(value);
    GUID guid;
    const bool parsed = SUCCEEDED(text.ChangeType(VT_BSTR)) && !BstrView(text.bstrVal).empty() &&
                        SUCCEEDED(CLSIDFromString(text.bstrVal, &guid));
    return parsed ? guid : GUID{};
}

HRESULT SetParamUI4(IZDParamSet* set, ULONG value, ParamName key, ParamName object)
{
    return SetParamVariant(set, Variant(static_cast<unsigned>(value)), key, object);
}

HRESULT SetParamInt(IZDParamSet* set, int value, ParamName key, ParamName object)
{
    return SetParamVariant(set, Variant(value), key, object);
}

HRESULT SetParamFloat(IZDParamSet* set, float value, ParamName key, ParamName object)
{
    Variant variant;
    variant.vt = VT_R4;
    variant.fltVal = value;
    return SetParamVariant(set, variant, key, object);
}

HRESULT SetParamString(IZDParamSet* set, std::wstring_view value, ParamName key, ParamName object)
{
    return SetParamVariant(set, Variant(value), key, object);
}

HRESULT SetParamString(IZDParamSet* set, std::string_view value, ParamName key, ParamName object)
{
    return SetParamString(set, FromAnsi(value), key, object);
}

HRESULT SetParamGuid(IZDParamSet* set, REFGUID value, ParamName key, ParamName object)
{
    return SetParamString(set, GuidText(value), key, object);
}

HRESULT SetParamVariant(IZDParamSet* set, const VARIANT& value, ParamName key, ParamName object)
{
    return set ? set->SetParam(key, &value, object) : E_POINTER;
}

ComPtr<IZDParamSet> ParamSetOf(IUnknown* holder)
{
    ComPtr<IZDParamSet> set;
    const auto binding = Query<IZDObjectParamSet>(holder);
    return binding && SUCCEEDED(binding->GetParamSet(set.Put(), nullptr)) ? set : nullptr;
}

ComPtr<IZDObjectParamSet> QueryObjectParamSet(IUnknown* holder)
{
    ComPtr<IZDObjectParamSet> binding;
    ThrowHError(Query(holder, binding));
    return binding;
}

HRESULT ForEachParam(IZDParamSet* set, const std::function<HRESULT(const IZDParamItem&)>& visit)
{
    ComPtr<IZDEnumParams> params;
    RETURN_IF_FAILED(Query(set, params));
    RETURN_IF_FAILED(params->Reset());
    for (;;) {
        IZDParamItem item{};
        if (const HRESULT hr = params->Next(&item); hr != S_OK)
            return FAILED(hr) ? hr : S_OK;
        const ScopeGuard freeItem = [&] { params->FreeItem(&item); };
        RETURN_IF_FAILED(visit(item));
    }
}

} // namespace zelto
