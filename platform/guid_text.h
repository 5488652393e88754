// A GUID as the registry and profiles write it.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <string>

namespace zelto {

// With braces and upper-case digits.
std::wstring GuidText(REFGUID guid);

} // namespace zelto
