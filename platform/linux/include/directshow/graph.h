// The interfaces of the filter graph manager. Nothing else implements them, so they hold only the
// methods that are called.
#pragma once

#include "filter.h"

// Declares how a host builds a filter graph, runs it and hears from it. IFilterGraph,
// IGraphBuilder and IFilterGraph2 form one chain of inheritance, so a pointer to the last reaches
// the methods for adding filters and joining pins. IMediaControl, IMediaEvent and IMediaEventSink
// stand apart on IUnknown and are reached through QueryInterface. Events enter through Notify,
// leave through GetEvent, and have their parameters released with FreeEventParams.
PLATFORM_IID(IEnumFilters, 0x56A86893, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
struct IEnumFilters : IUnknown {
    // Follows the COM enumerator pattern: S_OK means count filters were delivered, S_FALSE fewer.
    // Each filter handed out carries a reference that the caller releases.
    virtual HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
};

PLATFORM_IID(IFilterGraph, 0x56A8689F, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
struct IFilterGraph : IUnknown {
    virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
    virtual HRESULT EnumFilters(IEnumFilters** filters) = 0;
    virtual HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) = 0;
    virtual HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT Reconnect(IPin* pin) = 0;
    virtual HRESULT Disconnect(IPin* pin) = 0;
};

PLATFORM_IID(IGraphBuilder, 0x56A868A9, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
struct IGraphBuilder : IFilterGraph {
    // There is no catalogue of filters to insert, so the pins must agree between themselves.
    virtual HRESULT Connect(IPin* output, IPin* input) = 0;
};

PLATFORM_IID(IFilterGraph2, 0x36B73882, 0xC2C8, 0x11CF, 0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF,
             0x60);
struct IFilterGraph2 : IGraphBuilder {
    virtual HRESULT ReconnectEx(IPin* pin, const AM_MEDIA_TYPE* type) = 0;
};

using OAFilterState = LONG;
using OAHWND = LONG_PTR;
// Automation's true has all bits set, so a comparison with TRUE, which is 1, fails.
inline constexpr LONG OATRUE = -1;

PLATFORM_IID(IMediaControl, 0x56A868B1, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
// On Windows this derives from IDispatch. Here Run takes the slot right after Release, so the two
// vtables are not interchangeable.
struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    // Run and Pause may return before the change of state is complete; this waits up to the given
    // time for it to finish.
    virtual HRESULT GetState(LONG milliseconds, OAFilterState* state) = 0;
};

inline constexpr LONG EC_COMPLETE = 0x01;
inline constexpr LONG EC_USERABORT = 0x02;
inline constexpr LONG EC_ERRORABORT = 0x03;
inline constexpr LONG EC_QUALITY_CHANGE = 0x0B;

PLATFORM_IID(IMediaEvent, 0x56A868B6, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
struct IMediaEvent : IUnknown {
    // The two parameters may hold a string or an interface reference, depending on the code, so
    // pass them with that code to FreeEventParams after each successful call.
    virtual HRESULT GetEvent(LONG* code, LONG_PTR* first, LONG_PTR* second, LONG milliseconds) = 0;
    virtual HRESULT WaitForCompletion(LONG milliseconds, LONG* code) = 0;
    virtual HRESULT FreeEventParams(LONG code, LONG_PTR first, LONG_PTR second) = 0;
};

PLATFORM_IID(IMediaEventEx, 0x56A868C0, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
struct IMediaEventEx : IMediaEvent {
    // The message only signals that events are waiting. The receiver calls GetEvent until it
    // fails, since one message may stand for several events.
    virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR data) = 0;
};

PLATFORM_IID(IMediaEventSink, 0x56A868A2, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
struct IMediaEventSink : IUnknown {
    virtual HRESULT Notify(LONG code, LONG_PTR first, LONG_PTR second) = 0;
};
