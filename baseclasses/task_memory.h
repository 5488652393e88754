// Ownership of memory from the COM task allocator.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <string_view>
#include <utility>

namespace zelto {

template <class T>
class TaskMemory {
public:
    TaskMemory() = default;
    TaskMemory(TaskMemory&& other) noexcept : m_memory(other.Detach()) {}
    TaskMemory& operator=(TaskMemory other) noexcept
    {
        std::swap(m_memory, other.m_memory);
        return *this;
    }
    ~TaskMemory() { CoTaskMemFree(m_memory); }

    T* Get() const { return m_memory; }
    T* operator->() const { return m_memory; }
    explicit operator bool() const { return m_memory != nullptr; }
    [[nodiscard]] T* Detach() { return std::exchange(m_memory, nullptr); }

    // Frees the memory and gives the place for a call's out-parameter.
    T** Put()
    {
        CoTaskMemFree(Detach());
        return &m_memory;
    }

private:
    T* m_memory = nullptr;
};

// Fills an out-parameter with a copy of the text, which the caller frees with CoTaskMemFree.
inline HRESULT CopyToTaskMemory(std::wstring_view text, LPWSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    if (!*out)
        return E_OUTOFMEMORY;
    (*out)[text.copy(*out, text.size())] = L'\0';
    return S_OK;
}

} // namespace zelto
