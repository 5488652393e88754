// The progress of a video encoder filter; any thread may ask for it.
#pragma once

#include <zelto/interface_id.h>

ZELTO_INTERFACE_ID(IZDEncoderStatistics, 687519B0, C06E, 465B, A5B4, 6992D0B50F00);
struct IZDEncoderStatistics : IUnknown {
    // Both figures count from the start of streaming.
    struct Statistics {
        double framesPerSecond;
        DWORD frames;
        DWORD reserved; // always 0
    };

    virtual HRESULT STDMETHODCALLTYPE GetStatistics(Statistics* statistics) = 0;
};
static_assert(sizeof(IZDEncoderStatistics::Statistics) == 16);
