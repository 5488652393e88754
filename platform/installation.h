// What the hardware encoders ask about the system and about their makers' files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelto {

struct OsVersion {
    bool isWindowsNt;
    std::uint32_t majorVersion, minorVersion;
};

// Nothing when the system does not tell.
std::optional<OsVersion> QueryOsVersion();

struct FileVersion {
    std::uint32_t high;     // the major number in the upper half, the minor in the lower
    const char* failedCall; // null when the file has a version
};

FileVersion QueryFileVersion(const std::wstring& file);

// The libraries that may have the Intel Media SDK's functions, the best first.
std::vector<std::wstring> MediaSdkLibraries();

} // namespace zelto
