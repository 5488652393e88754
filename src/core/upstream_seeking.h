// For filters with several inputs, which answer IMediaSeeking by asking the pins that feed them.
// The host's threads call these; a streaming thread must not, as listing pins takes a state lock.
#pragma once

#include "baseclasses/com_ptr.h"

#include <dshow.h>

#include <vector>

namespace zelto {

/// The pins that a filter's inputs are connected to, in the order of its pins.
std::vector<ComPtr<IPin>> UpstreamPins(IBaseFilter* filter);

/// The IMediaSeeking of those that have one.
std::vector<ComPtr<IMediaSeeking>> UpstreamSeeking(IBaseFilter* filter);

/// Positions an upstream pin through IMediaSeeking or, if that refuses, through IMediaPosition,
/// which needs both times (E_POINTER). Gives S_OK, the refusal, or E_NOINTERFACE for a pin without
/// IMediaSeeking.
HRESULT SetPositionsOnPin(IPin* upstream, LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                          DWORD stopFlags);

/// The same, but a pin without IMediaSeeking is positioned through IMediaPosition alone.
HRESULT SetPositionsOnAnyPin(IPin* upstream, LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                             DWORD stopFlags);

} // namespace zelto
