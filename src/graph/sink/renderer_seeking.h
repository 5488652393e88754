// The sink's IMediaSeeking: asks the pins upstream, and combines their answers. The host's threads
// call it, one at a time.
#pragma once

#include "baseclasses/critical_section.h"
#include "baseclasses/unknown.h"

#include <dshow.h>

namespace zelto {

// The derived filter supplies itself through SeekingFilter, and its upstream connections are all
// that this class works on. It keeps no position, rate or format of its own.
class CZeltoDigitalRendererSeeking : public Chain<IMediaSeeking> {
public:
    STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* format) override;
    STDMETHODIMP QueryPreferredFormat(GUID* format) override;
    STDMETHODIMP GetTimeFormat(GUID* format) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
    STDMETHODIMP SetTimeFormat(const GUID* format) override;
    STDMETHODIMP GetDuration(LONGLONG* duration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                   const GUID* sourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                              DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
    STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

protected:
    // Called anew for each round of questions. The pointer carries no reference for the caller to
    // release.
    virtual IBaseFilter* SeekingFilter() = 0;

private:
    // UntilOneAnswers stops at the first S_OK; a failure or S_FALSE moves on to the next upstream.
    enum class Ask { All, UntilOneAnswers };
    // `call` takes an IMediaSeeking& and returns an HRESULT. This is a template defined in the
    // .cpp, so it can be used only there.
    HRESULT AskUpstream(Ask whom, auto call);
    HRESULT GetLargest(decltype(&IMediaSeeking::GetDuration) get, LONGLONG* largest);

    // Held while upstream filters are being called, so a thread that already has the state lock
    // must not start a seeking call that goes upstream.
    CCritSec m_seekingLock; // comes before the filter's state lock
};

} // namespace zelto
