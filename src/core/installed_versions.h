// The versions that the hardware probes go by: the machine's, unless a test pretends others.
#pragma once

#include "core/pretence.h"
#include "platform/installation.h"

namespace zelto {

using ScopedOsVersion = Pretence<std::optional<OsVersion>>;
/// That of every file.
using ScopedFileVersion = Pretence<FileVersion>;

inline std::optional<OsVersion> InstalledOsVersion()
{
    return ScopedOsVersion::Current() ? *ScopedOsVersion::Current() : QueryOsVersion();
}

inline FileVersion InstalledFileVersion(const std::wstring& file)
{
    return ScopedFileVersion::Current() ? *ScopedFileVersion::Current() : QueryFileVersion(file);
}

} // namespace zelto
