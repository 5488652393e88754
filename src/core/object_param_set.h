// IZDObjectParamSet, for the list of Implements, of an object that reads its settings from a set
// and does not keep it.
#pragma once

#include "baseclasses/unknown.h"

#include <zelto/param_set.h>

namespace zelto {

class CObjectParamSetImpl : public Chain<IZDObjectParamSet> {
public:
    STDMETHODIMP SetParamSet(IZDParamSet* set, const char* object) final
    {
        return Guarded([&] { return ApplyParamSet(set, object); });
    }
    STDMETHODIMP GetParamSet(IZDParamSet**, const char*) override { return E_NOTIMPL; }

protected:
    /// The body of SetParamSet, which may throw. Both arguments may be null.
    virtual HRESULT ApplyParamSet(IZDParamSet* set, const char* object) = 0;
};

} // namespace zelto
