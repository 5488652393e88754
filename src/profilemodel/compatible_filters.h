// Which filter takes each role of a profile, and which others could; <zelto/profile_capabilities.h>
// has the contract.
#pragma once

#include "profilemodel/profile_extension.h"

#include <zelto/profile_capabilities.h>

namespace zelto {

class CCompatibleFilters final : public Implements<CProfileExtensionBase, IZDCompatibleFilters> {
public:
    using Implements::Implements;

    STDMETHODIMP EnumCompatibleFilters(LPCWSTR role, ULONG stream,
                                       IZDEnumCompatibleFilters** enumerator) override;
    STDMETHODIMP SetFilterClsid(LPCWSTR role, ULONG stream, const CLSID* clsid) override;
    STDMETHODIMP GetFilterClsid(LPCWSTR role, ULONG stream, CLSID* clsid) override;
    STDMETHODIMP SelectCompatibleFilter(LPCWSTR role, ULONG stream, ULONG count,
                                        const ZDSystemProperty* properties) override;
    STDMETHODIMP FindCompatibleFilter(LPCWSTR role, ULONG stream, ULONG count,
                                      const ZDSystemProperty* properties, CLSID* clsid) override;
    STDMETHODIMP ApplySystemProperties(ULONG count, const ZDSystemProperty* properties) override;

private:
    // Kept, because each system object probes the hardware once.
    ComPtr<IZDSystem> m_system;
};

} // namespace zelto
