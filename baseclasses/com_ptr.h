// ComPtr owns one reference to a COM object. One ComPtr is used by one thread at a time.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <concepts>
#include <cstddef>
#include <utility>

namespace zelto {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a reference of its own; Adopt takes over the caller's.
    ComPtr(T* object) : m_object(object)
    {
        if (m_object)
            m_object->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_object) {}
    ComPtr(ComPtr&& other) noexcept : m_object(other.Detach()) {}
    template <class U>
    requires std::convertible_to<U*, T*> ComPtr(ComPtr<U> other) : m_object(other.Detach()) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    static ComPtr Adopt(T* object)
    {
        ComPtr result;
        result.m_object = object;
        return result;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    operator T*() const { return m_object; }

    void Reset()
    {
        if (T* object = Detach())
            object->Release();
    }
    [[nodiscard]] T* Detach() { return std::exchange(m_object, nullptr); }

    // Lets go of the object and gives the place for a call's out-parameter.
    T** Put()
    {
        Reset();
        return &m_object;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    // Fills a caller's out-parameter with a new reference, or with null if there is no object.
    template <class U>
    HRESULT CopyTo(U** out) const
    {
        if (!out)
            return E_POINTER;
        *out = ComPtr(*this).Detach();
        return S_OK;
    }

private:
    T* m_object = nullptr;
};

// Asks an object for the interface of `result`; a null object gives E_POINTER.
template <class Interface, class Pointer>
HRESULT Query(const Pointer& object, ComPtr<Interface>& result)
{
    ComPtr<Interface> found;
    const HRESULT hr =
        object ? object->QueryInterface(__uuidof(Interface), found.PutVoid()) : E_POINTER;
    result = std::move(found);
    return hr;
}

// The object's interface, or null if there is no object or it has none.
template <class Interface, class Pointer>
ComPtr<Interface> Query(const Pointer& object)
{
    ComPtr<Interface> result;
    Query(object, result);
    return result;
}

template <class Interface>
HRESULT CreateInstance(REFCLSID clsid, ComPtr<Interface>& result, IUnknown* outer = nullptr)
{
    return CoCreateInstance(clsid, outer, CLSCTX_INPROC_SERVER, __uuidof(Interface),
                            result.PutVoid());
}

} // namespace zelto
