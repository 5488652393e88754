/*
 * Answers questions about the system and its files: the Windows version, a file's version resource
 * and the names of the Media SDK runtimes. A failure comes back as an empty optional or as the
 * failed call's name.
 */
#include "platform/installation.h"

#include <windows.h>

namespace zelto {

std::optional<OsVersion> QueryOsVersion()
{
    OSVERSIONINFOEXW version{.dwOSVersionInfoSize = sizeof version};
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)))
        return std::nullopt;
    return OsVersion{version.dwPlatformId == VER_PLATFORM_WIN32_NT, version.dwMajorVersion,
                     version.dwMinorVersion};
}

FileVersion QueryFileVersion(const std::wstring& file)
{
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
    if (size == 0)
        return {.failedCall = "GetFileVersionInfoSize"};
    std::vector<BYTE> resource(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, resource.data()))
        return {.failedCall = "GetFileVersionInfo"};
    void* root = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(resource.data(), L"\\", &root, &length) ||
        length < sizeof(VS_FIXEDFILEINFO))
        return {.failedCall = "VerQueryValue"};
    // The root points into the resource buffer, so the number is copied out. Version 6.1 reads as
    // 0x00060001 here.
    return {.high = static_cast<const VS_FIXEDFILEINFO*>(root)->dwFileVersionMS};
}

// Here the SDK's dispatcher is no DLL, so the runtimes that it would choose from are named.
std::vector<std::wstring> MediaSdkLibraries()
{
    // A 32-bit build gets libmfxhw32.dll and libmfxsw32.dll.
    const std::wstring ending = sizeof(void*) == 4 ? L"32.dll" : L"64.dll";
    return {L"libmfxhw" + ending, L"libmfxsw" + ending};
}

} // namespace zelto
