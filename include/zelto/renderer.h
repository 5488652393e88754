// The encoding sink (CLSID_ZDRenderer): a renderer in which a host ends its own graph. It offers a
// pin for every stream and takes its file's name through IFileSinkFilter. Each Pause out of Stopped
// builds a private graph from the settings of that moment; Stop finishes the file, and fails if it
// cannot. A Stop while some input has not ended ends the streams for the host first and lets the
// encoders write what they hold, for 10 s at most: the file then has every sample the sink took,
// unless that time ran out. Stop returns within those 10 s and the private graph's own stop.
// Completion and errors reach the host's graph only while the thread that created the sink
// dispatches window messages. Any thread may call these interfaces.
#pragma once

#include <zelto/interface_id.h>

#include <dshow.h>

struct IZDProfile;

// Whether the muxer holds back a stream that is ahead, to interleave the file. One thread may feed
// all streams either way.
enum ZDSyncMode : int {
    ZDSyncAutomatic = 0, // on, unless the host's graph carries Windows Media, MPEG-1, MPEG-2 or DV
    ZDSyncOn = 1,
    ZDSyncOff = 2,
};

ZELTO_INTERFACE_ID(IZDRenderer, 322451A7, 9AF5, 42BB, 9121, 2D9F58093FAA);
struct IZDRenderer : IUnknown {
    // On at first: nothing is encoded until it is switched off. While encoding, flushes are
    // ignored.
    virtual HRESULT STDMETHODCALLTYPE SetPreviewOnly(BOOL previewOnly) = 0;
    virtual BOOL STDMETHODCALLTYPE IsEncodingEnabled() = 0;
    // A ZDSyncMode.
    virtual HRESULT STDMETHODCALLTYPE SetSyncMode(int mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSyncMode(int* mode) = 0;
    // Where the video of a pin is shown. The pins count in the order of EnumPins, free ones too.
    virtual HRESULT STDMETHODCALLTYPE SetPreview(IBaseFilter* filter, int pinIndex,
                                                 HWND window) = 0;
    // VFW_E_NOT_FOUND for a pin without a preview filter.
    virtual HRESULT STDMETHODCALLTYPE GetPreview(IBaseFilter** filter, int pinIndex,
                                                 HWND* window) = 0;
    // The last three give VFW_E_WRONG_STATE while the sink is stopped. These two reach the stream's
    // IZDVideoTee; the getter gives S_FALSE when the preview is off, and its interval may be null.
    virtual HRESULT STDMETHODCALLTYPE SetVideoPreviewSettings(BOOL enabled, int videoStream,
                                                              DWORD intervalMs) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVideoPreviewSettings(int videoStream,
                                                              DWORD* intervalMs) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInternalGraph(IGraphBuilder** graph) = 0;
};

// The profile decides what the pins accept, so set it before they connect. It is shared, and Pause
// writes into it: the sync mode, the tracks' languages, and what its calculator derives.
ZELTO_INTERFACE_ID(IZDProfileExchange, EF64E227, D74E, 48F1, A2A0, 6503FCF65E77);
struct IZDProfileExchange : IUnknown {
    // A sink without a profile creates the built-in "Standard".
    virtual HRESULT STDMETHODCALLTYPE GetProfile(IZDProfile** profile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProfile(IZDProfile* profile) = 0;
};

// Offered by the sink's pins.
ZELTO_INTERFACE_ID(IZDRendererPin, 061B7161, 37BA, 44A7, 8EF2, 2ACECC5AE711);
struct IZDRendererPin : IUnknown {
    struct Statistics {
        LONGLONG elapsed; // in milliseconds
        ULONGLONG samples;
        // Samples per second, over the last 128 intervals. The first eleven samples counted fill
        // the graph's queues, faster than the stream goes, so the rate is 0 until the twelfth.
        double rate;
        BYTE reserved[128];
    };

    // The first call of a run starts the count, and gives zeros.
    virtual HRESULT STDMETHODCALLTYPE GetStatistics(Statistics* statistics) = 0;
};
static_assert(sizeof(IZDRendererPin::Statistics) == 152);

// Offered by the sink's pins: what the file says about the stream's track, such as "eng".
ZELTO_INTERFACE_ID(IZDLanguage, 4411A710, F481, 42C8, AF7F, 7CA9C4F97DEE);
struct IZDLanguage : IUnknown {
    // Each argument of these two may be null.
    virtual HRESULT STDMETHODCALLTYPE SetLanguage(BSTR language, BSTR description) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLanguage(BSTR* language, BSTR* description) = 0;
};
