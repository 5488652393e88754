// The system object (CLSID_ZDSystem) tells which encoders can run on this machine. Calls on one
// such object must not overlap.
#pragma once

#include <zelto/classes.h>

// The handlers that a system object starts with. It creates them through COM, so a host that does
// without registration gives these classes to CoRegisterClassObject.
inline const CLSID kSystemHandlers[] = {CLSID_ZDSystem, CLSID_ZDNVAVCEncoder,
                                        CLSID_ZDATIAVCEncProxy, CLSID_ZDIntelAVCEncoder,
                                        CLSID_ZDAvcEncMftWrapperSysHandler};

// An encoder family ("Zelto Digital", "NVIDIA CUDA", "ATI Stream", "INTEL MSDK", "Microsoft MFT")
// with "1" when it can be used, else with the reason. Whoever receives one frees both strings.
struct ZDSystemProperty {
    BSTR key;
    BSTR value;
};
static_assert(sizeof(void*) != 4 || sizeof(ZDSystemProperty) == 8);

ZELTO_INTERFACE_ID(IZDEnumSystemProperties, 03870BCF, 254B, 4E2C, 9699, 4BF78DC5B2AB);
struct IZDEnumSystemProperties : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Clone(IZDEnumSystemProperties** enumerator) = 0;
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, ZDSystemProperty* records,
                                           ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
};

ZELTO_INTERFACE_ID(IZDSystem, 8AEE3713, E69C, 4109, A9B5, C71383BD73F2);
struct IZDSystem : IUnknown {
    // Asks every handler anew.
    virtual HRESULT STDMETHODCALLTYPE
    EnumSystemProperties(IZDEnumSystemProperties** enumerator) = 0;
    // S_OK or S_FALSE. The handlers are asked once in the object's life.
    virtual HRESULT STDMETHODCALLTYPE HasSystemProperty(const ZDSystemProperty* property) = 0;
};

ZELTO_INTERFACE_ID(IZDSystem2, D8012C4A, 7F1A, 47BF, BE52, 91D1AA087F74);
struct IZDSystem2 : IUnknown {
    // S_FALSE, with *value untouched, for a key that no handler reports.
    virtual HRESULT STDMETHODCALLTYPE GetSystemPropertyValue(BSTR key, BSTR* value) = 0;
};

// Reports on one encoder family. The system object is the handler of the software encoders.
ZELTO_INTERFACE_ID(IZDSystemHandler, 4D536C56, D08C, 4B6D, A174, 278C05832DF0);
struct IZDSystemHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateZDSystemProperty(ZDSystemProperty* property) = 0;
};

ZELTO_INTERFACE_ID(IZDSystemHandlerManager, 9A765DCD, 499A, 4AF6, 8313, ABB8C41207C3);
struct IZDSystemHandlerManager : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AddSystemHandler(REFCLSID clsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveSystemHandler(REFCLSID clsid) = 0;
};
