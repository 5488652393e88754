/*
 * Makes and breaks connections between pins. Connect picks candidate types, and AttemptConnection
 * takes each through this pin's checks, the peer's ReceiveConnection and finally CompleteConnect;
 * scope guards undo a failed attempt, so the next starts from an unconnected pin. m_connected and
 * m_mediaType hold the result, the latter written under m_typeLock because other threads may copy
 * it.
 */
#include "baseclasses/pin.h"

#include "baseclasses/enumerator.h"
#include "baseclasses/scope_guard.h"
#include "baseclasses/task_memory.h"

namespace zelto {
namespace {

// Whether a result says more than that a type was refused.
bool IsTellingFailure(HRESULT hr)
{
    return FAILED(hr) && hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED;
}

} // namespace

CBasePin::CBasePin(CBaseFilter& filter, PIN_DIRECTION direction, std::wstring name)
    : m_filter(filter), m_direction(direction), m_name(std::move(name))
{
}

STDMETHODIMP CBasePin::Connect(IPin* receiver, const AM_MEDIA_TYPE* type)
{
    if (!receiver)
        return E_POINTER;
    if (m_direction != PINDIR_OUTPUT)
        return VFW_E_INVALID_DIRECTION;
    RETURN_IF_FAILED(CheckCanConnect());
    // No type becomes an empty one, which every proposal matches.
    return Guarded(
        [&] { return AgreeMediaType(receiver, type ? CMediaType(*type) : CMediaType()); });
}

HRESULT CBasePin::AgreeMediaType(IPin* receiver, const CMediaType& wanted)
{
    // A complete type gets one attempt, and its result goes back as it is; proposals are not
    // consulted.
    if (!wanted.IsPartiallySpecified())
        return AttemptConnection(receiver, wanted);

    IPin* proposers[] = {receiver, this};
    if (m_tryMyTypesFirst)
        std::ranges::reverse(proposers);
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (IPin* proposer : proposers) {
        std::vector<CMediaType> types;
        if (FAILED(GetMediaTypes(proposer, types)))
            continue;
        for (const CMediaType& type : types) {
            if (!type.MatchesPartial(wanted))
                continue;
            const HRESULT hr = AttemptConnection(receiver, type);
            if (SUCCEEDED(hr))
                return S_OK;
            // The first telling failure is kept: after VFW_E_TYPE_NOT_ACCEPTED, VFW_E_NO_ALLOCATOR
            // and another refusal, the caller sees VFW_E_NO_ALLOCATOR.
            if (IsTellingFailure(hr) && failure == VFW_E_NO_ACCEPTABLE_TYPES)
                failure = hr;
        }
    }
    return failure;
}

HRESULT CBasePin::AttemptConnection(IPin* receiver, const CMediaType& type)
{
    // Armed before the first step, because CheckConnect may already hold something when the type
    // is refused, as CBaseOutputPin does with m_receiver. BreakConnect must therefore cope with a
    // half-made connection.
    ScopeGuard undo([&] { EndConnection(); });
    RETURN_IF_FAILED(BeginConnection(receiver, type));
    RETURN_IF_FAILED(receiver->ReceiveConnection(this, &type));
    // Armed only once the receiver has accepted. Guards run in reverse order, so the receiver
    // disconnects before this side lets go of it.
    ScopeGuard undoReceiver([&] { receiver->Disconnect(); });
    RETURN_IF_FAILED(CompleteConnect(receiver));
    undoReceiver.Dismiss();
    undo.Dismiss();
    return S_OK;
}

STDMETHODIMP CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type)
{
    if (!connector || !type)
        return E_POINTER;
    RETURN_IF_FAILED(CheckCanConnect());
    return Guarded([&] {
        // Undoes this side only; the connector sees the failure and undoes its own.
        ScopeGuard undo([&] { EndConnection(); });
        RETURN_IF_FAILED(BeginConnection(connector, *type));
        RETURN_IF_FAILED(CompleteConnect(connector));
        undo.Dismiss();
        return S_OK;
    });
}

HRESULT CBasePin::CheckCanConnect() const
{
    if (m_connected)
        return VFW_E_ALREADY_CONNECTED;
    return m_filter.IsStopped() || m_canReconnectWhenActive ? S_OK : VFW_E_NOT_STOPPED;
}

HRESULT CBasePin::CheckConnectionType(const CMediaType& type)
{
    const HRESULT hr = CheckMediaType(type);
    // S_FALSE also refuses a type but would pass RETURN_IF_FAILED, so it is turned into a real
    // failure here.
    return hr == S_OK || IsTellingFailure(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CBasePin::ChangeConnectionType(const CMediaType& type)
{
    RETURN_IF_FAILED(CheckConnectionType(type));
    // A copy and not a reference, since SetMediaType overwrites the member and the old type must
    // be put back on failure.
    const CMediaType before = CurrentMediaType();
    const HRESULT hr = Guarded([&] {
        RETURN_IF_FAILED(SetMediaType(type));
        return CompleteConnect(m_connected);
    });
    if (SUCCEEDED(hr))
        return S_OK;
    SetMediaType(before);
    return hr;
}

HRESULT CBasePin::BeginConnection(IPin* peer, const CMediaType& type)
{
    RETURN_IF_FAILED(CheckConnect(peer));
    RETURN_IF_FAILED(CheckConnectionType(type));
    // Set before SetMediaType, so an override can already reach the peer there; during the type
    // check it is still null.
    m_connected = peer;
    return SetMediaType(type);
}

HRESULT CBasePin::EndConnection()
{
    // Runs while m_connected is still set, so an override can use the peer, and outside
    // m_typeLock.
    const HRESULT hr = Guarded([&] { return BreakConnect(); });
    m_connected.Reset();
    std::lock_guard lock(m_typeLock);
    m_mediaType = {};
    // Other success codes become S_OK, as S_FALSE from DisconnectInternal means that there was no
    // connection.
    return FAILED(hr) ? hr : S_OK;
}

STDMETHODIMP CBasePin::Disconnect()
{
    return m_filter.IsStopped() ? DisconnectInternal() : VFW_E_NOT_STOPPED;
}

HRESULT CBasePin::DisconnectInternal()
{
    return m_connected ? EndConnection() : S_FALSE;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pin)
{
    RETURN_IF_FAILED(m_connected.CopyTo(pin));
    return *pin ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type)
{
    std::lock_guard lock(m_typeLock);
    // Filled in even when unconnected, so the caller then gets an empty type along with the error.
    RETURN_IF_FAILED(m_mediaType.CopyTo(type));
    return m_connected ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* info)
{
    RETURN_IF_FAILED(SetOut(info, PIN_INFO{.dir = m_direction}));
    // Longer names are cut. copy writes no terminator; the last character stays zero from the
    // initialised record.
    m_name.copy(info->achName, std::size(info->achName) - 1);
    return ComPtr(&m_filter).CopyTo(&info->pFilter);
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* direction)
{
    return SetOut(direction, m_direction);
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* id)
{
    return CopyToTaskMemory(m_name, id);
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* type)
{
    if (!type)
        return E_POINTER;
    return Guarded([&] { return CheckMediaType(*type); }) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** types)
{
    // The closure's reference to the pin counts for the filter, and keeps both alive while the
    // closure exists.
    const auto load = [pin = ComPtr(this)] {
        std::vector<CMediaType> proposed;
        for (int position = 0;; ++position) {
            CMediaType type;
            if (pin->GetMediaType(position, type) != S_OK)
                return proposed;
            proposed.push_back(std::move(type));
        }
    };
    return Enumerator<IEnumMediaTypes, AM_MEDIA_TYPE*, CMediaType>::Create(load, types);
}

HRESULT CBasePin::GetMediaType(int, CMediaType&)
{
    // A success code, so a loop over positions has to test for S_OK and not for failure.
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT CBasePin::SetMediaType(const CMediaType& type)
{
    std::lock_guard lock(m_typeLock);
    m_mediaType = type;
    return S_OK;
}

HRESULT CBasePin::CheckConnect(IPin* peer)
{
    PIN_DIRECTION direction;
    RETURN_IF_FAILED(peer->QueryDirection(&direction));
    return direction == m_direction ? VFW_E_INVALID_DIRECTION : S_OK;
}

} // namespace zelto
