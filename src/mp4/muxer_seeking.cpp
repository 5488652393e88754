/*
 * Answers the host's questions about length and position, and passes its seeks on to the sources.
 * Length and stop time come from a walk that starts at the pins feeding the muxer and, where a pin
 * gives no answer, goes on to the inputs of that pin's filter; the latest time found wins. The
 * current position is taken from the muxer's own inputs instead. A seek takes a similar walk,
 * between BeginSeek and EndSeek, so that no end of stream slips out halfway.
 */
#include "mp4/muxer_seeking.h"

#include "baseclasses/pin_lookup.h"
#include "core/upstream_seeking.h"
#include "mp4/muxer_filter.h"

namespace zelto {
namespace {

constexpr DWORD kCapabilities =
    AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;

// One time of a stream, as each of the two interfaces gives it.
struct TimeGetters {
    // As member pointers, the getters let one walk serve both the duration and the stop time.
    decltype(&IMediaSeeking::GetDuration) inUnits;
    decltype(&IMediaPosition::get_Duration) inSeconds;
};

std::optional<LONGLONG> AskInSeconds(IPin* pin, decltype(TimeGetters::inSeconds) get)
{
    const auto position = Query<IMediaPosition>(pin);
    REFTIME seconds = 0;
    if (!position || FAILED((position.Get()->*get)(&seconds)))
        return std::nullopt;
    // Converts to the units of IMediaSeeking, so that answers from both interfaces can be
    // compared; the cast drops any fraction of a unit.
    return static_cast<LONGLONG>(seconds * kUnitsPerSecond);
}

std::optional<LONGLONG> Ask(IPin* pin, const TimeGetters& getters)
{
    const auto seeking = Query<IMediaSeeking>(pin);
    // IMediaPosition is asked only if IMediaSeeking is there and its getter fails. A pin without
    // IMediaSeeking counts as giving no answer, and the walk goes on behind it.
    if (!seeking)
        return std::nullopt;
    if (LONGLONG time = 0; SUCCEEDED((seeking.Get()->*getters.inUnits)(&time)))
        return time;
    return AskInSeconds(pin, getters.inSeconds);
}

// The filter of an upstream pin. A pin that cannot say ends the walk upstream with its failure, and
// one without a filter with S_OK.
HRESULT FilterUpstream(IPin* pin, ComPtr<IBaseFilter>& filter)
{
    PIN_INFO info{};
    RETURN_IF_FAILED(pin->QueryPinInfo(&info));
    // QueryPinInfo hands over a reference to the filter, which the pointer takes on and releases.
    filter = ComPtr<IBaseFilter>::Adopt(info.pFilter);
    return filter ? S_OK : S_FALSE;
}

// The latest answer of the pins that feed a filter; for one that has none, its filter's inputs are
// asked in turn.
HRESULT LatestUpstream(IBaseFilter* filter, const TimeGetters& getters, LONGLONG& latest)
{
    for (const ComPtr<IPin>& pin : UpstreamPins(filter)) {
        // An answer ends this branch, and nothing behind the pin is asked. Two pins that answer 50
        // and 80 give 80.
        if (const auto time = Ask(pin, getters)) {
            latest = std::max(latest, *time);
            continue;
        }
        ComPtr<IBaseFilter> upstream;
        // This leaves the loop, so the pins after this one are not asked. Without a filter the
        // result is S_OK, with the latest time found so far.
        if (const HRESULT hr = FilterUpstream(pin, upstream); hr != S_OK)
            return SUCCEEDED(hr) ? S_OK : hr;
        LONGLONG time = 0;
        RETURN_IF_FAILED(LatestUpstream(upstream, getters, time));
        latest = std::max(latest, time);
    }
    return S_OK;
}

HRESULT GetLatestUpstream(CMpeg4Mux& muxer, const TimeGetters& getters, LONGLONG* time)
{
    const CAutoLock lock(muxer.SeekingLock());
    // Rejects a null pointer before the walk writes through it, and sets the 0 from which the
    // maximum grows. That 0 is also the result if nothing is connected.
    RETURN_IF_FAILED(SetOut(time, 0));
    return Guarded([&] { return LatestUpstream(&muxer, getters, *time); });
}

HRESULT SetUpstreamPositions(IBaseFilter* filter, LONGLONG* current, DWORD currentFlags,
                             LONGLONG* stop, DWORD stopFlags)
{
    for (const ComPtr<IPin>& pin : UpstreamPins(filter)) {
        // A pin that accepts the positions takes care of its whole branch, so the walk goes no
        // further there.
        if (SUCCEEDED(SetPositionsOnPin(pin, current, currentFlags, stop, stopFlags)))
            continue;
        // A pin that has both interfaces but refused a seek lacking one of the two times ends the
        // walk here; with both times given, the walk tries the filter behind it.
        if (!(current && stop) && Query<IMediaSeeking>(pin) && Query<IMediaPosition>(pin))
            return E_POINTER;
        ComPtr<IBaseFilter> upstream;
        if (const HRESULT hr = FilterUpstream(pin, upstream); hr != S_OK)
            return SUCCEEDED(hr) ? S_OK : hr;
        // A branch that cannot seek doesn't keep the others from it.
        SetUpstreamPositions(upstream, current, currentFlags, stop, stopFlags);
    }
    return S_OK;
}

HRESULT GetPositionsOfPin(IPin* pin, LONGLONG& current, LONGLONG& stop)
{
    const auto seeking = Query<IMediaSeeking>(pin);
    // A pin without IMediaSeeking counts as a success and leaves the caller's zeros, which cannot
    // raise the maximum.
    const HRESULT hr = seeking ? seeking->GetPositions(&current, &stop) : S_OK;
    if (SUCCEEDED(hr))
        return S_OK;
    const auto otherCurrent = AskInSeconds(pin, &IMediaPosition::get_CurrentPosition);
    const auto otherStop = AskInSeconds(pin, &IMediaPosition::get_StopTime);
    // Both times are needed: if either is missing, the first failure is returned and the outputs
    // are not touched here.
    if (!otherCurrent || !otherStop)
        return hr;
    current = *otherCurrent;
    stop = *otherStop;
    return S_OK;
}

} // namespace

STDMETHODIMP CMuxerSeeking::GetCapabilities(DWORD* capabilities)
{
    return SetOut(capabilities, kCapabilities);
}

STDMETHODIMP CMuxerSeeking::CheckCapabilities(DWORD* capabilities)
{
    // Leaves just those of the asked bits that are in kCapabilities: of AM_SEEKING_CanGetDuration
    // and AM_SEEKING_CanSeekAbsolute, the first remains.
    return capabilities ? SetOut(capabilities, *capabilities & kCapabilities) : E_POINTER;
}

STDMETHODIMP CMuxerSeeking::IsFormatSupported(const GUID* format)
{
    if (!format)
        return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP CMuxerSeeking::GetTimeFormat(GUID* format)
{
    return SetOut(format, TIME_FORMAT_MEDIA_TIME);
}

STDMETHODIMP CMuxerSeeking::SetTimeFormat(const GUID* format)
{
    const HRESULT hr = IsFormatSupported(format);
    // S_FALSE would pass as success with SUCCEEDED, so a format other than media time becomes a
    // real failure. A null pointer keeps its E_POINTER.
    return hr == S_FALSE ? E_NOTIMPL : hr;
}

STDMETHODIMP CMuxerSeeking::GetDuration(LONGLONG* duration)
{
    return GetLatestUpstream(Muxer(), {&IMediaSeeking::GetDuration, &IMediaPosition::get_Duration},
                             duration);
}

STDMETHODIMP CMuxerSeeking::GetStopPosition(LONGLONG* stop)
{
    return GetLatestUpstream(
        Muxer(), {&IMediaSeeking::GetStopPosition, &IMediaPosition::get_StopTime}, stop);
}

STDMETHODIMP CMuxerSeeking::GetCurrentPosition(LONGLONG* current)
{
    // This asks nothing upstream and so does without the seeking lock.
    return Guarded([&] { return SetOut(current, Muxer().ReceivedDuration()); });
}

STDMETHODIMP CMuxerSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                         DWORD stopFlags)
{
    Muxer().BeginSeek();
    // Guarded keeps an exception from skipping EndSeek, without which the count of seeks would
    // stay up and the end of the stream would never be delivered.
    const HRESULT hr = Guarded(
        [&] { return SetUpstreamPositions(&Muxer(), current, currentFlags, stop, stopFlags); });
    Muxer().EndSeek();
    return hr;
}

STDMETHODIMP CMuxerSeeking::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    const CAutoLock lock(Muxer().SeekingLock());
    // Both pointers are checked before the walk, which compares and writes through them.
    RETURN_IF_FAILED(SetOut(current, 0));
    RETURN_IF_FAILED(SetOut(stop, 0));
    return Guarded([&] {
        for (const ComPtr<IPin>& pin : UpstreamPins(&Muxer())) {
            LONGLONG pinCurrent = 0, pinStop = 0;
            // Only the pins that feed the muxer directly are asked, not the filters behind them.
            // The first one to fail ends the query, and the outputs keep the maximum up to then.
            RETURN_IF_FAILED(GetPositionsOfPin(pin, pinCurrent, pinStop));
            *current = std::max(*current, pinCurrent);
            *stop = std::max(*stop, pinStop);
        }
        return S_OK;
    });
}

} // namespace zelto
