#include "baseclasses/seeking.h"

namespace zelto {

IUnknown* CPosPassThru::FindInterface(REFIID iid)
{
    if (iid == __uuidof(IMediaSeeking))
        return static_cast<IMediaSeeking*>(this);
    return iid == __uuidof(IMediaPosition) ? static_cast<IMediaPosition*>(this) : nullptr;
}

template <class Interface, class Method, class... Arguments>
HRESULT CPosPassThru::Forward(Method Interface::*method, Arguments... arguments)
{
    const auto upstream = Query<Interface>(UpstreamPin());
    return upstream ? (upstream.Get()->*method)(arguments...) : E_NOTIMPL;
}

STDMETHODIMP CPosPassThru::GetCapabilities(DWORD* capabilities)
{
    return Forward(&IMediaSeeking::GetCapabilities, capabilities);
}

STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD* capabilities)
{
    return Forward(&IMediaSeeking::CheckCapabilities, capabilities);
}

STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID* format)
{
    return Forward(&IMediaSeeking::IsFormatSupported, format);
}

STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID* format)
{
    return Forward(&IMediaSeeking::QueryPreferredFormat, format);
}

STDMETHODIMP CPosPassThru::GetTimeFormat(GUID* format)
{
    return Forward(&IMediaSeeking::GetTimeFormat, format);
}

STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID* format)
{
    return Forward(&IMediaSeeking::IsUsingTimeFormat, format);
}

STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID* format)
{
    return Forward(&IMediaSeeking::SetTimeFormat, format);
}

STDMETHODIMP CPosPassThru::GetDuration(LONGLONG* duration)
{
    return Forward(&IMediaSeeking::GetDuration, duration);
}

STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG* stop)
{
    return Forward(&IMediaSeeking::GetStopPosition, stop);
}

STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG* current)
{
    return Forward(&IMediaSeeking::GetCurrentPosition, current);
}

STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                             LONGLONG source, const GUID* sourceFormat)
{
    return Forward(&IMediaSeeking::ConvertTimeFormat, target, targetFormat, source, sourceFormat);
}

STDMETHODIMP CPosPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                        DWORD stopFlags)
{
    return Forward(&IMediaSeeking::SetPositions, current, currentFlags, stop, stopFlags);
}

STDMETHODIMP CPosPassThru::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    return Forward(&IMediaSeeking::GetPositions, current, stop);
}

STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    return Forward(&IMediaSeeking::GetAvailable, earliest, latest);
}

STDMETHODIMP CPosPassThru::SetRate(double rate)
{
    return Forward(&IMediaSeeking::SetRate, rate);
}

STDMETHODIMP CPosPassThru::GetRate(double* rate)
{
    return Forward(&IMediaSeeking::GetRate, rate);
}

STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG* preroll)
{
    return Forward(&IMediaSeeking::GetPreroll, preroll);
}

STDMETHODIMP CPosPassThru::get_Duration(REFTIME* duration)
{
    return Forward(&IMediaPosition::get_Duration, duration);
}

STDMETHODIMP CPosPassThru::put_CurrentPosition(REFTIME current)
{
    return Forward(&IMediaPosition::put_CurrentPosition, current);
}

STDMETHODIMP CPosPassThru::get_CurrentPosition(REFTIME* current)
{
    return Forward(&IMediaPosition::get_CurrentPosition, current);
}

STDMETHODIMP CPosPassThru::get_StopTime(REFTIME* stop)
{
    return Forward(&IMediaPosition::get_StopTime, stop);
}

STDMETHODIMP CPosPassThru::put_StopTime(REFTIME stop)
{
    return Forward(&IMediaPosition::put_StopTime, stop);
}

STDMETHODIMP CPosPassThru::get_PrerollTime(REFTIME* preroll)
{
    return Forward(&IMediaPosition::get_PrerollTime, preroll);
}

STDMETHODIMP CPosPassThru::put_PrerollTime(REFTIME preroll)
{
    return Forward(&IMediaPosition::put_PrerollTime, preroll);
}

STDMETHODIMP CPosPassThru::put_Rate(double rate)
{
    return Forward(&IMediaPosition::put_Rate, rate);
}

STDMETHODIMP CPosPassThru::get_Rate(double* rate)
{
    return Forward(&IMediaPosition::get_Rate, rate);
}

STDMETHODIMP CPosPassThru::CanSeekForward(LONG* can)
{
    return Forward(&IMediaPosition::CanSeekForward, can);
}

STDMETHODIMP CPosPassThru::CanSeekBackward(LONG* can)
{
    return Forward(&IMediaPosition::CanSeekBackward, can);
}

STDMETHODIMP CPosPassThru::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CPosPassThru::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                  UINT*)
{
    return E_NOTIMPL;
}

} // namespace zelto
