// The graph builder (CLSID_ZDGraphBuilder) adds what a profile names to a host's filter graph: the
// processing filters, the encoders, the muxer and the file writer. It never runs the graph. It has
// no lock, so calls on one builder must not overlap.
#pragma once

#include <zelto/interface_id.h>

#include <dshow.h>

struct IZDProfile;

// One stream to render. The references stay the caller's.
struct ZDRenderPin {
    IPin* pin; // an output pin that is not connected
    // For video; each may be null. A window without a filter gets the video mixing renderer.
    IBaseFilter* previewFilter;
    HWND previewWindow;
};
static_assert(sizeof(void*) != 4 || sizeof(ZDRenderPin) == 12);

// The last two methods need a profile, a graph and a file name of at least four characters, and
// give VFW_E_CANNOT_RENDER without them.
ZELTO_INTERFACE_ID(IZDGraphBuilder, F1B67F96, 6DC2, 4E4D, A753, BDDFCDB3AD44);
struct IZDGraphBuilder : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetProfile(IZDProfile* profile) = 0;
    // This and GetFilterGraph give E_NOINTERFACE when none is set.
    virtual HRESULT STDMETHODCALLTYPE GetProfile(IZDProfile** profile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFilterGraph(IGraphBuilder* graph) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFilterGraph(IGraphBuilder** graph) = 0;
    // The name is also offered to the first file sink that is in the graph already.
    virtual HRESULT STDMETHODCALLTYPE SetFileName(LPCOLESTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFileName(BSTR* name) = 0;
    // Takes each pin for what its first media type says: video, audio, AC-3 or DTS to pass through,
    // or subpictures; others are ignored. With `previewOnly`, video and audio end in renderers;
    // without, the graph loses its clock. After a failure the builder does a Reset.
    virtual HRESULT STDMETHODCALLTYPE render_graph_ex(const ZDRenderPin* entries, int count,
                                                      BOOL previewOnly) = 0;
    // Removes what all renders have added, except for plug-ins, the null sinks of a first pass and
    // the preview filters of encoded streams.
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
};
