/*
 * Forwards the host's seeking calls to the filters upstream, one after another under
 * m_seekingLock, and folds their results into one. Calls that set something or look for a maximum
 * go to every upstream, while queries such as the time format or the rate stop at the first S_OK.
 * The getters that ask upstream clear their output first, so a host reads a defined value even if
 * nobody answers. Capabilities come from a constant, and SetPositions goes by pin instead of by
 * interface, so that it can put audio first.
 */
#include "graph/sink/renderer_seeking.h"

#include "baseclasses/media_type.h"
#include "core/upstream_seeking.h"

#include <algorithm>

namespace zelto {
namespace {

constexpr DWORD kCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                                AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetCurrentPos |
                                AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;

// S_OK if anybody answered so, or if nobody was asked; else the last answer.
class Answers {
public:
    // Only S_OK counts as an answer; another success code, such as S_FALSE, is kept merely as the
    // last result. E_FAIL, S_OK, E_NOTIMPL gives S_OK, while E_FAIL, S_FALSE gives S_FALSE.
    void Add(HRESULT hr)
    {
        m_any |= hr == S_OK;
        m_last = hr;
    }
    bool Any() const { return m_any; }
    HRESULT Result() const { return m_any ? S_OK : m_last; }

private:
    bool m_any = false;
    HRESULT m_last = S_OK;
};

// A pin whose connection type cannot be had counts as not audio.
bool CarriesAudio(IPin* pin)
{
    CMediaType type;
    return SUCCEEDED(pin->ConnectionMediaType(type.Put())) && type.majortype == MEDIATYPE_Audio;
}

} // namespace

// The lock is held for the whole round, so a second seeking call waits until each upstream has
// been asked. The upstream interfaces are looked up anew each time, and none are kept between
// calls.
HRESULT CZeltoDigitalRendererSeeking::AskUpstream(Ask whom, auto call)
{
    return Guarded([&] {
        const CAutoLock lock(m_seekingLock);
        Answers answers;
        for (const ComPtr<IMediaSeeking>& upstream : UpstreamSeeking(SeekingFilter())) {
            answers.Add(call(*upstream));
            if (whom == Ask::UntilOneAnswers && answers.Any())
                break;
        }
        return answers.Result();
    });
}

// Durations of 50 and 80 and one failure give 80 and S_OK. If all fail, the host gets 0 and the
// last failure. The method pointer lets the duration and the stop position share this code, as
// their signatures are the same.
HRESULT CZeltoDigitalRendererSeeking::GetLargest(decltype(&IMediaSeeking::GetDuration) get,
                                                 LONGLONG* largest)
{
    RETURN_IF_FAILED(SetOut(largest, 0));
    return AskUpstream(Ask::All, [&](IMediaSeeking& upstream) {
        LONGLONG time = 0;
        const HRESULT hr = (upstream.*get)(&time);
        if (hr == S_OK)
            *largest = std::max(*largest, time);
        return hr;
    });
}

STDMETHODIMP CZeltoDigitalRendererSeeking::GetCapabilities(DWORD* capabilities)
{
    return SetOut(capabilities, kCapabilities);
}

STDMETHODIMP CZeltoDigitalRendererSeeking::CheckCapabilities(DWORD* capabilities)
{
    return capabilities ? SetOut(capabilities, *capabilities & kCapabilities) : E_POINTER;
}

STDMETHODIMP CZeltoDigitalRendererSeeking::IsFormatSupported(const GUID* format)
{
    bool supported = false;
    // The result is gathered in the flag, so the S_OK for each upstream only keeps the round
    // going. One upstream that knows the format is enough; with nothing connected the answer is
    // S_FALSE.
    AskUpstream(Ask::All, [&](IMediaSeeking& upstream) {
        supported |= upstream.IsFormatSupported(format) == S_OK;
        return S_OK;
    });
    return supported ? S_OK : S_FALSE;
}

STDMETHODIMP CZeltoDigitalRendererSeeking::QueryPreferredFormat(GUID* format)
{
    RETURN_IF_FAILED(SetOut(format, GUID{}));
    return AskUpstream(Ask::UntilOneAnswers,
                       [&](auto& upstream) { return upstream.QueryPreferredFormat(format); });
}

STDMETHODIMP CZeltoDigitalRendererSeeking::GetTimeFormat(GUID* format)
{
    RETURN_IF_FAILED(SetOut(format, GUID{}));
    return AskUpstream(Ask::UntilOneAnswers,
                       [&](auto& upstream) { return upstream.GetTimeFormat(format); });
}

STDMETHODIMP CZeltoDigitalRendererSeeking::IsUsingTimeFormat(const GUID* format)
{
    return AskUpstream(Ask::UntilOneAnswers,
                       [&](auto& upstream) { return upstream.IsUsingTimeFormat(format); });
}

STDMETHODIMP CZeltoDigitalRendererSeeking::SetTimeFormat(const GUID* format)
{
    return AskUpstream(Ask::All, [&](auto& upstream) { return upstream.SetTimeFormat(format); });
}

STDMETHODIMP CZeltoDigitalRendererSeeking::GetDuration(LONGLONG* duration)
{
    return GetLargest(&IMediaSeeking::GetDuration, duration);
}

STDMETHODIMP CZeltoDigitalRendererSeeking::GetStopPosition(LONGLONG* stop)
{
    return GetLargest(&IMediaSeeking::GetStopPosition, stop);
}

STDMETHODIMP CZeltoDigitalRendererSeeking::ConvertTimeFormat(LONGLONG* target,
                                                             const GUID* targetFormat,
                                                             LONGLONG source,
                                                             const GUID* sourceFormat)
{
    RETURN_IF_FAILED(SetOut(target, 0));
    return AskUpstream(Ask::All, [&](auto& upstream) {
        return upstream.ConvertTimeFormat(target, targetFormat, source, sourceFormat);
    });
}

STDMETHODIMP CZeltoDigitalRendererSeeking::SetPositions(LONGLONG* current, DWORD currentFlags,
                                                        LONGLONG* stop, DWORD stopFlags)
{
    // An end that stays where it is needs no time.
    LONGLONG unusedCurrent = 0, unusedStop = 0;
    // The mask leaves out modifiers such as AM_SEEKING_ReturnTime, so a time returned for a null
    // pointer lands in the local and is dropped. A null that comes with a real positioning mode is
    // passed on as null, for upstream to answer.
    if (!current && !(currentFlags & AM_SEEKING_PositioningBitsMask))
        current = &unusedCurrent;
    if (!stop && !(stopFlags & AM_SEEKING_PositioningBitsMask))
        stop = &unusedStop;
    return Guarded([&] {
        const CAutoLock lock(m_seekingLock);
        std::vector<ComPtr<IPin>> pins = UpstreamPins(SeekingFilter());
        // Audio pins are asked first, and the order within each group stays: video A, audio, video
        // B becomes audio, video A, video B. If all refuse, the result is therefore that of the
        // last video pin, if there is one.
        std::ranges::stable_partition(pins, CarriesAudio);
        Answers answers;
        for (IPin* pin : pins)
            answers.Add(SetPositionsOnAnyPin(pin, current, currentFlags, stop, stopFlags));
        return answers.Result();
    });
}

STDMETHODIMP CZeltoDigitalRendererSeeking::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    if (!current || !stop)
        return E_POINTER;
    *current = *stop = 0;
    // The two maxima are taken separately and may come from different streams: (10, 90) and (20,
    // 60) give 20 and 90.
    return AskUpstream(Ask::All, [&](IMediaSeeking& upstream) {
        LONGLONG from = 0, to = 0;
        const HRESULT hr = upstream.GetPositions(&from, &to);
        if (hr == S_OK) {
            *current = std::max(*current, from);
            *stop = std::max(*stop, to);
        }
        return hr;
    });
}

STDMETHODIMP CZeltoDigitalRendererSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    if (!earliest || !latest)
        return E_POINTER;
    *earliest = *latest = 0;
    return AskUpstream(Ask::All, [&](IMediaSeeking& upstream) {
        LONGLONG from = 0, to = 0;
        const HRESULT hr = upstream.GetAvailable(&from, &to);
        if (hr == S_OK) {
            *earliest = std::min(*earliest, from);
            *latest = std::max(*latest, to);
        }
        return hr;
    });
}

STDMETHODIMP CZeltoDigitalRendererSeeking::SetRate(double rate)
{
    return AskUpstream(Ask::All, [&](auto& upstream) { return upstream.SetRate(rate); });
}

STDMETHODIMP CZeltoDigitalRendererSeeking::GetRate(double* rate)
{
    // With nothing connected the host reads normal speed, and S_OK.
    RETURN_IF_FAILED(SetOut(rate, 1));
    return AskUpstream(Ask::UntilOneAnswers,
                       [&](auto& upstream) { return upstream.GetRate(rate); });
}

STDMETHODIMP CZeltoDigitalRendererSeeking::GetPreroll(LONGLONG* preroll)
{
    RETURN_IF_FAILED(SetOut(preroll, 0));
    return AskUpstream(Ask::UntilOneAnswers,
                       [&](auto& upstream) { return upstream.GetPreroll(preroll); });
}

} // namespace zelto
