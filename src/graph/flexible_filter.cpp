/*
 * Lets a filter that rewrites only the media type follow a new input type even while the graph
 * runs. A new input connection makes CompleteConnect rebuild the list of types that the output pin
 * offers, then renew the output connection if the rewritten type differs from the current one.
 * When stopped, this is an ordinary reconnection; otherwise the output pin changes the existing
 * connection in place. The two pins also compare allocators, because a shared one must be handled
 * by one side only.
 */
#include "graph/flexible_filter.h"

#include "baseclasses/enumerator.h"
#include "baseclasses/reconnectable_pin.h"
#include "core/trace.h"
#include "core/video_format.h"

namespace zelto {
namespace {

constexpr const ComponentLog& kLog = kMediaTypeAdjustmentLog;

// Used for what the input pin asks of the pin upstream and for the output's own resizing, so both
// request 12 buffers. An alignment of 1 puts no demand on the buffers' addresses.
void AdjustAllocatorRequirements(ALLOCATOR_PROPERTIES& properties)
{
    properties = Covering(properties, {.cBuffers = 12, .cbAlign = 1});
}

/// Unlike other enumerators, it counts a skip to the very end as too far, and clones start afresh.
class CEnumMediaTypesArray final : public Enumerator<IEnumMediaTypes, AM_MEDIA_TYPE*, CMediaType> {
public:
    using Enumerator::Enumerator;

    STDMETHODIMP Skip(ULONG count) override
    {
        Enumerator::Skip(count);
        // With three types, a skip of 2 from the start gives S_OK and a skip of 3 gives S_FALSE. A
        // skip of 0 succeeds even at the end.
        return count == 0 || m_position < m_items.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Clone(IEnumMediaTypes** result) override
    {
        return Guarded([&] { return MakeObject<CEnumMediaTypesArray>(m_items).CopyTo(result); });
    }
};

} // namespace

class CFlexInPlaceOutputPin final : public CTransInPlaceOutputPin {
public:
    explicit CFlexInPlaceOutputPin(CTransformFilterEx& owner) : CTransInPlaceOutputPin(owner)
    {
        // AttemptConnection has a branch for an active filter, which needs the base pin to let
        // attempts through in that state.
        m_canReconnectWhenActive = true;
    }

    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override
    {
        const std::lock_guard lock(m_offeredLock);
        return Guarded([&] { return MakeObject<CEnumMediaTypesArray>(m_offered).CopyTo(types); });
    }

    HRESULT CheckMediaType(const CMediaType& type) override
    {
        RETURN_IF_FAILED(m_transform.CheckInputType(type));
        // Names CTransformOutputPin directly and so passes over the version of
        // CTransInPlaceOutputPin.
        return CTransformOutputPin::CheckMediaType(type);
    }

    void SetTypes(std::vector<CMediaType> types)
    {
        const std::lock_guard lock(m_offeredLock);
        m_offered = std::move(types);
    }

    /// Whether the pin downstream would switch to the type.
    HRESULT QueryDownstreamAccept(const CMediaType& type)
    {
        // The output must be connected, as the input pin makes sure before it calls. QueryAccept
        // speaks for a stopped filter or a peer without IPinConnection; an active peer is asked
        // whether it can switch without stopping.
        const auto connection = Query<IPinConnection>(GetConnected());
        return connection && !Filter().IsStopped() ? connection->DynamicQueryAccept(&type)
                                                   : GetConnected()->QueryAccept(&type);
    }

    HRESULT TryDynamicReconnect()
    {
        // An empty type leaves the choice open, so any type on offer may be agreed on with the
        // present peer. Failures become S_FALSE, which CompleteConnect turns into E_FAIL.
        return SUCCEEDED(AgreeMediaType(GetConnected(), CMediaType())) ? S_OK : S_FALSE;
    }

    bool SharesAllocator() const { return Allocator() == m_transform.InputPin().Allocator(); }

private:
    /// While the graph is active, this changes the type of the connection that exists.
    HRESULT AttemptConnection(IPin* receiver, const CMediaType& type) override
    {
        if (Filter().IsStopped())
            return CTransInPlaceOutputPin::AttemptConnection(receiver, type);
        const auto connection = Query<IPinConnection>(receiver);
        // An active pin cannot move to another peer, only change the type with the one it has.
        // DynamicQueryAccept may refuse with S_FALSE, which is a success code, hence the
        // comparison with S_OK.
        if (receiver != GetConnected() || CheckMediaType(type) != S_OK || !connection ||
            connection->DynamicQueryAccept(&type) != S_OK)
            return E_FAIL;
        // The peer takes the type first. If it refuses, this pin still has its old type.
        RETURN_IF_FAILED(receiver->ReceiveConnection(this, &type));
        RETURN_IF_FAILED(SetMediaType(type));
        // An allocator that is shared is resized by the pin upstream.
        if (!SharesAllocator())
            RETURN_IF_FAILED(ResizeBuffers(type));
        return ConnectedInput()->NotifyAllocator(Allocator(), TRUE);
    }

    HRESULT ResizeBuffers(const CMediaType& type)
    {
        // Either field may be too small for a whole picture. With a sample size of 1 and an image
        // size of 622080, as for 720x576 in YV12, the buffers get 622080 bytes.
        const DWORD size =
            std::max<DWORD>(type.lSampleSize, CVideoInfoHeader2(&type).bmiHeader.biSizeImage);
        ALLOCATOR_PROPERTIES request{.cbBuffer = static_cast<LONG>(size)};
        AdjustAllocatorRequirements(request);
        // An allocator refuses new properties while it is committed. The result of the resizing is
        // kept until after Commit, so that a refusal does not leave the running graph without
        // buffers.
        RETURN_IF_FAILED(Allocator()->Decommit());
        const HRESULT resized = DecideBufferSize(Allocator(), request);
        RETURN_IF_FAILED(Allocator()->Commit());
        return resized;
    }

    std::mutex m_offeredLock; // taken last
    std::vector<CMediaType> m_offered;
};

namespace {

class CFlexInPlaceInputPin final : public ReconnectableInputPin<CTransInPlaceInputPin> {
public:
    CFlexInPlaceInputPin(CTransformFilterEx& owner, CFlexInPlaceOutputPin& output)
        : ReconnectableInputPin(owner), m_owner(owner), m_output(output)
    {
    }

    HRESULT CheckMediaType(const CMediaType& type) override
    {
        if (const HRESULT hr = m_owner.CheckInputType(type); hr != S_OK || !m_output.IsConnected())
            return hr;
        // With the output connected, an input type must also suit the pin downstream. If it is
        // rewritten to the type already in use there, nothing changes downstream and the peer is
        // not asked.
        CMediaType rewritten = type;
        if (FAILED(m_owner.TransformType(rewritten)) || rewritten == m_output.CurrentMediaType())
            return S_OK;
        return m_output.QueryDownstreamAccept(rewritten);
    }

    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* required) override
    {
        if (!required)
            return E_POINTER;
        if (!m_output.IsConnected())
            return E_NOTIMPL;
        AdjustAllocatorRequirements(*required);
        return S_OK;
    }

    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override
    {
        // Worked out before the base class call, which replaces the allocator that is compared
        // here.
        const bool losesSharedAllocator = !Filter().IsStopped() && m_output.IsConnected() &&
                                          m_output.SharesAllocator() && allocator != Allocator();
        RETURN_IF_FAILED(CTransInPlaceInputPin::NotifyAllocator(allocator, readOnly));
        if (!losesSharedAllocator)
            return S_OK;
        // The output still holds the old allocator, which upstream no longer uses, so it has to
        // agree on one again.
        RETURN_IF_FAILED(Guarded([&] { return m_output.NegotiateAllocator(); }));
        // The filter is already active, so a separate allocator must be committed here. A shared
        // one is left to the pin upstream.
        return m_output.SharesAllocator() ? S_OK : m_output.Allocator()->Commit();
    }

private:
    CTransformFilterEx& m_owner;
    CFlexInPlaceOutputPin& m_output;
};

} // namespace

CTransformFilterEx::CTransformFilterEx(IUnknown* outer, REFCLSID clsid)
    : CTransInPlaceFilter(outer, clsid)
{
    // The output pin comes first because the input pin keeps a reference to it. FlexOutput relies
    // on the exact class made here for its cast.
    m_output = std::make_unique<CFlexInPlaceOutputPin>(*this);
    m_input = std::make_unique<CFlexInPlaceInputPin>(*this, FlexOutput());
}

CFlexInPlaceOutputPin& CTransformFilterEx::FlexOutput() const
{
    return static_cast<CFlexInPlaceOutputPin&>(*m_output);
}

// The output takes no subtype but the input's, so only a new input has consequences.
HRESULT CTransformFilterEx::CompleteConnect(PIN_DIRECTION direction, IPin*)
{
    if (direction == PINDIR_OUTPUT)
        return S_OK;
    RETURN_IF_FAILED(kLog.Check(
        UpdateOutputTypes(),
        "CTransformFilterEx::CompleteConnect FAILED - could not update aoutput types %s"));
    // The list of offered types is up to date by now, which matters because a reconnection picks
    // from it. An output whose type would stay the same is left alone.
    CMediaType rewritten = m_input->CurrentMediaType();
    if (!m_output->IsConnected() ||
        (SUCCEEDED(TransformType(rewritten)) && rewritten == m_output->CurrentMediaType()))
        return S_OK;
    if (IsStopped())
        return kLog.Check(ReconnectPin(m_output.get(), nullptr),
                          "CTransformFilterEx::CompleteConnect FAILED - input ReconnectPin %s");
    if (const HRESULT hr = FlexOutput().TryDynamicReconnect(); hr != S_OK)
        return kLog.Fail(
            E_FAIL, "CTransformFilterEx::CompleteConnect FAILED - input TryDynamicReconnect %s",
            HResultText(hr));
    return S_OK;
}

HRESULT CTransformFilterEx::UpdateOutputTypes()
{
    // Emptied first, so that no types of an earlier input remain on offer if a later step fails.
    FlexOutput().SetTypes({});
    CMediaType current;
    if (FAILED(m_input->ConnectionMediaType(current.Put())))
        return S_FALSE;
    std::vector<CMediaType> proposed;
    RETURN_IF_FAILED(
        kLog.Check(GetMediaTypes(m_input->GetConnected(), proposed),
                   "CTransformFilterEx::UpdateOutputTypes FAILED - EnumMediaTypes %s"));
    // The samples have the connection's size, whatever else upstream lists under that subtype.
    const auto rival = std::ranges::find(proposed, current.subtype, &CMediaType::subtype);
    // The connection's type goes in front of the first entry of its subtype, or to the end if
    // there is none. If upstream lists YV12 and YUY2 at 720x576 and the connection is YUY2 at
    // 640x480, the order becomes YV12, YUY2 at 640x480, YUY2 at 720x576. An identical entry is not
    // doubled.
    if (rival == proposed.end() || *rival != current)
        proposed.insert(rival, current);

    std::vector<CMediaType> offered;
    // A type that cannot be rewritten, or that the filter does not take in its rewritten form, is
    // dropped without failing the rest.
    for (CMediaType& type : proposed) {
        const HRESULT hr = kLog.Check(
            TransformType(type),
            "CTransformFilterEx::UpdateOutputTypes FAILED - could not transform type %s");
        if (SUCCEEDED(hr) && CheckInputType(type) == S_OK)
            offered.push_back(std::move(type));
    }
    FlexOutput().SetTypes(std::move(offered));
    return S_OK;
}

HRESULT CTransformFilterEx::ReconnectPins()
{
    if (!IsStopped() || !m_input->IsConnected() || !m_output->IsConnected())
        return S_OK;
    // The output's type is left open, while the input asks for the type it already has.
    RETURN_IF_FAILED(ReconnectPin(m_output.get(), nullptr));
    return kLog.Check(ReconnectPin(m_input.get(), &m_input->CurrentMediaType()),
                      "CTransformFilterEx::CompleteConnect FAILED - output ReconnectPin %s");
}

} // namespace zelto
