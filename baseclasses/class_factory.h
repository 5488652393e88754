// A module's table of classes, and the class factories that serve it to COM on any thread.
#pragma once

#include "baseclasses/unknown.h"

#include <span>

namespace zelto {

// What a module that registers its filters says about each; the module defines it.
struct AMOVIESETUP_FILTER;

// Makes an object and gives its non-delegating IUnknown. Never throws.
using Creator = HRESULT (*)(IUnknown* outer, ComPtr<IUnknown>& object);

// The creator of a class constructed from its outer unknown. A constructor fails with HError.
template <class T>
HRESULT Create(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Guarded([&] {
        object = (new T(outer))->NonDelegatingUnknown();
        return S_OK;
    });
}

struct CFactoryTemplate {
    const WCHAR* name;
    const CLSID* clsid;
    Creator create;
    const AMOVIESETUP_FILTER* filter = nullptr;
};

// The body of DllGetClassObject.
HRESULT GetClassObject(std::span<const CFactoryTemplate> classes, REFCLSID clsid, REFIID iid,
                       void** factory);

// The body of DllCanUnloadNow.
HRESULT CanUnloadNow();

} // namespace zelto
