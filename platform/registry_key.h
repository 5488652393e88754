// An open registry key, and the few things that settings and registration do with one.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

namespace zelto {

class RegistryKey {
public:
    // Opens the key, creating it when it is missing.
    HRESULT Create(HKEY parent, const std::wstring& name, REGSAM access);
    // Opens the key for reading.
    HRESULT Open(HKEY parent, const std::wstring& name);
    explicit operator bool() const { return m_key != nullptr; }

    // Nothing unless the value is a terminated string that fits MAX_PATH.
    std::optional<std::wstring> ReadString(const wchar_t* name) const;
    // A null name is the key's default value.
    HRESULT WriteString(const wchar_t* name, const std::wstring& value) const;

    // Deletes a key with all below it. S_FALSE when it is missing or cannot be opened.
    static HRESULT DeleteTree(HKEY parent, const std::wstring& name);

private:
    struct Close {
        void operator()(HKEY key) const { RegCloseKey(key); }
    };
    std::unique_ptr<std::remove_pointer_t<HKEY>, Close> m_key;
};

// Sets one string value, creating the key when it is missing.
HRESULT WriteRegistryString(HKEY root, const std::wstring& key, const wchar_t* name,
                            const std::wstring& value);

} // namespace zelto
