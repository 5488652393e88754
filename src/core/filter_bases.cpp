/*
 * Puts the queued output pins into the transform filter bases and limits the YV12 filters to
 * planar 4:2:0 input. The constructors choose the pin, CheckInputType judges each offered type,
 * and CompleteConnect notes the plane order for IsI420.
 */
#include "core/filter_bases.h"

#include "core/video_format.h"

#include <zelto/foreign/media_subtypes.h>

namespace zelto {

bool IsPlanarYuv420(const AM_MEDIA_TYPE& type)
{
    return type.majortype == MEDIATYPE_Video && type.bFixedSizeSamples &&
           (type.subtype == MEDIASUBTYPE_YV12 || type.subtype == kSubtypeI420);
}

CZeltoTransformFilter::CZeltoTransformFilter(IUnknown* outer, REFCLSID clsid)
    : CTransformFilter(outer, clsid)
{
    // The pin has to be in place before anything connects, since its overrides lead deliveries
    // into the queue.
    m_output = std::make_unique<CZeltoTransformOutputPin>(*this);
}

CZeltoTransInPlaceFilter::CZeltoTransInPlaceFilter(IUnknown* outer, REFCLSID clsid,
                                                   bool modifiesData)
    : CTransInPlaceFilter(outer, clsid, modifiesData)
{
    m_output = std::make_unique<CZeltoTransInPlaceOutputPin>(*this);
}

HRESULT CYV12TransInPlaceFilter::CheckInputType(const CMediaType& type)
{
    return IsPlanarYuv420(type) && CVideoInfoHeader2(&type).IsUsable() ? S_OK
                                                                       : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CYV12TransInPlaceFilter::CompleteConnect(PIN_DIRECTION direction, IPin* peer)
{
    const HRESULT hr = CZeltoTransInPlaceFilter::CompleteConnect(direction, peer);
    // Only the input connection sets the flag, and only after the base class has accepted it; a
    // failed attempt leaves the old value.
    if (SUCCEEDED(hr) && direction == PINDIR_INPUT)
        m_isI420 = InputPin().CurrentMediaType().subtype == kSubtypeI420;
    return hr;
}

} // namespace zelto
