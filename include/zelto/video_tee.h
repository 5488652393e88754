// The video tee (CLSID_ZDVideoTee) stands before a video encoder and sends copies of the frames to
// its pin "Preview". Any thread may call it.
#pragma once

#include <zelto/interface_id.h>

ZELTO_INTERFACE_ID(IZDVideoTee, DD5ECA39, 1711, 4A7E, A954, A98DC7FE6EAA);
struct IZDVideoTee : IUnknown {
    struct Settings {
        DWORD size; // of this record
        BOOL enabled;
        DWORD interval; // the least time between two copies, in milliseconds
    };

    virtual HRESULT STDMETHODCALLTYPE GetSettings(Settings* settings) = 0;
    // The next copy is preceded by a flush and a new segment.
    virtual HRESULT STDMETHODCALLTYPE SetSettings(const Settings* settings) = 0;
};
static_assert(sizeof(IZDVideoTee::Settings) == 12);
