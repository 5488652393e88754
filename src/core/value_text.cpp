#include "core/value_text.h"

#include "platform/text.h"

#include <algorithm>
#include <charconv>

namespace zelto {
namespace {

struct NamedType {
    const char* name;
    VARTYPE type;
};

// clang-format off
constexpr NamedType kTypes[] = {
    {"EMPTY", 0}, {"NULL", 1}, {"I2", 2}, {"I4", 3}, {"R4", 4}, {"R8", 5}, {"CY", 6}, {"DATE", 7},
    {"BSTR", 8}, {"DISPATCH", 9}, {"ERROR", 10}, {"BOOL", 11}, {"VARIANT", 12}, {"UNKNOWN", 13},
    {"DECIMAL", 14}, {"I1", 16}, {"UI1", 17}, {"UI2", 18}, {"UI4", 19}, {"I8", 20}, {"UI8", 21},
    {"INT", 22}, {"UINT", 23}, {"VOID", 24}, {"HRESULT", 25}, {"PTR", 26}, {"SAFEARRAY", 27},
    {"CARRAY", 28}, {"USERDEFINED", 29}, {"LPSTR", 30}, {"LPWSTR", 31}, {"RECORD", 36},
    {"INT_PTR", 37}, {"UINT_PTR", 38}, {"FILETIME", 64}, {"BLOB", 65}, {"STREAM", 66},
    {"STORAGE", 67}, {"STREAMED_OBJECT", 68}, {"STORED_OBJECT", 69}, {"BLOB_OBJECT", 70},
    {"CF", 71}, {"CLSID", 72}, {"VERSIONED_STREAM", 73}, {"BSTR_BLOB", 0xFFF}, {"VECTOR", 0x1000},
    {"ARRAY", 0x2000}, {"BYREF", 0x4000}, {"RESERVED", 0x8000}, {"ILLEGAL", 0xFFFF},
    {"ILLEGALMASKED", 0xFFF}, {"TYPEMASK", 0xFFF}};
// clang-format on

bool HasText(VARTYPE type)
{
    return (type >= VT_I2 && type <= VT_BSTR) || type == VT_BOOL ||
           (type >= VT_DECIMAL && type <= VT_UINT);
}

HRESULT Convert(Variant& value, VARTYPE type)
{
    return VariantChangeTypeEx(&value, &value, LOCALE_INVARIANT, VARIANT_NOUSEROVERRIDE, type);
}

// The platform's conversions round to 7 or 15 digits, and dates to seconds. These two are exact.
template <class Real>
std::string RealToText(Real number)
{
    char buffer[32];
    return {buffer, std::to_chars(buffer, std::end(buffer), number).ptr};
}

template <class Real>
bool RealFromText(std::string_view text, Real& number)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && stop == end;
}

} // namespace

const char* VarTypeToName(VARTYPE type)
{
    const auto* row = std::ranges::find(kTypes, type, &NamedType::type);
    return row != std::end(kTypes) ? row->name : "EMPTY";
}

VARTYPE VarTypeFromName(std::string_view name)
{
    const auto upperCase = [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    for (const NamedType& row : kTypes) {
        if (std::ranges::equal(name, std::string_view(row.name), {}, upperCase))
            return row.type;
    }
    return VT_EMPTY;
}

ValueText ValueToText(const VARIANT& value)
{
    const char* type = VarTypeToName(value.vt);
    switch (value.vt) {
    case VT_NULL:
        return {type, ""};
    case VT_R4:
        return {type, RealToText(value.fltVal)};
    case VT_R8:
    case VT_DATE: // as the number of days that it is
        return {type, RealToText(value.dblVal)};
    }
    if (!HasText(value.vt))
        return {VarTypeToName(VT_EMPTY), ""};
    Variant text(value);
    ThrowHError(Convert(text, VT_BSTR));
    return {type, ToUtf8(BstrView(text.bstrVal))};
}

HRESULT ValueFromText(std::string_view typeName, std::string_view text, Variant& value)
{
    const VARTYPE type = VarTypeFromName(typeName);
    value = Variant();
    if (type == VT_EMPTY || type == VT_NULL ||
        (type == VT_R4 && RealFromText(text, value.fltVal)) ||
        ((type == VT_R8 || type == VT_DATE) && RealFromText(text, value.dblVal))) {
        value.vt = type;
        return S_OK;
    }
    if (!HasText(type))
        return DISP_E_TYPEMISMATCH;
    value = Variant(FromUtf8(text));
    return Convert(value, type);
}

} // namespace zelto
