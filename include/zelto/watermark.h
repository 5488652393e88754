// The watermark filter (CLSID_ZDWatermark) reduces a picture to black and white, and makes the
// video a little darker under the one and lighter under the other. Any thread may call it.
#pragma once

#include <zelto/interface_id.h>

ZELTO_INTERFACE_ID(IZDWatermark, 54C90D90, 1F36, 486E, AC4A, A28A38B07622);
struct IZDWatermark : IUnknown {
    enum Source : DWORD { kFile, kResource, kStream };

// The record is also what the filter saves, so it has one size everywhere.
#pragma pack(push, 4)
    struct Resource {
        DWORD id;       // of a bitmap; 0 without a module is the filter's own picture
        HMODULE module; // not saved
    };

    struct Settings {
        DWORD size; // of this record
        Source source;
        union {
            char fileName[MAX_PATH]; // of a BMP file
            Resource resource;
            // A BMP, PNG, JPEG or GIF image. The filter holds one reference, and GetSettings adds
            // none. Not saved.
            IStream* stream;
        };
        RECT rectangle; // a right or bottom of 0 keeps the picture's own width or height
        BOOL enabled;
    };
#pragma pack(pop)

    virtual HRESULT STDMETHODCALLTYPE GetSettings(Settings* settings) = 0;
    // Only while stopped. After E_FAIL the old settings stay, but no picture does.
    virtual HRESULT STDMETHODCALLTYPE PutSettings(const Settings* settings) = 0;
};
static_assert(sizeof(IZDWatermark::Settings) == 288);
