#include "core/upstream_seeking.h"

#include "baseclasses/media_type.h"
#include "baseclasses/pin_lookup.h"
#include "baseclasses/result.h"

namespace zelto {

std::vector<ComPtr<IPin>> UpstreamPins(IBaseFilter* filter)
{
    std::vector<ComPtr<IPin>> peers;
    for (const ComPtr<IPin>& pin : PinsOf(filter, PINDIR_INPUT)) {
        if (ComPtr<IPin> peer = PeerOf(pin))
            peers.push_back(std::move(peer));
    }
    return peers;
}

std::vector<ComPtr<IMediaSeeking>> UpstreamSeeking(IBaseFilter* filter)
{
    std::vector<ComPtr<IMediaSeeking>> found;
    for (const ComPtr<IPin>& peer : UpstreamPins(filter)) {
        if (auto seeking = Query<IMediaSeeking>(peer))
            found.push_back(std::move(seeking));
    }
    return found;
}

namespace {

// What IMediaPosition can do once `refusal` came from IMediaSeeking, or from the lack of it.
HRESULT SetPositionsInSeconds(IPin* upstream, LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                              DWORD stopFlags, HRESULT refusal)
{
    const auto position = Query<IMediaPosition>(upstream);
    if (!position)
        return refusal;
    if (!current || !stop)
        return E_POINTER;
    const auto put = [&](auto method, LONGLONG time, DWORD flags) {
        return (flags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_NoPositioning ||
               SUCCEEDED((position.Get()->*method)(static_cast<REFTIME>(time) / kUnitsPerSecond));
    };
    return put(&IMediaPosition::put_CurrentPosition, *current, currentFlags) &&
                   put(&IMediaPosition::put_StopTime, *stop, stopFlags)
               ? S_OK
               : refusal;
}

} // namespace

HRESULT SetPositionsOnPin(IPin* upstream, LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                          DWORD stopFlags)
{
    ComPtr<IMediaSeeking> seeking;
    RETURN_IF_FAILED(Query(upstream, seeking));
    const HRESULT hr = seeking->SetPositions(current, currentFlags, stop, stopFlags);
    return SUCCEEDED(hr)
               ? S_OK
               : SetPositionsInSeconds(upstream, current, currentFlags, stop, stopFlags, hr);
}

HRESULT SetPositionsOnAnyPin(IPin* upstream, LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                             DWORD stopFlags)
{
    return Query<IMediaSeeking>(upstream)
               ? SetPositionsOnPin(upstream, current, currentFlags, stop, stopFlags)
               : SetPositionsInSeconds(upstream, current, currentFlags, stop, stopFlags,
                                       E_NOINTERFACE);
}

} // namespace zelto
