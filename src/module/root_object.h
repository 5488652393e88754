// The root object: creates the other classes and reports the product's version, on any thread.
#pragma once

#include "core/version.h"

namespace zelto {

/// The body of IZDFactory::CreateObject and of the exported function.
HRESULT CreateObjectForHost(REFCLSID clsid, IUnknown** object);

class CZeltoDigital final : public ComObject<IZDFactory, CProductVersion> {
public:
    using ComObject::ComObject;

    STDMETHODIMP CreateObject(REFCLSID clsid, IUnknown** object) override
    {
        return CreateObjectForHost(clsid, object);
    }
};

} // namespace zelto
