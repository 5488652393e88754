// A key with its value, as the tables of the built-in profiles hold it. The maker of a Setting
// always names the VARIANT type, because hosts see that type and saved profile files keep it.
#pragma once

#include "core/params.h"

#include <zelto/classes.h>

#include <initializer_list>

namespace zelto::profiles {

/// Owns nothing: a computed text or GUID must live until the write that takes it has returned.
struct Setting {
    const char* key;
    VARTYPE type;
    /// Every 32-bit integer fits exactly.
    double number;
    const char* text;
    const GUID* guid;
};

using Settings = std::initializer_list<Setting>;

constexpr Setting Int(ParamName key, INT value)
{
    return {key, VT_INT, double(value)};
}
constexpr Setting UI4(ParamName key, ULONG value)
{
    return {key, VT_UI4, double(value)};
}
constexpr Setting I4(ParamName key, LONG value)
{
    return {key, VT_I4, double(value)};
}
constexpr Setting I8(ParamName key, LONG value)
{
    return {key, VT_I8, double(value)};
}
constexpr Setting R4(ParamName key, float value)
{
    return {key, VT_R4, value};
}
constexpr Setting R8(ParamName key, double value)
{
    return {key, VT_R8, value};
}
constexpr Setting Text(ParamName key, ParamName value)
{
    return {.key = key, .type = VT_BSTR, .text = value};
}
/// The GUID as text, in registry form.
constexpr Setting Guid(ParamName key, const GUID& value)
{
    return {.key = key, .type = VT_BSTR, .guid = &value};
}

/// The GUIDs of our classes, pages and profiles differ in their first group alone.
constexpr GUID ZeltoGuid(ULONG firstGroup)
{
    GUID guid = CLSID_ZeltoDigital;
    guid.Data1 = firstGroup;
    return guid;
}

/// A key that many rows write, with its type fixed once: `kCabac(1)`.
struct IntKey {
    const char* name;
    constexpr Setting operator()(INT value) const { return Int(name, value); }
};

struct UI4Key {
    const char* name;
    constexpr Setting operator()(ULONG value) const { return UI4(name, value); }
};

} // namespace zelto::profiles
