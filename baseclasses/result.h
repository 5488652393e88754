// How failures travel: as HRESULTs, or as exceptions that stop at the interface.
#pragma once

#include <windows.h>

#include <new>

#define RETURN_IF_FAILED(expression)                                                               \
    do {                                                                                           \
        if (const HRESULT returnedResult = (expression); FAILED(returnedResult))                   \
            return returnedResult;                                                                 \
    } while (false)

namespace zelto {

// Carries a failed HRESULT up to the Guarded call of the same COM method.
struct HError {
    HRESULT hr;
};

// Throws a failure; passes a success code through.
inline HRESULT ThrowHError(HRESULT hr)
{
    if (FAILED(hr))
        throw HError{hr};
    return hr;
}

// Runs the body of a COM method and turns whatever it throws into the method's result.
template <class Body>
HRESULT Guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const HError& error) {
        return error.hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// The whole of a getter: `return SetOut(count, m_items.size());`.
template <class T, class Value>
HRESULT SetOut(T* out, const Value& value)
{
    if (!out)
        return E_POINTER;
    *out = static_cast<T>(value);
    return S_OK;
}

} // namespace zelto
