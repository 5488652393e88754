// The DMO wrapper (CLSID_ZDDMOWrapper) runs a DirectX Media Object, such as a plug-in, as a filter.
#pragma once

#include <zelto/interface_id.h>

// The last three need a stopped filter (VFW_E_WRONG_STATE) whose pins are free
// (VFW_E_ALREADY_CONNECTED).
ZELTO_INTERFACE_ID(IZDDmoWrapper, AF45931F, 8C5C, 423A, B239, DD166F457114);
struct IZDDmoWrapper : IUnknown {
    // Call it before the pins connect.
    virtual HRESULT STDMETHODCALLTYPE SetDMO(IUnknown* dmo) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDMOFromFactory(IClassFactory* factory) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDMO(REFCLSID clsid) = 0;
    // S_FALSE when there is none.
    virtual HRESULT STDMETHODCALLTYPE ReleaseDMO() = 0;
};

// Two values that the wrapper keeps for its host and does not act on. Once it has a parameter set,
// it also writes them there, as "dmo.enabled" and "dmo.index".
ZELTO_INTERFACE_ID(IZDDmoStatus, 67F7B717, 4DEC, 4406, 9052, 83F0D7703CE5);
struct IZDDmoStatus : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetEnabled(LONG* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEnabled(LONG enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIndex(LONG* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIndex(LONG index) = 0;
};
