// The user's settings: string values in the registry, with built-in defaults. A store reads each
// value once and has no lock, so each use builds its own.
#pragma once

#include "platform/registry_key.h"

#include <filesystem>
#include <map>

namespace zelto {

/// Under HKEY_CURRENT_USER the settings; under HKEY_LOCAL_MACHINE the place of the installation.
inline constexpr wchar_t kProductKey[] = L"Software\\ZeltoDigital";

class CRegistrySettings {
public:
    /// Only opens the key: reading settings leaves the registry as it was.
    CRegistrySettings() { m_key.Open(HKEY_CURRENT_USER, kProductKey); }

    /// The default when the value or the whole key is missing; empty for a name without one.
    const std::wstring& Get(const std::wstring& name);

private:
    RegistryKey m_key;
    std::map<std::wstring, std::wstring> m_cache;
};

/// Empty for a name without a default.
std::wstring GetDefaultSetting(std::wstring_view name);

/// The folder with that CSIDL, if the shell knows it.
std::optional<std::filesystem::path> ShellFolder(int folder);

} // namespace zelto
