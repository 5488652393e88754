// The names of HRESULTs, for log lines.
#pragma once

#include <windows.h>

#include <string>

namespace zelto {

/// "E_FAIL", "VFW_E_WRONG_STATE" and so on; lower-case hexadecimal digits for an unknown code.
std::string HResultText(HRESULT hr);

} // namespace zelto
