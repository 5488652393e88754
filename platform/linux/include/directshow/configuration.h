// What is called to set up video renderers and AVI multiplexers.
#pragma once

#include "graph.h"

PLATFORM_IID(IVideoWindow, 0x56A868B4, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
struct IVideoWindow : IUnknown {
    virtual HRESULT put_WindowStyle(LONG style) = 0;
    virtual HRESULT put_AutoShow(LONG show) = 0;
    // The owner travels as OAHWND, an integer form of a window handle, so callers have to cast.
    virtual HRESULT put_Owner(OAHWND owner) = 0;
    virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
};

PLATFORM_IID(IVMRWindowlessControl, 0x0EB1088C, 0x4DCD, 0x46F0, 0x87, 0x8F, 0x39, 0xDA, 0xE8, 0x6A,
             0x51, 0xB7);
struct IVMRWindowlessControl : IUnknown {
    // The renderer draws inside this window instead of opening one of its own.
    virtual HRESULT SetVideoClippingWindow(HWND window) = 0;
};

PLATFORM_IID(IConfigAviMux, 0x5ACD6AA0, 0xF482, 0x11CE, 0x8B, 0x67, 0x00, 0xAA, 0x00, 0xA3, 0xF1,
             0xA6);
struct IConfigAviMux : IUnknown {
    // The master stream sets the pace to which the multiplexer fits the others.
    virtual HRESULT SetMasterStream(LONG stream) = 0;
    virtual HRESULT GetMasterStream(LONG* stream) = 0;
    // A true value adds the older AVI index for players that can't read the newer one, at the cost
    // of space.
    virtual HRESULT SetOutputCompatibilityIndex(BOOL oldIndex) = 0;
    virtual HRESULT GetOutputCompatibilityIndex(BOOL* oldIndex) = 0;
};

// Values run from 0 to 3 in a fixed int, so they must keep their order.
enum InterleavingMode : int {
    INTERLEAVE_NONE,
    INTERLEAVE_CAPTURE,
    INTERLEAVE_FULL,
    INTERLEAVE_NONE_BUFFERED
};

PLATFORM_IID(IConfigInterleaving, 0xBEE3D220, 0x157B, 0x11D0, 0xBD, 0x23, 0x00, 0xA0, 0xC9, 0x11,
             0xCE, 0x86);
struct IConfigInterleaving : IUnknown {
    virtual HRESULT put_Mode(InterleavingMode mode) = 0;
    virtual HRESULT get_Mode(InterleavingMode* mode) = 0;
    // Both times count units of 100 ns: 10'000'000 is one second.
    virtual HRESULT put_Interleaving(const REFERENCE_TIME* period,
                                     const REFERENCE_TIME* preroll) = 0;
    virtual HRESULT get_Interleaving(REFERENCE_TIME* period, REFERENCE_TIME* preroll) = 0;
};
