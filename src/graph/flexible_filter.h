// CTransformFilterEx passes samples on as they are and rewrites their media type. Its pins follow a
// change of type in any state: by a reconnection, or by a type that comes with a sample. There is
// no queue; samples leave on the thread that brought them.
#pragma once

#include "baseclasses/in_place_filter.h"

namespace zelto {

class CFlexInPlaceOutputPin;

class CTransformFilterEx : public CTransInPlaceFilter {
public:
    CTransformFilterEx(IUnknown* outer, REFCLSID clsid);

    /// Turns an input type into the output's. Called on any thread.
    virtual HRESULT TransformType(CMediaType& type) = 0;

    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* peer) override;

protected:
    /// Offers the types of the pin upstream, rewritten; none, and S_FALSE, without that pin.
    HRESULT UpdateOutputTypes();
    /// Makes both connections anew, if there are two and the filter is stopped.
    HRESULT ReconnectPins();

private:
    CFlexInPlaceOutputPin& FlexOutput() const;
};

} // namespace zelto
