/*
 * Checks which window calls a renderer gets from the graph builder, with the test renderers
 * writing each call into one shared string that is cleared before each case.
 */
#include "tests/graph/builder_rig.h"

namespace zelto::test {
namespace {

std::string calls;

HRESULT Note(const std::string& call)
{
    // The blank follows the last call too, so the expected texts end in one.
    calls += call + ' ';
    return S_OK;
}

class WindowlessRenderer : public Implements<RecordingSink, IVMRWindowlessControl> {
public:
    explicit WindowlessRenderer(IUnknown* outer = nullptr) : Implements(SinkOptions{}, outer) {}

    STDMETHODIMP SetVideoClippingWindow(HWND window) override
    {
        return Note(Format("clip(%d)", reinterpret_cast<OAHWND>(window)));
    }
};

class WindowedRenderer : public Implements<WindowlessRenderer, IVideoWindow> {
public:
    explicit WindowedRenderer(IUnknown* outer) : Implements(outer) {}

    STDMETHODIMP put_Owner(OAHWND owner) override { return Note(Format("owner(%d)", owner)); }
    STDMETHODIMP SetWindowPosition(LONG, LONG, LONG, LONG) override { return Note("position"); }
    STDMETHODIMP put_WindowStyle(LONG style) override { return Note(Format("style(%X)", style)); }
    STDMETHODIMP put_AutoShow(LONG show) override { return Note(Format("show(%d)", show)); }
};

TEST(GraphBuilder, TheWindowGoesToTheGivenRendererOrToANewOne)
{
    const RegisteredClass mixer(CLSID_VideoMixingRenderer, Create<WindowedRenderer>);
    for (const BOOL previewOnly : {TRUE, FALSE}) {
        // Without a given renderer the builder makes the registered WindowedRenderer, which offers
        // both interfaces but is driven through IVideoWindow alone: 44000000 is WS_CHILD with
        // WS_CLIPSIBLINGS, and -1 is OATRUE. A given windowless one gets just its clipping window,
        // and one with neither interface gets no call.
        const struct {
            ComPtr<IBaseFilter> renderer;
            const char* calls;
        } cases[] = {{nullptr, "owner(7) position style(44000000) show(-1) "},
                     {MakeObject<WindowlessRenderer>(), "clip(7) "},
                     {MakeObject<RecordingSink>(), ""}};
        for (const auto& c : cases) {
            BuilderRig rig(kStandardMpeg4);
            // The tee's class stands where the encoder's would, so these graphs are built without
            // a real encoder.
            rig.Set(Format("rate_control=3 filtergraph:video.encoder.clsid.mpeg4.0=%s",
                           CLSID_ZDVideoTee));
            calls.clear();
            const ZDRenderPin entry{rig.Source({Pictures()})[0].pin, c.renderer,
                                    reinterpret_cast<HWND>(7)};
            ASSERT_OK(rig.Render({entry}, previewOnly));
            EXPECT_EQ(calls, c.calls);
        }
    }
}

} // namespace
} // namespace zelto::test
