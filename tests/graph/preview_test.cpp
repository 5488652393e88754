// The preview renderer, judged by what the screen shows.

#include "core/video_format.h"
#include "graph/preview/surface_allocator.h"
#include "graph/preview/video_renderer.h"
#include "tests/graph/builder_rig.h"
#include "tests/support/probe.h"

#include <zelto/preview.h>

namespace zelto::test {
namespace {

// Tests that run side by side share the screen, so they take turns at showing a window.
class TestWindow {
public:
    TestWindow(int width, int height) : m_size{width, height}
    {
        // The member initializers have already created the mutex, so the handle exists here.
        // Ownership belongs to this thread, so the same thread must destroy the object. A second
        // window on one thread would not wait, because a mutex can be taken again by its owner.
        WaitForSingleObject(m_turn, INFINITE);
        // A popup has no border or caption, so a point in the window is the same point offset by
        // kLeft and kTop on the screen. Topmost keeps other windows from covering the pixels that
        // are read back.
        m_window =
            CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE,
                            kLeft, kTop, width, height, nullptr, nullptr, nullptr, nullptr);
        UpdateWindow(m_window);
    }
    ~TestWindow()
    {
        // The window goes before the turn is given up, or the next test could still find it on the
        // screen.
        DestroyWindow(m_window);
        ReleaseMutex(m_turn);
        CloseHandle(m_turn);
    }
    operator HWND() const { return m_window; }

    // A letter for each point: red, blue, black (k) or anything else (?).
    std::string Colors(std::initializer_list<POINT> points) const
    {
        // The device context of the whole screen shows what was really displayed, whoever drew it.
        const HDC screen = GetDC(nullptr);
        std::string colors;
        for (const POINT& point : points) {
            const COLORREF color = GetPixel(screen, kLeft + point.x, kTop + point.y);
            // Conversion from YUV may miss pure red or blue slightly, hence the margin of 8. White
            // gives '?', and so does a failed GetPixel, whose CLR_INVALID reads as 255 in each
            // channel.
            const auto is = [&](int red, int blue) {
                return std::abs(GetRValue(color) - red) < 8 && GetGValue(color) < 8 &&
                       std::abs(GetBValue(color) - blue) < 8;
            };
            colors += is(255, 0) ? 'r' : is(0, 255) ? 'b' : is(0, 0) ? 'k' : '?';
        }
        ReleaseDC(nullptr, screen);
        return colors;
    }

    void Whiten() const
    {
        const HDC screen = GetDC(nullptr);
        PatBlt(screen, kLeft, kTop, m_size.cx, m_size.cy, WHITENESS);
        ReleaseDC(nullptr, screen);
    }

private:
    static constexpr int kLeft = 200, kTop = 300;
    const SIZE m_size;
    // The name makes the mutex common to test processes, not only to threads of one.
    const HANDLE m_turn = CreateMutexW(nullptr, FALSE, L"ZeltoPreviewTestScreen");
    HWND m_window;
};

// Red above, blue below.
Stream Flag(const PictureOptions& options)
{
    Stream stream = Pictures(options);
    // The capture copies the old generator before the assignment replaces it; calling
    // stream.packet inside would recurse without end.
    stream.packet = [packet = stream.packet](int index, const CMediaType& type) {
        Packet flag = packet(index, type);
        // YV12 takes 12 bits a pixel, so a twelfth of the data is an eighth of the luma plane. The
        // parts are 4 + 4 for luma, then 1 + 1 for each chroma plane, each split into upper and
        // lower half. At 64 x 48 that is 4608 / 12 = 384 bytes, and 4 x 384 fills 24 rows.
        const size_t eighth = flag.data.size() / 12;
        auto next = flag.data.begin();
        for (const auto& [eighths, value] :
             {std::pair{4, 81}, {4, 41}, {1, 240}, {1, 110}, {1, 90}, {1, 240}})
            next = std::fill_n(next, eighths * eighth, value);
        return flag;
    };
    return stream;
}

struct Preview {
    explicit Preview(HWND window)
    {
        Require(CreateObjectInstance(CLSID_ZDPreviewRenderer, filter));
        Require(Query(filter, control));
        Require(control->SetVideoClippingWindow(window));
    }

    // A blit may reach the screen late, and so may the window's own first painting.
    std::string RepaintedColors(const TestWindow& window, std::initializer_list<POINT> points,
                                std::string_view expected) const
    {
        // White matches none of the expected letters, so colours left from an earlier painting
        // cannot satisfy the wait.
        window.Whiten();
        std::string colors;
        // A timeout is not reported here: the caller compares the last colours read, and its
        // failure message then shows them.
        std::ignore = WaitUntil(
            [&] {
                Require(control->RepaintVideo(window, nullptr));
                return (colors = window.Colors(points)) == expected;
            },
            std::chrono::seconds(20));
        return colors;
    }

    int Count(HRESULT (STDMETHODCALLTYPE IQualProp::*get)(int*)) const
    {
        int count = 0;
        // The temporary interface pointer lives until the end of the full expression, so it still
        // holds its reference during the call.
        Require((Query<IQualProp>(filter).Get()->*get)(&count));
        return count;
    }

    ComPtr<IBaseFilter> filter;
    ComPtr<IVMRWindowlessControl> control;
};

TEST(Preview, TheBuildersGraphsDrawALetterboxedPicture)
{
    const TestWindow window(400, 200);
    // 4:3 comes to 267 x 200, from column 66.
    const auto points = {POINT{65, 50}, {66, 0}, {332, 90}, {333, 50}, {66, 110}, {332, 199}};
    for (const BOOL previewOnly : {TRUE, FALSE}) {
        SCOPED_TRACE(previewOnly);
        const Preview preview(window);
        BuilderRig rig(kStandardMpeg4);
        rig.Set("resizer.0:video.size.width=64 video.size.height=48 video.par.width=1 "
                "video.par.height=1");
        auto pins = rig.Source({Flag({.count = 10})});
        // The builder names the window again once the pin is connected.
        pins[0].previewFilter = preview.filter;
        pins[0].previewWindow = window;
        ASSERT_OK(rig.Render(pins, previewOnly));
        ASSERT_OK(rig.graph.Pause());
        // The picture's last column is 66 + 267 - 1 = 332, so 65 and 333 are the bars right beside
        // it. Red meets blue at row 100, between the points at 90 and 110.
        EXPECT_EQ(preview.RepaintedColors(window, points, "krrkbb"), "krrkbb");
        EXPECT_HR(preview.control->SetVideoClippingWindow(window), VFW_E_NOT_STOPPED);

        ASSERT_OK(rig.graph.RunToCompletion());
        // A late frame may be dropped instead of drawn, so only the sum is independent of the
        // machine's speed.
        const int frames = preview.Count(&IQualProp::get_FramesDrawn) +
                           preview.Count(&IQualProp::get_FramesDroppedInRenderer);
        EXPECT_GE(frames, 10);
        if (!previewOnly) {
            EXPECT_EQ(std::ssize(Probe(rig.file).PacketsOf(0)), frames);
        }
        // Once the run is over, a repaint must blacken the picture's area too, not just the bars.
        EXPECT_EQ(preview.RepaintedColors(window, points, "kkkkkk"), "kkkkkk");
    }
}

TEST(Preview, KeepsItsAspectAndItsConnectionWhenATypeIsRefused)
{
    const TestWindow window(400, 400);
    // Without a window the renderer refuses to connect, which is checked before one is set.
    const Preview preview(nullptr);
    GraphRig rig;
    const auto source = rig.Add<TestSource>(Flag({.aspectX = 16, .aspectY = 9}));
    rig.Add(preview.filter);
    EXPECT_HR(rig.Connect(source, preview.filter), VFW_E_WRONG_STATE);
    EXPECT_HR(preview.control->RepaintVideo(nullptr, nullptr), E_INVALIDARG);
    ASSERT_OK(preview.control->SetVideoClippingWindow(window));
    rig.Chain({source, preview.filter});
    ASSERT_OK(rig.Pause());

    // The pin is already connected and the graph paused. Each offer must fail because of its type
    // and leave the agreed format untouched, which the size and aspect read afterwards confirm.
    const ComPtr<IPin> input = PinsOf(preview.filter, PINDIR_INPUT).at(0);
    for (const Stream& other :
         {Pictures({.width = 32, .subtypes = {MEDIASUBTYPE_YUY2}}), Pictures({.width = 0})})
        EXPECT_HR(input->ReceiveConnection(&source->Pin(), &other.types[0]),
                  VFW_E_TYPE_NOT_ACCEPTED);
    LONG width, aspectX;
    ASSERT_OK(preview.control->GetNativeVideoSize(&width, nullptr, &aspectX, nullptr));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(aspectX, 16);
    // 400 x 225, from row 87.
    EXPECT_EQ(preview.RepaintedColors(window, {{9, 86}, {0, 87}, {399, 311}, {9, 312}}, "krbk"),
              "krbk");
    EXPECT_OK(rig.Stop());
}

TEST(Preview, AFrameWaitsForTheClockUntilASeekOrAStop)
{
    const TestWindow window(64, 48);
    const Preview preview(window);
    GraphRig rig;
    // The first picture is due at once and the second an hour later, so a count that stays at 1
    // shows the renderer waiting.
    const auto source = rig.Add<TestSource>(Flag({.frameTime = 3600 * kUnitsPerSecond}));
    rig.Add(preview.filter);
    rig.Chain({source, preview.filter});
    // Without a clock nothing would hold the second picture back.
    ASSERT_OK(rig.Graph()->SetDefaultSyncSource());
    ASSERT_OK(rig.Run());
    const auto drawn = [&] { return preview.Count(&IQualProp::get_FramesDrawn); };
    ASSERT_TRUE(WaitUntil([&] { return drawn() == 1; }));
    EXPECT_FALSE(rig.WaitForEnd(std::chrono::milliseconds(200)));
    EXPECT_EQ(drawn(), 1);

    LONGLONG start = 0;
    // The seek goes to the source's pin while the graph keeps running. Either counter may record
    // the next picture, so their sum is awaited.
    ASSERT_OK(source->Pin().SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0));
    ASSERT_TRUE(WaitUntil(
        [&] { return drawn() + preview.Count(&IQualProp::get_FramesDroppedInRenderer) == 2; }));
    // Another picture may be waiting for its hour by now, and Stop has to release it.
    EXPECT_OK(rig.Stop());
}

// An RGB surface locks as a YV12 one does, and every display has it.
TEST(Preview, SurfaceSamplesAreLockedWhileOutAndTheFirstNamesThePitch)
{
    const TestWindow window(64, 48);
    int made = 0;
    const auto allocator = MakeObject<SurfaceAllocator>();
    DisplayDevice device(window);
    allocator->Prepare(Pictures().types[0], [&](SIZE size, Surface& surface) {
        ++made;
        return device.RgbSurface(size, surface);
    });
    // One byte is asked for, yet the buffer checked below holds at least 64 x 48 x 4 = 12288: the
    // surface decides the size.
    ASSERT_OK(RequireBuffers(allocator, {.cBuffers = 1, .cbBuffer = 1}));

    IVMRSurface* surface = nullptr; // the allocator keeps it
    // The second pass commits again without a decommit, so its sample must carry no type; the
    // third decommits first and gets one again.
    for (const bool firstAfterCommit : {true, false, true}) {
        if (firstAfterCommit)
            Require(allocator->Decommit());
        ASSERT_OK(allocator->Commit());
        ComPtr<IMediaSample> sample;
        ASSERT_OK(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0));
        surface = Query<IVMRSurface>(sample);
        EXPECT_OK(surface->IsSurfaceLocked());
        EXPECT_GE(SampleBuffer(sample).size(), 64u * 48 * 4);
        const auto type = SampleType(sample);
        ASSERT_EQ(type.has_value(), firstAfterCommit);
        if (type) {
            LONG pitch;
            ASSERT_OK(Query<IDDSample>(sample)->GetPitch(&pitch));
            const CVideoInfoHeader2 format(&*type);
            // The width field carries the pitch, so the visible width of 64 has to come from
            // rcTarget. The negative height means rows run from the top down.
            EXPECT_EQ(format.bmiHeader.biWidth, pitch);
            EXPECT_EQ(format.bmiHeader.biHeight, -48);
            EXPECT_EQ(format.rcTarget.right, 64);
        }
    }
    // The last sample was released at the end of its pass, which must have unlocked the surface.
    EXPECT_HR(surface->IsSurfaceLocked(), S_FALSE);
    // Decommitting and committing reuse the one surface instead of making another.
    EXPECT_EQ(made, 1);
}

} // namespace
} // namespace zelto::test
