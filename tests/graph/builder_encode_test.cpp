// Whole encodes through the builder, judged by ffprobe and ffmpeg.

#include "tests/graph/builder_rig.h"
#include "tests/support/probe.h"

#include <zelto/profile_views.h>

#include <dvdmedia.h>

namespace zelto::test {
namespace {

// The 50 pictures of Clip() at 25 per second.
constexpr double kSeconds = 2;

std::vector<Stream> Clip()
{
    return {Pictures({.count = 50, .width = 160, .height = 120}), Tone({.count = 50})};
}

// Compares the file with the profile's own size and rate, read back here, so it also fits after a
// test has overridden them. The ASSERT macros leave this helper alone and not the calling test,
// which goes on.
void ExpectWholeClip(const BuilderRig& rig, const char* videoCodec)
{
    const auto video = Query<IZDProfileVideo>(rig.profile);
    ULONG width, height, increment, resolution;
    ASSERT_OK(video->GetSize(&width, &height, 0));
    ASSERT_OK(video->GetFramerate(&increment, &resolution, 0));

    const ProbeReport report = Probe(rig.file);
    // Accepts extra streams, but relies on pictures coming first and sound second.
    ASSERT_GE(report.streams.size(), 2u);
    const ProbeSection &pictures = report.streams[0], &sound = report.streams[1];
    EXPECT_EQ(pictures["codec_name"], videoCodec);
    EXPECT_EQ(pictures.Int("width"), width);
    EXPECT_EQ(pictures.Int("height"), height);
    // The rate is resolution / increment, so at 25/1 this expects 2 * 25 / 1 = 50 packets, give or
    // take one.
    EXPECT_NEAR(report.PacketsOf(0).size(), kSeconds * resolution / increment, 1);
    EXPECT_NEAR(pictures.Real("duration"), kSeconds, 0.05);
    EXPECT_EQ(sound["codec_name"], "aac");
    EXPECT_NEAR(sound.Real("duration"), kSeconds, 0.1);
    EXPECT_EQ(DecodeErrors(rig.file), "");
}

const struct {
    GUID id;
    const char* codec;
} kProfiles[] = {{kStandardMpeg4, "mpeg4"}, {kStandardAvc, "h264"}};

TEST(BuilderEncode, AClipComesOutWholeWithTheProfilesCodecsSizeAndRate)
{
    for (const auto& profile : kProfiles) {
        BuilderRig rig(profile.id);
        ASSERT_OK(rig.Render(rig.Source(Clip())));
        ASSERT_OK(rig.graph.RunToCompletion());
        ExpectWholeClip(rig, profile.codec);
    }
}

TEST(BuilderEncode, TwoPassesRunInOneGraph)
{
    for (const auto& profile : kProfiles) {
        BuilderRig rig(profile.id);
        rig.Set("resizer.0:video.size.width=320 video.size.height=240");
        // Made once and rendered in both passes. That works because Reset frees the pins; a second
        // Render on connected pins would be refused.
        const auto pins = rig.Source(Clip());
        // 3 selects the first pass, which analyses and writes no movie, and 4 the second, which
        // uses that analysis. The files between them may therefore go only after the loop.
        for (const int pass : {3, 4}) {
            ASSERT_OK(rig.profile->SetRateCtrl(pass));
            ASSERT_OK(rig.Render(pins));
            ASSERT_OK(rig.graph.RunToCompletion());
            ASSERT_OK(rig.builder->Reset());
        }
        EXPECT_OK(rig.profile->RemoveTwoPassFiles());
        ExpectWholeClip(rig, profile.codec);
    }
}

TEST(BuilderEncode, RgbCroppedShrunkDeinterlacedAndHalvedInRateIsCloseToFfmpegs)
{
    const Stream source =
        Pictures({.count = 24,
                  .width = 352,
                  .height = 256,
                  .frameTime = kUnitsPerSecond / 50,
                  .subtypes = {MEDIASUBTYPE_RGB24},
                  .aspectX = 11,
                  .aspectY = 8,
                  .interlaceFlags = AMINTERLACE_IsInterlaced | AMINTERLACE_Field1First});
    // The even rows of one picture and the odd rows of the next: a comb wherever there is motion.
    std::vector<Packet> frames = source.AllPackets();
    // 1056 bytes, a multiple of 4, so the bitmap rows have no padding and can be addressed by
    // plain multiplication.
    constexpr size_t kRow = 352 * 3;
    Bytes raw;
    for (size_t i = 0; i < frames.size(); ++i) {
        // The generator is asked for pictures past the clip's 24 as well: the last frame, 23,
        // mixes in picture 26.
        const Bytes later = source.packet(static_cast<int>(i) + 3, source.types[0]).data;
        // The bitmap is stored bottom-up, which is why the reference below starts with vflip.
        // Memory row 0 is picture row 255, so the even rows replaced here are the odd rows on
        // screen. The even screen rows keep the earlier picture, which agrees with Field1First and
        // with parity=tff in the reference.
        for (size_t row = 0; row < 256; row += 2)
            std::copy_n(&later[row * kRow], kRow, &frames[i].data[row * kRow]);
        raw.insert(raw.end(), frames[i].data.begin(), frames[i].data.end());
    }

    BuilderRig rig(kStandardAvc);
    // The settings mirror the reference filters: 344 - 24 = 320 and 244 - 4 = 240 match
    // crop=320:240:24:4, the size matches scale=192:144, and 25/1 out of 50 pictures per second
    // matches framestep=2. A change on one side needs the same change on the other.
    rig.Set("mediatype.0:video.crop.rect.left=24 video.crop.rect.top=4 video.crop.rect.right=344 "
            "video.crop.rect.bottom=244 resizer.0:video.size.width=192 video.size.height=144 "
            "video.par.width=1 video.par.height=1 deinterlacer.0:video.deinterlace=1 "
            "frame_rate.0:video.time.increment=1 video.time.resolution=25");
    // Receives the pictures ahead of the encoder, so a loss in the filters can be told from a loss
    // in encoding.
    const auto preview = MakeObject<RecordingSink>();
    const ZDRenderPin entry{rig.Source({Packets(source.types[0], frames)})[0].pin, preview};
    ASSERT_OK(rig.Render({entry}));
    ASSERT_OK(rig.graph.RunToCompletion());

    WriteBytes(rig.folder / "raw", raw);
    const auto reference = [&](const std::string& last) {
        return Ffmpeg({"-f", "rawvideo", "-pix_fmt", "bgr24", "-s", "352x256", "-r", 50, "-i",
                       rig.folder / "raw", "-vf",
                       "vflip,crop=320:240:24:4,scale=interl=1,format=yuv420p,"
                       "scale=192:144:interl=1:flags=bicubic,yadif=parity=tff,framestep=2" +
                           last,
                       "-f", "rawvideo"});
    };
    Bytes beforeEncoder;
    for (const Packet& frame : preview->Packets())
        beforeEncoder.insert(beforeEncoder.end(), frame.data.begin(), frame.data.end());
    // Swapping the two chroma planes gives the reference the V before U order of the preview
    // pictures; the decoded file needs no swap. The limit for the file is lower, as encoding costs
    // quality.
    EXPECT_GT(Psnr(beforeEncoder, reference(",shuffleplanes=0:2:1:0")), 50);
    EXPECT_GT(Psnr(Ffmpeg({"-i", rig.file, "-f", "rawvideo"}), reference("")), 40);
}

// A host of the builder reads the progress from the muxer, as the graph has no clock to tell it,
// and ends a recording without loss by ending its streams, waiting for the end, then stopping.
TEST(BuilderEncode, TheMuxerTellsTheProgressAndAnEndBeforeStopKeepsEveryPicture)
{
    constexpr int kPictures = 100, kStep = 10;
    BuilderRig rig(kStandardMpeg4);
    // The number of pictures that the source may deliver so far; at 10, indexes 0 to 9 pass and 10
    // waits.
    std::atomic<int> gate = 0;
    Stream pictures = Pictures({.count = kPictures});
    // The capture copies the old generator before the assignment replaces it. Calling
    // pictures.packet inside would call this function again.
    pictures.packet = [&gate, packet = pictures.packet](int index, const CMediaType& type) {
        EXPECT_TRUE(WaitUntil([&] { return index < gate.load(); }));
        return packet(index, type);
    };
    ASSERT_OK(rig.Render(rig.Source({pictures})));
    ComPtr<IBaseFilter> muxer;
    ASSERT_OK(rig.graph.Graph()->FindFilterByName(L"mpeg4mux", muxer.Put()));
    const auto seeking = Query<IMediaSeeking>(muxer);
    ASSERT_OK(rig.graph.Run());
    LONGLONG before = 0;
    // Lets ten more pictures through, then waits until the muxer's position has grown beyond the
    // last one seen. The last round opens the gate for all 100.
    for (gate = kStep; gate <= kPictures; gate += kStep) {
        LONGLONG position = 0;
        ASSERT_TRUE(WaitUntil([&] {
            return SUCCEEDED(seeking->GetCurrentPosition(&position)) && position > before;
        })) << "no progress after "
            << gate << " pictures";
        before = position;
    }
    // The wait has to come before Stop, since stopping first could cut off pictures still on their
    // way to the file.
    const auto end = rig.graph.WaitForEnd();
    ASSERT_TRUE(end && end->code == EC_COMPLETE);
    // Hides the file-wide constant of the same name: this clip lasts 100 / 25 = 4 seconds, and the
    // tolerance is one picture, 0.04.
    constexpr double kSeconds = kPictures / 25.0, kPicture = 1 / 25.0;
    LONGLONG position = 0;
    ASSERT_OK(seeking->GetCurrentPosition(&position));
    EXPECT_NEAR(double(position) / kUnitsPerSecond, kSeconds, kPicture);
    ASSERT_OK(rig.graph.Stop());
    EXPECT_NEAR(Probe(rig.file).streams.at(0).Real("duration"), kSeconds, kPicture);
}

} // namespace
} // namespace zelto::test
