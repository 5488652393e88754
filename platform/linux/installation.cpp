#include "platform/installation.h"

namespace zelto {

std::optional<OsVersion> QueryOsVersion()
{
    return OsVersion{.isWindowsNt = false};
}

// Shared objects have no version resource.
FileVersion QueryFileVersion(const std::wstring&)
{
    return {.failedCall = "GetFileVersionInfoSize"};
}

std::vector<std::wstring> MediaSdkLibraries()
{
    return {L"libmfx.so.1"};
}

} // namespace zelto
