// Creating objects without COM registration, and asking them for their version.
#pragma once

#include <zelto/classes.h>

// The type of the DLL's export "CreateObject". Creates any class of classes.h; another CLSID gives
// REGDB_E_CLASSNOTREG. Start with *object null, and release what arrives even with a failure.
using ZDCreateObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID clsid, IUnknown** object);

// Offered by the root object, CLSID_ZeltoDigital. Any thread may call it.
ZELTO_INTERFACE_ID(IZDFactory, 0D85161F, AC6E, 403A, 80BC, FB0C40FA23CC);
struct IZDFactory : IUnknown {
    // The same as the exported function.
    virtual HRESULT STDMETHODCALLTYPE CreateObject(REFCLSID clsid, IUnknown** object) = 0;
};

struct ZDVersion {
    DWORD major;
    DWORD minor;
    DWORD release;
    DWORD build;
};
static_assert(sizeof(ZDVersion) == 16);

ZELTO_INTERFACE_ID(IVersion, 40D7EE1E, 25E6, 4A2D, A282, 1B032655DC66);
struct IVersion : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetVersion(ZDVersion* version) = 0;
};
