// CTransInPlaceFilter works on the sample that it receives and passes the same sample on. Both
// pins have one type; a connection with another type reconnects the other side. The output shares
// the input's allocator where it can, and samples are copied where it cannot.
#pragma once

#include "baseclasses/transform_filter.h"

namespace zelto {

class CTransInPlaceFilter;

class CTransInPlaceInputPin : public CTransformInputPin {
public:
    using CTransformInputPin::CTransformInputPin;

    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* required) override;
    HRESULT CheckMediaType(const CMediaType& type) override;
};

// A pin that needs buffers of its own overrides DecideAllocator with CBaseOutputPin's.
class CTransInPlaceOutputPin : public CTransformOutputPin {
public:
    explicit CTransInPlaceOutputPin(CTransInPlaceFilter& filter, std::wstring name = L"Out");

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT DecideAllocator(IMemInputPin* receiver, ComPtr<IMemAllocator>& allocator) override;

private:
    HRESULT ShareInputAllocator(IMemInputPin* receiver);

    CTransInPlaceFilter& m_inPlace;
};

class CTransInPlaceFilter : public CTransformFilter {
public:
    CTransInPlaceFilter(IUnknown* outer, REFCLSID clsid, bool modifiesData = true);

    HRESULT CheckTransform(const CMediaType&, const CMediaType&) override { return S_OK; }
    // The input's type, then the others that the pin upstream proposes.
    HRESULT GetMediaType(int position, CMediaType& type) override;
    // Buffers like the input's.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;
    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* peer) override;
    HRESULT Receive(IMediaSample* sample) override;

    // Whether the filter would write to samples that upstream has declared read-only.
    bool MustCopyInput() const { return m_modifiesData && m_input->IsReadOnly(); }

protected:
    // S_OK delivers the sample, S_FALSE drops it.
    virtual HRESULT Transform(IMediaSample* sample) = 0;

private:
    using CTransformFilter::Transform;

    const bool m_modifiesData;
};

} // namespace zelto
