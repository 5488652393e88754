// The bases of our transform filters. The input side runs on the upstream filter's thread, and all
// that is downstream on the thread of the output pin's queue.
#pragma once

#include "baseclasses/in_place_filter.h"
#include "core/output_pin_queue.h"

namespace zelto {

using CZeltoTransformOutputPin = QueuedOutputPin<CTransformOutputPin>;
using CZeltoTransInPlaceOutputPin = QueuedOutputPin<CTransInPlaceOutputPin>;

/// Whether the type is video in fixed-size YV12 or I420 samples.
bool IsPlanarYuv420(const AM_MEDIA_TYPE& type);

class CZeltoTransformFilter : public CTransformFilter {
public:
    CZeltoTransformFilter(IUnknown* outer, REFCLSID clsid);
};

class CZeltoTransInPlaceFilter : public CTransInPlaceFilter {
public:
    CZeltoTransInPlaceFilter(IUnknown* outer, REFCLSID clsid, bool modifiesData = true);
};

/// Works in place on YV12 or I420 video that has a frame duration.
class CYV12TransInPlaceFilter : public CZeltoTransInPlaceFilter {
public:
    using CZeltoTransInPlaceFilter::CZeltoTransInPlaceFilter;

    HRESULT CheckInputType(const CMediaType& type) override;
    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* peer) override;

    /// I420 has the U plane before the V plane; YV12 has it after.
    bool IsI420() const { return m_isI420; }

private:
    bool m_isI420 = false;
};

} // namespace zelto
