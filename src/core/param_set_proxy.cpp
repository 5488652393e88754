#include "core/param_set_proxy.h"

namespace zelto {

HRESULT CParamSetProxy::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (!m_filter || iid == __uuidof(IUnknown) || iid == IID_IZDParamSetProxy)
        return ComObject::NonDelegatingQueryInterface(iid, object);
    // A filter that has IZDObjectParamSet configures itself.
    const HRESULT hr = m_filter->QueryInterface(iid, object);
    return SUCCEEDED(hr) ? hr : ComObject::NonDelegatingQueryInterface(iid, object);
}

STDMETHODIMP CParamSetProxy::SetFilter(IUnknown* filter)
{
    m_filter = filter;
    return S_OK;
}

STDMETHODIMP CParamSetProxy::GetFilter(IUnknown** filter)
{
    return filter && !m_filter ? S_FALSE : m_filter.CopyTo(filter);
}

} // namespace zelto
