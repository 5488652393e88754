// A VARIANT as the two texts that a profile file stores. The user's locale plays no part.
#pragma once

#include "baseclasses/variant.h"

#include <string>

namespace zelto {

/// The name of the VARENUM constant without "VT_"; "EMPTY" when there is none.
const char* VarTypeToName(VARTYPE type);
/// Ignores case; VT_EMPTY for an unknown name.
VARTYPE VarTypeFromName(std::string_view name);

struct ValueText {
    const char* type;
    std::string value; // UTF-8
};

/// What no text can stand for, such as an interface or an array, becomes the empty value.
ValueText ValueToText(const VARIANT& value);
HRESULT ValueFromText(std::string_view type, std::string_view text, Variant& value);

} // namespace zelto
