// The settings of a video encoder filter, for hosts that do not take them from a profile. Each
// filter has a record of its own:
//
//     AVC           EAVC_Configuration (foreign/avc_kit.h)
//     MPEG-4        EMXV_Params (foreign/mpeg4_kit.h)
//     Motion JPEG   MJPG_Settings (mjpeg_settings.h)
//     NVIDIA        NVConfig (hardware_settings.h)
//     Intel         IntelConfig (hardware_settings.h); it cannot be read back
//
// Where a record starts with its size, both calls want that filled in, or give E_INVALIDARG.
#pragma once

#include <zelto/interface_id.h>

ZELTO_INTERFACE_ID(IZDConfigureEncoder, D5CD2537, 9E3E, 4A62, AE0A, 0A8D354A2455);
struct IZDConfigureEncoder : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetConfiguration(void* record) = 0;
    // Only while the filter is stopped. What depends on the input (size, aspect, frame rate) the
    // filter fills in itself. A record that cannot code the connected input is refused; one that
    // can has a connected output reconnected.
    virtual HRESULT STDMETHODCALLTYPE SetConfiguration(const void* record) = 0;
    // Names the file for two-pass statistics. Unless it exists and may be read and written, `*file`
    // is replaced by the name of a new temporary file. E_NOTIMPL where there is no second pass.
    virtual HRESULT STDMETHODCALLTYPE SetTemporaryTwoPassFile(BSTR* file) = 0;
};
