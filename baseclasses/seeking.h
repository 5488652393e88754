// Two ways to answer IMediaSeeking, each for the list of Implements: by asking upstream, and as
// the place where a stream starts. The host's threads call them.
#pragma once

#include "baseclasses/media_type.h"
#include "baseclasses/unknown.h"

#include <limits>
#include <mutex>

namespace zelto {

// Passes every call on to the pin upstream; E_NOTIMPL if that cannot seek.
class CPosPassThru : public IMediaSeeking, public IMediaPosition {
public:
    IUnknown* FindInterface(REFIID iid);

    STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* format) override;
    STDMETHODIMP QueryPreferredFormat(GUID* format) override;
    STDMETHODIMP GetTimeFormat(GUID* format) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
    STDMETHODIMP SetTimeFormat(const GUID* format) override;
    STDMETHODIMP GetDuration(LONGLONG* duration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                   const GUID* sourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                              DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
    STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

    STDMETHODIMP get_Duration(REFTIME* duration) override;
    STDMETHODIMP put_CurrentPosition(REFTIME current) override;
    STDMETHODIMP get_CurrentPosition(REFTIME* current) override;
    STDMETHODIMP get_StopTime(REFTIME* stop) override;
    STDMETHODIMP put_StopTime(REFTIME stop) override;
    STDMETHODIMP get_PrerollTime(REFTIME* preroll) override;
    STDMETHODIMP put_PrerollTime(REFTIME preroll) override;
    STDMETHODIMP put_Rate(double rate) override;
    STDMETHODIMP get_Rate(double* rate) override;
    STDMETHODIMP CanSeekForward(LONG* can) override;
    STDMETHODIMP CanSeekBackward(LONG* can) override;

    // Scripts reach IMediaPosition through the graph manager, never through a pin.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return SetOut(count, 0); }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                        UINT*) override;

protected:
    // The pin that the filter's input is connected to, or null.
    virtual IPin* UpstreamPin() = 0;

private:
    template <class Interface, class Method, class... Arguments>
    HRESULT Forward(Method Interface::*method, Arguments... arguments);
};

// Keeps a stream's positions, in media time, and tells the source when they change.
class CSourceSeeking : public Chain<IMediaSeeking> {
public:
    struct Segment {
        static constexpr REFERENCE_TIME kEndless = std::numeric_limits<REFERENCE_TIME>::max() / 2;

        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = kEndless;
        REFERENCE_TIME duration = kEndless;
        double rate = 1.0;
    };

    Segment CurrentSegment() const;
    // Calls no hook.
    void SetSegment(const Segment& segment);

    STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* format) override;
    STDMETHODIMP QueryPreferredFormat(GUID* format) override;
    STDMETHODIMP GetTimeFormat(GUID* format) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
    STDMETHODIMP SetTimeFormat(const GUID* format) override;
    STDMETHODIMP GetDuration(LONGLONG* duration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
    // Only a renderer knows how far the stream has come.
    STDMETHODIMP GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                   const GUID* sourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                              DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
    STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP GetPreroll(LONGLONG* preroll) override { return SetOut(preroll, 0); }

protected:
    // Called without a lock once the start of the segment has changed.
    virtual HRESULT ChangeStart() { return S_OK; }

private:
    mutable std::mutex m_segmentLock; // taken last
    Segment m_segment;
};

} // namespace zelto
