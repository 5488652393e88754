// The MP4 muxer (CLSID_ZDMP4Muxer) writes its inputs through the IStream of the pin that its output
// is connected to. The file is complete once the filter has stopped, and Stop fails if it is not.
// An input that delivered nothing has no track in it, so that every reader opens the rest.
#pragma once

#include <zelto/interface_id.h>

ZELTO_INTERFACE_ID(IMP4Muxer, 7B4ACC6E, 5C1B, 4AB9, B475, 09842C001266);
struct IMP4Muxer : IUnknown {
    struct Settings {
        DWORD size; // of this record
        // Not zero: what an input brings ahead of the others is held back for them, as far as the
        // muxer's bounded memory allows, which keeps the file well interleaved. No input waits.
        DWORD sync;
        DWORD reserved[2];
    };

    virtual HRESULT STDMETHODCALLTYPE GetSettings(Settings* settings) = 0;
    // VFW_E_NOT_STOPPED unless the filter is stopped.
    virtual HRESULT STDMETHODCALLTYPE PutSettings(const Settings* settings) = 0;
};
static_assert(sizeof(IMP4Muxer::Settings) == 16);
