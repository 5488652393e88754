#include "platform/registry_key.h"

namespace zelto {

HRESULT RegistryKey::Create(HKEY parent, const std::wstring& name, REGSAM access)
{
    HKEY key = nullptr;
    const LSTATUS status = RegCreateKeyExW(parent, name.c_str(), 0, nullptr,
                                           REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
    m_key.reset(status == ERROR_SUCCESS ? key : nullptr);
    return HRESULT_FROM_WIN32(status);
}

HRESULT RegistryKey::Open(HKEY parent, const std::wstring& name)
{
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ, &key);
    m_key.reset(status == ERROR_SUCCESS ? key : nullptr);
    return HRESULT_FROM_WIN32(status);
}

std::optional<std::wstring> RegistryKey::ReadString(const wchar_t* name) const
{
    wchar_t text[MAX_PATH];
    DWORD type = 0;
    DWORD size = sizeof text;
    if (RegQueryValueExW(m_key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    const std::size_t length = size / sizeof(wchar_t);
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || length == 0 || text[length - 1] != L'\0')
        return std::nullopt;
    return text;
}

HRESULT RegistryKey::WriteString(const wchar_t* name, const std::wstring& value) const
{
    const auto size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    const LSTATUS status = RegSetValueExW(m_key.get(), name, 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(value.c_str()), size);
    return HRESULT_FROM_WIN32(status);
}

HRESULT RegistryKey::DeleteTree(HKEY parent, const std::wstring& name)
{
    if (name.empty())
        return E_FAIL;
    RegistryKey key;
    if (FAILED(key.Open(parent, name)))
        return S_FALSE;
    const HKEY handle = key.m_key.get();
    wchar_t child[MAX_PATH + 1];
    while (RegEnumKeyW(handle, 0, child, static_cast<DWORD>(std::size(child))) == ERROR_SUCCESS) {
        // A child that stays would come up first again, for ever.
        if (const HRESULT hr = DeleteTree(handle, child); hr != S_OK)
            return FAILED(hr) ? hr : E_ACCESSDENIED;
    }
    key.m_key.reset();
    const LSTATUS status = RegDeleteKeyW(parent, name.c_str());
    return HRESULT_FROM_WIN32(status);
}

HRESULT WriteRegistryString(HKEY root, const std::wstring& key, const wchar_t* name,
                            const std::wstring& value)
{
    RegistryKey opened;
    const HRESULT hr = opened.Create(root, key, KEY_READ | KEY_WRITE);
    return FAILED(hr) ? hr : opened.WriteString(name, value);
}

} // namespace zelto
