// The media type adjustment (CLSID_ZDMediaTypeAdj) is the first filter of a video chain. It leaves
// the pixels alone and rewrites the type: crop, picture aspect and interlace flags. Any thread may
// call it; a change reconnects the pins only while the filter is stopped.
#pragma once

#include <zelto/interface_id.h>

// A disabled filter takes any type and passes it on as it is.
ZELTO_INTERFACE_ID(IZDEnable, AD4C5958, 2294, 40D1, 9132, 78F1A53AEC39);
struct IZDEnable : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Enable() = 0;
    virtual HRESULT STDMETHODCALLTYPE Disable() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEnabled(BOOL* enabled) = 0;
};

ZELTO_INTERFACE_ID(IZDCrop, DA683E3E, C644, 46A3, AAEB, 23A60B5BADC5);
struct IZDCrop : IZDEnable {
    // Types pass unchanged until the first call. A rectangle that is null, empty or not within the
    // bitmap crops nothing. The two numbers are not used.
    virtual HRESULT STDMETHODCALLTYPE SetCrop(const RECT* crop, LONG, LONG) = 0;
};

// Replaces the type's AMINTERLACE_ flags, from the next Enable, SetCrop or connection on.
ZELTO_INTERFACE_ID(IZDOverwriteInterlace, 9F4EC3F5, F7C8, 46C8, B0EB, 560FC2B8B423);
struct IZDOverwriteInterlace : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetOverwrite(BOOL on, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOverwrite(BOOL* on, DWORD* flags) = 0;
};
