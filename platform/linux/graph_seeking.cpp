/*
 * Answers seeking calls for the whole graph by asking its renderers and merging what they say.
 * ForEachRenderer makes the calls and picks the result; Greatest and GetCapabilities merge the
 * values. SetPositions goes the same way but inside Restart, so the graph isn't running while
 * positions change.
 */
#include "platform/linux/graph_seeking.h"

#include <algorithm>

namespace zelto::runtime {

// The first failure holds; a renderer that answers E_NOTIMPL has no say.
HRESULT GraphSeeking::ForEachRenderer(const std::function<HRESULT(IMediaSeeking&)>& call)
{
    HRESULT result = E_NOTIMPL;
    for (const auto& renderer : Renderers()) {
        const auto seeking = Query<IMediaSeeking>(renderer.get());
        const HRESULT answer = seeking ? call(*seeking) : E_NOTIMPL;
        // E_NOTIMPL stands for no answer yet, and the first real answer replaces it. A later
        // answer replaces a success but not a failure.
        if (answer != E_NOTIMPL && (result == E_NOTIMPL || SUCCEEDED(result)))
            result = answer;
    }
    return result;
}

HRESULT GraphSeeking::Greatest(HRESULT (IMediaSeeking::*get)(LONGLONG*), LONGLONG* time)
{
    if (!time)
        return E_POINTER;
    *time = 0;
    return ForEachRenderer([&](IMediaSeeking& renderer) {
        // A renderer that writes nothing counts as 0 and can't raise the result.
        LONGLONG own = 0;
        const HRESULT result = (renderer.*get)(&own);
        *time = std::max(*time, own);
        return result;
    });
}

HRESULT GraphSeeking::GetCapabilities(DWORD* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    *capabilities = ~DWORD{};
    return ForEachRenderer([&](IMediaSeeking& renderer) {
        // Starts with all bits set, so a renderer that writes nothing takes no capability away
        // from the others.
        DWORD own = ~DWORD{};
        const HRESULT result = renderer.GetCapabilities(&own);
        *capabilities &= own;
        return result;
    });
}

HRESULT GraphSeeking::CheckCapabilities(DWORD* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    DWORD offered = 0;
    if (const HRESULT result = GetCapabilities(&offered); FAILED(result))
        return result;
    // Asked for 0x03 with 0x01 offered, this returns 0x01 and S_FALSE; with 0x08 offered nothing
    // is left, which gives E_FAIL.
    const bool all = (*capabilities & ~offered) == 0;
    *capabilities &= offered;
    return all ? S_OK : *capabilities ? S_FALSE : E_FAIL;
}

HRESULT GraphSeeking::IsFormatSupported(const GUID* format)
{
    return !format ? E_POINTER : *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT GraphSeeking::GetTimeFormat(GUID* format)
{
    if (!format)
        return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

HRESULT GraphSeeking::SetTimeFormat(const GUID* format)
{
    const HRESULT supported = IsFormatSupported(format);
    // S_FALSE would pass as a success, so an unsupported format is turned into a real error.
    return supported == S_FALSE ? E_INVALIDARG : supported;
}

HRESULT GraphSeeking::GetDuration(LONGLONG* duration)
{
    return Greatest(&IMediaSeeking::GetDuration, duration);
}

HRESULT GraphSeeking::GetStopPosition(LONGLONG* stop)
{
    return Greatest(&IMediaSeeking::GetStopPosition, stop);
}

HRESULT GraphSeeking::GetCurrentPosition(LONGLONG* current)
{
    return Greatest(&IMediaSeeking::GetCurrentPosition, current);
}

HRESULT GraphSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                   DWORD stopFlags)
{
    return Restart([&] {
        return ForEachRenderer([&](IMediaSeeking& renderer) {
            return renderer.SetPositions(current, currentFlags, stop, stopFlags);
        });
    });
}

HRESULT GraphSeeking::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    const HRESULT result = current ? GetCurrentPosition(current) : S_OK;
    // Either pointer may be null, which skips that position.
    return SUCCEEDED(result) && stop ? GetStopPosition(stop) : result;
}

HRESULT GraphSeeking::GetRate(double* rate)
{
    if (!rate)
        return E_POINTER;
    *rate = 1;
    return S_OK;
}

} // namespace zelto::runtime
