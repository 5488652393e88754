// The base of the adapters for other products' filters. The filter is aggregated into its adapter,
// so the graph sees one object: the filter, plus an IZDObjectParamSet whose ApplyParamSet maps a
// profile's keys onto the filter's own interface. The thread that builds the graph sets the filter.
#pragma once

#include "core/object_param_set.h"

namespace zelto {

class CParamSetProxy : public ComObject<CObjectParamSetImpl, IZDParamSetProxy> {
public:
    using ComObject::ComObject;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP SetFilter(IUnknown* filter) override;
    STDMETHODIMP GetFilter(IUnknown** filter) override;

protected:
    /// The filter's inner unknown, or null. An interface of the filter counts as a reference to
    /// the adapter, so none may be kept in a member.
    IUnknown* WrappedFilter() const { return m_filter; }

private:
    ComPtr<IUnknown> m_filter;
};

} // namespace zelto
