// What the hardware encoders find installed: the machine's own, unless a test pretends otherwise.
#pragma once

#include "core/pretence.h"
#include "platform/installation.h"

namespace zelto {

using ScopedOsVersion = Pretence<std::optional<OsVersion>>;
/// That of every file.
using ScopedFileVersion = Pretence<FileVersion>;
using ScopedMediaSdk = Pretence<std::vector<std::wstring>, struct MediaSdk>;

inline std::optional<OsVersion> InstalledOsVersion()
{
    return ScopedOsVersion::Current() ? *ScopedOsVersion::Current() : QueryOsVersion();
}

inline FileVersion InstalledFileVersion(const std::wstring& file)
{
    return ScopedFileVersion::Current() ? *ScopedFileVersion::Current() : QueryFileVersion(file);
}

inline std::vector<std::wstring> InstalledMediaSdk()
{
    return ScopedMediaSdk::Current() ? *ScopedMediaSdk::Current() : MediaSdkLibraries();
}

} // namespace zelto
