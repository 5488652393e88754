/*
 * Answers a source's seeking calls from one Segment of start, stop, duration and rate, in media
 * time alone. Readers take a copy of it and writers change it in place, both under m_segmentLock,
 * so no caller sees half a change. SetPositions works out the new range and then, with the lock
 * released, has ChangeStart act on it if a new start was given. SetSegment, SetRate and a new stop
 * alone change the numbers without that call.
 */
#include "baseclasses/seeking.h"

namespace zelto {
namespace {

constexpr DWORD kCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                                AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetStopPos |
                                AM_SEEKING_CanGetDuration;

// Where no format is named, the current one is meant.
bool IsMediaTime(const GUID* format)
{
    return !format || *format == TIME_FORMAT_MEDIA_TIME;
}

} // namespace

CSourceSeeking::Segment CSourceSeeking::CurrentSegment() const
{
    std::lock_guard lock(m_segmentLock);
    return m_segment;
}

void CSourceSeeking::SetSegment(const Segment& segment)
{
    std::lock_guard lock(m_segmentLock);
    m_segment = segment;
}

STDMETHODIMP CSourceSeeking::GetCapabilities(DWORD* capabilities)
{
    return SetOut(capabilities, kCapabilities);
}

STDMETHODIMP CSourceSeeking::CheckCapabilities(DWORD* capabilities)
{
    if (!capabilities)
        return E_POINTER;
    // Leaves in the mask just the capabilities offered here. Asked for CanSeekAbsolute and
    // CanGetCurrentPos, it keeps the first and returns S_FALSE; for CanGetCurrentPos alone it
    // returns E_FAIL. An empty mask loses nothing and gives S_OK.
    const DWORD asked = *capabilities;
    *capabilities &= kCapabilities;
    if (*capabilities == asked)
        return S_OK;
    return *capabilities ? S_FALSE : E_FAIL;
}

STDMETHODIMP CSourceSeeking::IsFormatSupported(const GUID* format)
{
    if (!format)
        return E_POINTER;
    return IsMediaTime(format) ? S_OK : S_FALSE;
}

STDMETHODIMP CSourceSeeking::QueryPreferredFormat(GUID* format)
{
    return GetTimeFormat(format);
}

STDMETHODIMP CSourceSeeking::GetTimeFormat(GUID* format)
{
    return SetOut(format, TIME_FORMAT_MEDIA_TIME);
}

STDMETHODIMP CSourceSeeking::IsUsingTimeFormat(const GUID* format)
{
    return IsFormatSupported(format);
}

STDMETHODIMP CSourceSeeking::SetTimeFormat(const GUID* format)
{
    const HRESULT supported = IsFormatSupported(format);
    // S_FALSE is a success code, so a caller testing with FAILED would believe the format had been
    // set.
    return supported == S_FALSE ? E_INVALIDARG : supported;
}

STDMETHODIMP CSourceSeeking::GetDuration(LONGLONG* duration)
{
    return SetOut(duration, CurrentSegment().duration);
}

STDMETHODIMP CSourceSeeking::GetStopPosition(LONGLONG* stop)
{
    return SetOut(stop, CurrentSegment().stop);
}

STDMETHODIMP CSourceSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                               LONGLONG source, const GUID* sourceFormat)
{
    if (!IsMediaTime(targetFormat) || !IsMediaTime(sourceFormat))
        return E_INVALIDARG;
    return SetOut(target, source);
}

STDMETHODIMP CSourceSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                          DWORD stopFlags)
{
    const DWORD startMode = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
    if ((startMode && !current) || (stopMode && !stop))
        return E_POINTER;
    // An increment is measured from the start, so it has a meaning for the stop only.
    if (startMode == AM_SEEKING_IncrementalPositioning)
        return E_INVALIDARG;
    {
        std::lock_guard lock(m_segmentLock);
        if (startMode == AM_SEEKING_AbsolutePositioning)
            m_segment.start = *current;
        else if (startMode == AM_SEEKING_RelativePositioning)
            m_segment.start += *current;

        // The start has to be settled before this: an absolute start of 100 with an incremental
        // stop of 50 gives a stop of 150. Without a mode the stop stays as it is.
        if (stopMode == AM_SEEKING_AbsolutePositioning)
            m_segment.stop = *stop;
        else if (stopMode == AM_SEEKING_RelativePositioning)
            m_segment.stop += *stop;
        else if (stopMode == AM_SEEKING_IncrementalPositioning)
            m_segment.stop = m_segment.start + *stop;

        if (current && (currentFlags & AM_SEEKING_ReturnTime))
            *current = m_segment.start;
        if (stop && (stopFlags & AM_SEEKING_ReturnTime))
            *stop = m_segment.stop;
    }
    // Any start mode leads to ChangeStart, even if the value is the same. The lock is free by now,
    // so ChangeStart can call CurrentSegment.
    return startMode ? Guarded([&] { return ChangeStart(); }) : S_OK;
}

STDMETHODIMP CSourceSeeking::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    const Segment segment = CurrentSegment();
    if (current)
        *current = segment.start;
    if (stop)
        *stop = segment.stop;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    if (earliest)
        *earliest = 0;
    return latest ? GetDuration(latest) : S_OK;
}

STDMETHODIMP CSourceSeeking::SetRate(double rate)
{
    // Written as a negation so that NaN, for which every ordering comparison is false, is refused
    // along with zero and negative rates.
    if (!(rate > 0))
        return E_INVALIDARG;
    {
        std::lock_guard lock(m_segmentLock);
        m_segment.rate = rate;
    }
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetRate(double* rate)
{
    return SetOut(rate, CurrentSegment().rate);
}

} // namespace zelto
