/*
 * Puts the video tee between a source of made-up pictures and sinks that record what reaches them,
 * and compares the main output with the preview. Most tests connect the sinks, apply any settings,
 * run the source to its end, and then read the packets or calls that each sink has kept. The last
 * test instead runs, seeks and stops an endless source over and over while the preview holds its
 * frames.
 */
#include "core/video_format.h"
#include "tests/graph/filter_behind_source.h"

#include <zelto/classes.h>
#include <zelto/video_tee.h>

#include <gmock/gmock.h>

#include <random>

namespace zelto::test {
namespace {

using testing::ElementsAre;

struct TeeRig : FilterBehindSource {
    explicit TeeRig(Stream stream = Pictures(), SinkOptions previewOptions = {})
        : FilterBehindSource(std::move(stream), CLSID_ZDVideoTee), main(AddSink()),
          preview(AddSink(std::move(previewOptions)))
    {
    }

    void Set(BOOL enabled, DWORD interval)
    {
        const IZDVideoTee::Settings settings{sizeof settings, enabled, interval};
        Require(Query<IZDVideoTee>(filter)->SetSettings(&settings));
    }

    // The order of these two matters: they are initialized as declared, and the first sink added
    // is the one on the main output.
    const ComPtr<RecordingSink> main;
    const ComPtr<RecordingSink> preview;
};

BITMAPINFOHEADER& BitmapOf(const CMediaType& type)
{
    // The header lies in the type's own format block, so writing through the result changes the
    // type. The format must be FORMAT_VideoInfo.
    return FormatAs<VIDEOINFOHEADER>(type, FORMAT_VideoInfo)->bmiHeader;
}

TEST(VideoTee, ThePreviewGetsACopyOfEveryFrameAlsoOfATopDownPicture)
{
    for (const LONG height : {48, -48}) {
        const Stream stream = Pictures();
        BitmapOf(stream.types[0]).biHeight = height;
        TeeRig rig(stream);
        // A question about another type must leave no trace.
        const CMediaType other = Pictures({.width = 32}).types[0];
        rig.Pin(L"Preview")->QueryAccept(&other);
        ASSERT_OK(rig.RunToCompletion());
        ASSERT_EQ(rig.main->Packets().size(), 10u);
        EXPECT_EQ(rig.preview->Packets(), rig.main->Packets());
        // The main output passes on the source's own buffers, while the preview needs others to
        // copy into.
        EXPECT_EQ(rig.main->Pin().Allocator(), rig.source->Pin().Allocator());
        EXPECT_NE(rig.preview->Pin().Allocator(), rig.source->Pin().Allocator());
    }
}

TEST(VideoTee, SettingsThinOutThePreviewAndRestartIt)
{
    // A preview that is off, or whose interval lets no frame through, still gets the end of the
    // stream. One that is on restarts at the frame's own time, hence the segment at 70. The main
    // stream looks the same in all three rows.
    const struct {
        BOOL enabled;
        DWORD interval;
        std::vector<std::string> calls;
    } cases[] = {{FALSE, 0, {"end"}},
                 {TRUE, 3'600'000, {"end"}},
                 {TRUE, 0, {"begin flush", "end flush", "segment 70", "sample", "end"}}};
    for (const auto& c : cases) {
        Packet frame = Pictures({.count = 1}).AllPackets()[0];
        frame.start = 70;
        TeeRig rig(Packets(Pictures().types[0], {frame}));
        rig.Set(c.enabled, c.interval);
        ASSERT_OK(rig.RunToCompletion());
        // The source's own segment may come before or after the flush that overtakes it.
        std::vector<std::string> calls = rig.preview->Calls();
        std::erase(calls, "segment 0");
        EXPECT_EQ(calls, c.calls);
        EXPECT_THAT(rig.main->Calls(), ElementsAre("segment 0", "sample", "end"));
    }
}

TEST(VideoTee, APreviewThatFailsOrIsMissingDoesNotHarmTheMainStream)
{
    TeeRig failing(Pictures(), {.refuseAfter = 2});
    EXPECT_OK(failing.RunToCompletion());
    EXPECT_EQ(failing.main->Packets().size(), 10u);

    FilterBehindSource alone(Pictures(), CLSID_ZDVideoTee);
    const auto main = alone.AddSink();
    EXPECT_OK(alone.RunToCompletion());
    EXPECT_EQ(main->Packets().size(), 10u);
}

TEST(VideoTee, APreviewThatWantsAnotherTypeIsRefusedAndBreaksNoConnection)
{
    // The source offers two types. The preview sink takes only FORMAT_VideoInfo, which the second
    // one has, but the tee does not change its input to suit that sink.
    Stream stream = Pictures({.aspectX = 4, .aspectY = 3});
    stream.types.push_back(Pictures().types[0]);
    FilterBehindSource rig(stream, CLSID_ZDVideoTee);
    rig.AddSink();
    const auto preview = rig.Add<RecordingSink>(SinkOptions{
        .accepts = [](const CMediaType& type) { return type.formattype == FORMAT_VideoInfo; }});
    EXPECT_TRUE(FAILED(rig.Connect(rig.filter, preview)));
    EXPECT_TRUE(PeerOf(rig.Pin(L"In")) && PeerOf(rig.Pin(L"Out")));
}

// Like a renderer's, its buffers name the format of a surface. They are of a fixed size.
class SurfaceAllocator : public CMemAllocator {
public:
    SurfaceAllocator(CMediaType surface, LONG size) : m_surface(std::move(surface)), m_size(size) {}

    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                           DWORD flags) override
    {
        RETURN_IF_FAILED(CMemAllocator::GetBuffer(sample, start, stop, flags));
        return (*sample)->SetMediaType(&m_surface);
    }

private:
    HRESULT Alloc(const ALLOCATOR_PROPERTIES& properties, Samples& samples) override
    {
        return CMemAllocator::Alloc(Covering(properties, {.cbBuffer = m_size}), samples);
    }

    CMediaType m_surface;
    const LONG m_size;
};

TEST(VideoTee, TheCopyFollowsTheStrideOfTheBufferAndStaysWithinIt)
{
    const Stream stream = Pictures({.count = 1});
    const Bytes frame = stream.AllPackets()[0].data;
    const CMediaType surface = Pictures({.width = 80, .height = 50}).types[0];
    for (const bool fits : {true, false}) {
        FilterBehindSource rig(stream, CLSID_ZDVideoTee);
        rig.AddSink();
        const auto preview = rig.Add<RecordingSink>();
        // A surface of 80 by 50 takes 80 * 50 bytes of luma and half as many of chroma, 6000 in
        // all. With 5999 the copy would overrun, so the frame is left out and the run still
        // succeeds.
        const auto allocator = MakeObject<SurfaceAllocator>(surface, fits ? 6000 : 5999);
        ASSERT_OK(preview->Pin().NotifyAllocator(allocator, FALSE));
        rig.Chain({rig.filter, preview});
        ASSERT_OK(rig.RunToCompletion());
        ASSERT_EQ(preview->Packets().size(), fits ? 1u : 0u);
        if (!fits)
            continue;
        const Bytes copy = preview->Packets()[0].data;
        // The last luma row starts at 47 * 64 = 3008 in the frame and at 47 * 80 = 3760 in the
        // copy.
        EXPECT_TRUE(std::equal(&frame[47 * 64], &frame[48 * 64], &copy[47 * 80]));
        // Chroma follows all 50 rows of the surface, not the picture's 48, at half the stride: its
        // second row moves from 3104 to 4040.
        EXPECT_TRUE(std::equal(&frame[48 * 64 + 32], &frame[48 * 64 + 64], &copy[50 * 80 + 40]));
    }
}

TEST(VideoTee, StopSeekAndNewSettingsGetPastAPreviewThatHoldsItsFrames)
{
    TeeRig rig(Pictures({.count = kEndless, .width = 16, .height = 16}), {.holdAfter = 3});
    std::minstd_rand random;
    for (int round = 0; round < 40; ++round) {
        ASSERT_OK(rig.Run());
        // Pauses below a millisecond let the calls land at varying moments of the stream. A call
        // that waited for the held frames would hang the test rather than fail a check.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 1000));
        rig.Set(random() % 4 != 0, 0);
        LONGLONG start = 0;
        ASSERT_OK(rig.source->Pin().SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                                 AM_SEEKING_NoPositioning));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 1000));
        ASSERT_OK(rig.Stop());
    }
    EXPECT_FALSE(rig.WaitForEnd(std::chrono::milliseconds(0)));
}

} // namespace
} // namespace zelto::test
