/*
 * Transforms samples in the buffers they arrive in, with one media type on both sides. A pin
 * accepts a type only if the other side is unconnected, has it already or has a peer that would
 * take it; CompleteConnect then reconnects the other side if the types differ. For buffers, the
 * output offers the input's allocator downstream and otherwise falls back to the base's choice.
 * Receive copies a media sample when the allocators differ or MustCopyInput asks for it, then
 * transforms and delivers it.
 */
#include "baseclasses/in_place_filter.h"

#include <algorithm>

namespace zelto {
namespace {

// Whether one side of the filter has a type already, or could be reconnected with it.
HRESULT CanCarry(const CBasePin& pin, const CMediaType& type)
{
    if (!pin.IsConnected() || pin.CurrentMediaType() == type)
        return S_OK;
    // S_FALSE is a success code but means refusal, so only S_OK counts.
    return pin.GetConnected()->QueryAccept(&type) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

bool Satisfies(const ALLOCATOR_PROPERTIES& given, const ALLOCATOR_PROPERTIES& required)
{
    // A given alignment of 0 counts as 1: it meets a requirement of 1 but not one of 16.
    return given.cBuffers >= required.cBuffers && given.cbBuffer >= required.cbBuffer &&
           std::max<LONG>(given.cbAlign, 1) >= required.cbAlign &&
           given.cbPrefix >= required.cbPrefix;
}

} // namespace

STDMETHODIMP CTransInPlaceInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly)
{
    RETURN_IF_FAILED(CTransformInputPin::NotifyAllocator(allocator, readOnly));
    CTransformOutputPin& output = m_transform.OutputPin();
    // The output's choice depends on the input's allocator, so a new one calls for a new
    // negotiation, but only while the filter is stopped.
    if (!output.IsConnected() || !m_transform.IsStopped())
        return S_OK;
    return Guarded([&] { return output.NegotiateAllocator(); });
}

STDMETHODIMP CTransInPlaceInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* required)
{
    // Passing on the receiver's needs lets upstream choose an allocator that can serve both
    // connections.
    IMemInputPin* downstream = m_transform.OutputPin().ConnectedInput();
    return downstream ? downstream->GetAllocatorRequirements(required) : E_NOTIMPL;
}

HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType& type)
{
    const HRESULT hr = m_transform.CheckInputType(type);
    return hr == S_OK ? CanCarry(m_transform.OutputPin(), type) : hr;
}

CTransInPlaceOutputPin::CTransInPlaceOutputPin(CTransInPlaceFilter& filter, std::wstring name)
    : CTransformOutputPin(filter, std::move(name)), m_inPlace(filter)
{
    // The input's type comes first, since any other costs a reconnection.
    m_tryMyTypesFirst = true;
}

HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType& type)
{
    const HRESULT hr = m_inPlace.CheckInputType(type);
    return hr == S_OK ? CanCarry(m_inPlace.InputPin(), type) : hr;
}

HRESULT CTransInPlaceOutputPin::DecideAllocator(IMemInputPin* receiver,
                                                ComPtr<IMemAllocator>& allocator)
{
    if (SUCCEEDED(ShareInputAllocator(receiver))) {
        allocator = m_inPlace.InputPin().Allocator();
        return S_OK;
    }
    // The receiver may still offer the input's allocator from an earlier negotiation.
    if (SUCCEEDED(receiver->GetAllocator(allocator.Put())) &&
        allocator == m_inPlace.InputPin().Allocator())
        receiver->NotifyAllocator(MakeObject<CMemAllocator>(), FALSE);
    return CTransformOutputPin::DecideAllocator(receiver, allocator);
}

HRESULT CTransInPlaceOutputPin::ShareInputAllocator(IMemInputPin* receiver)
{
    const CTransformInputPin& input = m_inPlace.InputPin();
    if (!input.Allocator() || m_inPlace.MustCopyInput())
        return E_FAIL;
    ALLOCATOR_PROPERTIES given;
    RETURN_IF_FAILED(input.Allocator()->GetProperties(&given));
    if (!Satisfies(given, RequirementsOf(receiver)))
        return E_FAIL;
    // The read-only flag goes along because downstream gets the very same buffers. A refusal by
    // the receiver sends DecideAllocator to its fallback.
    return receiver->NotifyAllocator(input.Allocator(), input.IsReadOnly());
}

CTransInPlaceFilter::CTransInPlaceFilter(IUnknown* outer, REFCLSID clsid, bool modifiesData)
    : CTransformFilter(outer, clsid), m_modifiesData(modifiesData)
{
    m_input = std::make_unique<CTransInPlaceInputPin>(*this);
    m_output = std::make_unique<CTransInPlaceOutputPin>(*this);
}

HRESULT CTransInPlaceFilter::GetMediaType(int position, CMediaType& type)
{
    if (position == 0) {
        type = m_input->CurrentMediaType();
        return S_OK;
    }
    std::vector<CMediaType> others;
    RETURN_IF_FAILED(GetMediaTypes(m_input->GetConnected(), others));
    // Taken out because position 0 already gives it. If upstream lists A, B, C and B is current,
    // positions 0 to 2 give B, A, C and 3 ends the list.
    std::erase(others, m_input->CurrentMediaType());
    if (position < 0 || position > std::ssize(others))
        return VFW_S_NO_MORE_ITEMS;
    type = std::move(others[position - 1]);
    return S_OK;
}

HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* allocator,
                                              ALLOCATOR_PROPERTIES& request)
{
    ALLOCATOR_PROPERTIES input{};
    if (m_input->Allocator())
        RETURN_IF_FAILED(m_input->Allocator()->GetProperties(&input));
    // A copy must hold what the input delivers: a request for 1 buffer of 4096 and an input with 3
    // of 8192 give 3 of 8192. The last operand rules out zeros.
    request = Covering(Covering(request, input), {.cBuffers = 1, .cbBuffer = 1, .cbAlign = 1});
    RETURN_IF_FAILED(RequireBuffers(allocator, request));
    ALLOCATOR_PROPERTIES given;
    RETURN_IF_FAILED(allocator->GetProperties(&given));
    // The unset fields are 0, so this is about the alignment, which RequireBuffers does not
    // compare.
    return Satisfies(given, {.cbAlign = request.cbAlign}) ? S_OK : E_FAIL;
}

HRESULT CTransInPlaceFilter::CompleteConnect(PIN_DIRECTION direction, IPin*)
{
    CBasePin* completed = m_input.get();
    CBasePin* other = m_output.get();
    if (direction == PINDIR_OUTPUT)
        std::swap(completed, other);
    // Equal types end the matter, which keeps the two sides from reconnecting each other in turn.
    if (!other->IsConnected() || other->CurrentMediaType() == completed->CurrentMediaType())
        return S_OK;
    return ReconnectPin(other, &completed->CurrentMediaType());
}

HRESULT CTransInPlaceFilter::Receive(IMediaSample* sample)
{
    // Samples of other streams are not media, so they pass on without Transform.
    if (m_input->SampleProps().dwStreamId != AM_STREAM_MEDIA)
        return m_output->Deliver(sample);
    // A filter upstream that names no allocator leaves no way to size buffers for copies.
    const bool shared = !m_input->Allocator() || m_input->Allocator() == m_output->Allocator();
    // Owns the copy until delivery returns, as sample is then only a bare pointer to it.
    ComPtr<IMediaSample> copy;
    if (!shared || MustCopyInput()) {
        RETURN_IF_FAILED(m_output->GetDeliveryBuffer(copy));
        RETURN_IF_FAILED(CopySample(sample, copy));
        sample = copy;
    }
    return DeliverOrSkip(Transform(sample), sample);
}

} // namespace zelto
