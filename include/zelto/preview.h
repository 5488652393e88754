// The preview renderer (CLSID_ZDPreviewRenderer, Windows only) draws YV12 video, letterboxed, into
// a window of the host's. Name the window with IVMRWindowlessControl::SetVideoClippingWindow before
// the pin connects; call RepaintVideo when it needs painting and SetVideoPosition when it is sized.
#pragma once

#include <zelto/interface_id.h>

struct IDirectDrawSurface7;

ZELTO_INTERFACE_ID(IZDPreview, 3180C0F4, 7521, 4694, 901B, E27FF9D5FFBB);
struct IZDPreview : IUnknown {
    // Only checks the handle. It does not choose the window to draw in.
    virtual HRESULT STDMETHODCALLTYPE SetWindow(HWND window) = 0;
};

// The renderer's samples have this where they are surfaces in video memory.
ZELTO_INTERFACE_ID(IDDSample, 89FAE012, 1365, 4507, 8F38, 2655D744FA8E);
struct IDDSample : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetSurface(IDirectDrawSurface7* surface) = 0;
    // DDERR_NOTLOCKED unless the surface is locked.
    virtual HRESULT STDMETHODCALLTYPE GetPitch(LONG* pitch) = 0;
};
