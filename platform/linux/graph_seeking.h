// The filter graph manager's IMediaSeeking: each call goes to all renderers that can seek, in
// media time.
#pragma once

#include "platform/linux/object.h"

#include <dshow.h>

#include <functional>
#include <vector>

namespace zelto::runtime {

// Has no data or lock of its own: the deriving graph supplies the renderers and the change of
// state around a seek.
class GraphSeeking : public IMediaSeeking {
public:
    HRESULT GetCapabilities(DWORD* capabilities) override;
    HRESULT CheckCapabilities(DWORD* capabilities) override;
    HRESULT IsFormatSupported(const GUID* format) override;
    HRESULT QueryPreferredFormat(GUID* format) override { return GetTimeFormat(format); }
    HRESULT GetTimeFormat(GUID* format) override;
    // One format is supported, so asking whether it is in use comes to the same.
    HRESULT IsUsingTimeFormat(const GUID* format) override { return IsFormatSupported(format); }
    HRESULT SetTimeFormat(const GUID* format) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetStopPosition(LONGLONG* stop) override;
    HRESULT GetCurrentPosition(LONGLONG* current) override;
    HRESULT ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                         DWORD stopFlags) override;
    HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    // Takes normal speed alone, in step with GetRate, which reports 1.
    HRESULT SetRate(double rate) override { return rate == 1 ? S_OK : E_NOTIMPL; }
    HRESULT GetRate(double* rate) override;
    HRESULT GetPreroll(LONGLONG*) override { return E_NOTIMPL; }

protected:
    // Asked anew for each request, so changes to the graph show at once. The Refs keep the filters
    // alive during the calls.
    virtual std::vector<Ref<IBaseFilter>> Renderers() = 0;
    // Calls `seek` with the graph out of the running state, and begins a new run.
    virtual HRESULT Restart(const std::function<HRESULT()>& seek) = 0;

private:
    // Asks the renderers one after another on the caller's thread, and goes on after a failure.
    HRESULT ForEachRenderer(const std::function<HRESULT(IMediaSeeking&)>& call);
    // `get` names the getter to call. Renderers that report 5 and 8 give 8, so the longest stream
    // decides.
    HRESULT Greatest(HRESULT (IMediaSeeking::*get)(LONGLONG*), LONGLONG* time);
};

} // namespace zelto::runtime
