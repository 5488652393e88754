// Bstr owns a BSTR. A null BSTR reads as the empty string.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <new>
#include <string_view>
#include <utility>

namespace zelto {

inline std::wstring_view BstrView(BSTR text)
{
    return text ? std::wstring_view(text, SysStringLen(text)) : L"";
}

// Fills an out-parameter with a copy of the text, which the caller frees with SysFreeString.
inline HRESULT CopyToBstr(std::wstring_view text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::wstring_view text)
    {
        if (FAILED(CopyToBstr(text, &m_text)))
            throw std::bad_alloc();
    }
    Bstr(const Bstr& other) : Bstr(other.m_text ? Bstr(other.View()) : Bstr()) {}
    Bstr(Bstr&& other) noexcept : m_text(other.Detach()) {}
    Bstr& operator=(Bstr other) noexcept
    {
        std::swap(m_text, other.m_text);
        return *this;
    }
    ~Bstr() { SysFreeString(m_text); }

    BSTR Get() const { return m_text; }
    std::wstring_view View() const { return BstrView(m_text); }
    [[nodiscard]] BSTR Detach() { return std::exchange(m_text, nullptr); }

    // Frees the string and gives the place for a call's out-parameter.
    BSTR* Put()
    {
        SysFreeString(Detach());
        return &m_text;
    }

private:
    BSTR m_text = nullptr;
};

} // namespace zelto
