#include "core/settings.h"

#include "platform/text.h"

#include <shlobj.h>

namespace zelto {
namespace {

std::wstring TempFolder()
{
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    return {path, length <= MAX_PATH ? length : 0};
}

} // namespace

const std::wstring& CRegistrySettings::Get(const std::wstring& name)
{
    const auto [entry, isNew] = m_cache.try_emplace(name);
    if (isNew) {
        const auto stored = m_key ? m_key.ReadString(name.c_str()) : std::nullopt;
        entry->second = stored ? *stored : GetDefaultSetting(name);
    }
    return entry->second;
}

std::wstring GetDefaultSetting(std::wstring_view name)
{
    if (name == L"Encoding.DefaultPath" || name == L"Favorites.DefaultPath") {
        const auto videos = ShellFolder(CSIDL_MYVIDEO);
        return videos ? FromPath(*videos) : L"c:\\ZeltoDigital";
    }
    if (name == L"Plugins.Path") {
        const auto data = ShellFolder(CSIDL_APPDATA);
        return data ? FromPath(*data / "ZeltoDigital" / "Plugins") : L"c:\\ZeltoDigital\\Plugins";
    }
    if (name == L"Encoding.Temp")
        return TempFolder();
    if (name == L"Debug.Path")
        return TempFolder() + L"ZeltoDebug.log";
    if (name == L"Debug.Enable" || name == L"Debug.Level")
        return L"0";
    if (name == L"Debug.Size")
        return L"256";
    return {};
}

std::optional<std::filesystem::path> ShellFolder(int folder)
{
    wchar_t path[MAX_PATH];
    if (SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return std::nullopt;
    return ToPath(path);
}

} // namespace zelto
