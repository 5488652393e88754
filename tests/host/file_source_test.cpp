#include "host/file_source.h"

#include "platform/text.h"
#include "tests/host/clips.h"
#include "tests/support/graph_rig.h"

#include <algorithm>
#include <thread>

namespace zelto::test {
namespace {

// A file's source with a recording sink on each pin.
struct SourceRig {
    /// Each pin's sink has the options of its place, if there is one.
    explicit SourceRig(const std::filesystem::path& file, std::vector<SinkOptions> options = {})
    {
        const host::FileSource::AudioSubtypes audio[] = {{MEDIASUBTYPE_PCM}};
        source = graph.Add<host::FileSource>(ToUtf8(FromPath(file)), audio);
        options.resize(source->Streams().size());
        for (SinkOptions& sink : options)
            graph.Chain({source, sinks.emplace_back(graph.Add<RecordingSink>(std::move(sink)))});
    }

    HRESULT Position(LONGLONG start, LONGLONG stop)
    {
        return Query<IMediaSeeking>(graph.Graph())
            ->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                           AM_SEEKING_AbsolutePositioning);
    }

    GraphRig graph;
    ComPtr<host::FileSource> source;
    std::vector<ComPtr<RecordingSink>> sinks;
};

// The video of an MP4 file is decoded from its header on, beside the probe, where the probe
// confirms the header's description: here for H.264 with three B-frames. With two, the header
// understates how far pictures are reordered, and with MPEG-4 Visual it leaves their size out, so
// those are decoded once the file has been probed.
class FileSourceOf : public testing::TestWithParam<const char*> {
protected:
    std::string Recipe(const std::string& length) const
    {
        return "-t " + length + " -g 10 -c:v " + GetParam();
    }
};

INSTANTIATE_TEST_SUITE_P(Codec, FileSourceOf,
                         testing::Values("libx264 -bf 3", "libx264 -bf 2", "mpeg4 -bf 2"));

TEST_P(FileSourceOf, PlaysFromWhereItWasPositionedToWhereItIsToStop)
{
    const TempFolder folder;
    SourceRig rig(MakeClip(folder / "in.mp4", kPictures + kSound + Recipe("3")));
    ASSERT_OK(rig.graph.RunToCompletion());
    const std::vector<Packet> whole = rig.sinks[0]->Packets();
    const std::size_t soundBefore = rig.sinks[1]->Packets().size();
    ASSERT_EQ(whole.size(), 75u);

    ASSERT_OK(rig.Position(kUnitsPerSecond, 2 * kUnitsPerSecond));
    ASSERT_OK(rig.graph.RunToCompletion());
    const std::vector<Packet> pictures = rig.sinks[0]->Packets(), sound = rig.sinks[1]->Packets();
    ASSERT_EQ(pictures.size(), 75u + 25);
    EXPECT_EQ(pictures[75].start, 0);
    EXPECT_TRUE(pictures[75].data == whole[25].data);
    EXPECT_NEAR(*sound.at(soundBefore).start, 0, kUnitsPerSecond / 40);
    EXPECT_NEAR(*sound.back().stop, kUnitsPerSecond, kUnitsPerSecond / 40);
    EXPECT_EQ(rig.source->Found(), host::Damage::None);
}

// The source decodes its first pictures as soon as it is made, which a start further on must not
// get.
TEST_P(FileSourceOf, PositionedBeforeItsFirstRunItStartsThere)
{
    const TempFolder folder;
    const auto clip = MakeClip(folder / "in.mp4", kPictures + kSound + Recipe("3"));
    SourceRig whole(clip);
    ASSERT_OK(whole.graph.RunToCompletion());
    const std::vector<Packet> all = whole.sinks[0]->Packets();
    ASSERT_EQ(all.size(), 75u);

    SourceRig rig(clip);
    ASSERT_OK(rig.Position(kUnitsPerSecond, 2 * kUnitsPerSecond));
    ASSERT_OK(rig.graph.RunToCompletion());
    const std::vector<Packet> pictures = rig.sinks[0]->Packets(), sound = rig.sinks[1]->Packets();
    ASSERT_EQ(pictures.size(), 25u);
    EXPECT_EQ(pictures.front().start, 0);
    EXPECT_TRUE(pictures.front().data == all[25].data);
    EXPECT_TRUE(pictures.back().data == all[49].data);
    EXPECT_NEAR(*sound.at(0).start, 0, kUnitsPerSecond / 40);
    EXPECT_EQ(rig.source->Found(), host::Damage::None);
}

TEST_P(FileSourceOf, AStopInMidStreamLeavesNothingDecodedAheadForTheNextRun)
{
    const TempFolder folder;
    SourceRig rig(MakeClip(folder / "in.mp4", kPictures + Recipe("3")));
    ASSERT_OK(rig.graph.RunToCompletion());
    const std::vector<Packet> whole = rig.sinks[0]->Packets();
    ASSERT_EQ(whole.size(), 75u);

    ASSERT_OK(rig.graph.Run());
    ASSERT_OK(rig.graph.Stop());
    const std::size_t cut = rig.sinks[0]->Packets().size();
    ASSERT_OK(rig.graph.RunToCompletion());
    const std::vector<Packet> all = rig.sinks[0]->Packets();
    ASSERT_EQ(all.size(), cut + whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(all[cut + i].start, whole[i].start) << "picture " << i;
        EXPECT_TRUE(all[cut + i].data == whole[i].data) << "picture " << i;
    }
    EXPECT_EQ(rig.source->Found(), host::Damage::None);
}

TEST_P(FileSourceOf, GivesEveryPictureAsFfmpegDecodesIt)
{
    const TempFolder folder;
    const auto clip = MakeClip(folder / "in.mp4", kPictures + kSound + Recipe("2"));
    SourceRig rig(clip);
    ASSERT_OK(rig.graph.RunToCompletion());
    const Bytes decoded = Ffmpeg(Command{"-i", clip} + Words("-f rawvideo -pix_fmt yuv420p"));
    const std::vector<Packet> pictures = rig.sinks[0]->Packets();
    const std::size_t size = 160 * 120 * 3 / 2, colourPlane = size / 6;
    ASSERT_EQ(pictures.size() * size, decoded.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        Bytes expected(decoded.begin() + std::ptrdiff_t(i * size),
                       decoded.begin() + std::ptrdiff_t((i + 1) * size));
        std::rotate(expected.end() - 2 * colourPlane, expected.end() - colourPlane, expected.end());
        EXPECT_TRUE(pictures[i].data == expected) << "picture " << i;
        EXPECT_EQ(pictures[i].start, REFERENCE_TIME(i) * kUnitsPerSecond / 25) << "picture " << i;
    }
    EXPECT_EQ(rig.source->Found(), host::Damage::None);
}

TEST(FileSource, GivesThePicturesThatAPlayerShows)
{
    const TempFolder folder;
    const auto plain = MakeClip(folder / "plain.mp4", kPictures + "-frames 1 -c:v mpeg4");
    const auto turned = folder / "turned.mp4";
    ToolOutput(Command{"ffmpeg", "-i", plain} + Words("-c copy -metadata:s:v rotate=90") +
               Command{turned});
    const auto fullRange = MakeClip(folder / "full.avi", kPictures + "-frames 1 -c:v mjpeg");
    const auto odd =
        MakeClip(folder / "odd.mkv", "-f lavfi -i testsrc=161x121 -frames 1 -c:v ffv1");
    for (const auto& file : {turned, fullRange, odd}) {
        SourceRig rig(file);
        ASSERT_OK(rig.graph.RunToCompletion());
        Bytes expected =
            Ffmpeg(Command{"-i", file} + Words("-vf scale=iw-mod(iw\\,2):ih-mod(ih\\,2),"
                                               "format=yuv420p -f rawvideo"));
        const std::size_t colourPlane = expected.size() / 6;
        std::rotate(expected.end() - 2 * colourPlane, expected.end() - colourPlane, expected.end());
        EXPECT_GT(Psnr(rig.sinks[0]->Packets().at(0).data, expected), 45) << file;
    }
}

// Where the last sample that reached each sink ends.
std::vector<REFERENCE_TIME> Ends(const SourceRig& rig)
{
    std::vector<REFERENCE_TIME> ends;
    for (const auto& sink : rig.sinks) {
        // One copy, as the streams may go on meanwhile.
        const std::vector<Packet> packets = sink->Packets();
        ends.push_back(packets.empty() ? 0 : packets.back().stop.value());
    }
    return ends;
}

// Rounded up: a frame's times are stamped from its samples, so one may span a unit more than the
// frame's length cut down.
constexpr REFERENCE_TIME kSoundFrame = (1024 * kUnitsPerSecond + 47'999) / 48000;

// A running source whose pictures wait downstream after one second, with its sound as far as it
// goes meanwhile.
class HeldPictures : public testing::Test {
protected:
    static constexpr std::size_t kBeforeTheHold = 25;
    // Where the held picture ends: it was let go, and holds the sound back from there.
    static constexpr REFERENCE_TIME kHeldPicture = (kBeforeTheHold + 1) * kUnitsPerSecond / 25;

    void SetUp() override
    {
        ASSERT_OK(rig.graph.Run());
        ASSERT_TRUE(WaitUntil([&] { return rig.sinks[0]->IsHolding(); }));
        // Time enough to decode all the sound, were it not held.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    const TempFolder folder;
    SourceRig rig{MakeClip(folder / "in.mp4", kPictures + kSound + "-t 20 -c:v mpeg4"),
                  {{.holdAfter = kBeforeTheHold}}};
};

TEST_F(HeldPictures, HoldTheSoundWithinTheLeadUntilStop)
{
    // Sound that was held back before the pictures stopped goes on only once it has half its lead
    // to run, so it may stop anywhere in the second half; a busy machine may take a while to get
    // it that far.
    EXPECT_TRUE(WaitUntil([&] {
        return Ends(rig)[1] > kHeldPicture + host::Pacer::kAheadOfPictures / 2 - kSoundFrame;
    }));
    EXPECT_LE(Ends(rig)[1], kHeldPicture + host::Pacer::kAheadOfPictures + kSoundFrame);
    // Neither the held stream nor the one that waits for it keeps Stop waiting.
    ASSERT_OK(rig.graph.Stop());

    // Another run is paced afresh, and goes to the end.
    rig.sinks[0]->Resume();
    ASSERT_OK(rig.graph.RunToCompletion());
    EXPECT_EQ(rig.sinks[0]->Packets().size(), kBeforeTheHold + 500);
    EXPECT_NEAR(double(Ends(rig)[1]), 20.0 * kUnitsPerSecond, double(kSoundFrame));
}

TEST_F(HeldPictures, AndTheSoundThatWaitsForThemStartAgainWhereASeekPutsThem)
{
    // The sound first: its thread waits for the pictures, which only their own seek lets go.
    LONGLONG start = 10 * kUnitsPerSecond, stop = 12 * kUnitsPerSecond;
    ASSERT_OK(Query<IMediaSeeking>(rig.source->Streams()[1])
                  ->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                                 AM_SEEKING_AbsolutePositioning));
    ASSERT_OK(rig.Position(start, stop));
    const auto end = rig.graph.WaitForEnd();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, EC_COMPLETE);
    for (const auto& sink : rig.sinks)
        EXPECT_GE(std::ranges::count(sink->Calls(), "segment 100000000"), 1) << "started again";
    EXPECT_NEAR(double(Ends(rig)[0]), 2.0 * kUnitsPerSecond, double(kUnitsPerSecond / 25));
    EXPECT_NEAR(double(Ends(rig)[1]), 2.0 * kUnitsPerSecond, double(kSoundFrame));
    ASSERT_OK(rig.graph.Stop());
}

struct AfterTheCut {
    REFERENCE_TIME cut;
    std::vector<REFERENCE_TIME> ends; // of each stream
};

// Cuts a run whose pictures are held and whose sound is furthest, lets the pictures go on and
// waits for the run to complete.
AfterTheCut CutAndRunToTheEnd(SourceRig& rig)
{
    rig.source->Cut();
    const REFERENCE_TIME cut = Ends(rig)[1];
    rig.sinks[0]->Resume();
    const auto end = rig.graph.WaitForEnd();
    EXPECT_TRUE(end && end->code == EC_COMPLETE);
    return {cut, Ends(rig)};
}

TEST_F(HeldPictures, CatchUpWithTheSoundAfterACutAndBothEndThere)
{
    const auto [cut, ends] = CutAndRunToTheEnd(rig);
    EXPECT_GE(ends[0], cut);
    EXPECT_LT(ends[0], cut + kUnitsPerSecond / 25);
    EXPECT_EQ(ends[1], cut);
    ASSERT_OK(rig.graph.Stop());
}

// A slide shown for 20 s beside its sound, whose pieces wait downstream after the eighth. Its file
// may state its whole length, or only a frame's time, with the next picture 20 s on, as a file of
// variable rate does.
class HeldSlide : public testing::TestWithParam<std::string> {
protected:
    static constexpr std::size_t kBeforeTheHold = 8;
    static constexpr REFERENCE_TIME kPiece = host::FilePin::kLongestPiece;
    static constexpr REFERENCE_TIME kShown = 20 * kUnitsPerSecond;
    // Where the held piece ends: it was let go, and holds the sound back from there.
    static constexpr REFERENCE_TIME kHeldPiece = (kBeforeTheHold + 1) * kPiece;

    void SetUp() override
    {
        ASSERT_OK(rig.graph.Run());
        ASSERT_TRUE(WaitUntil([&] { return rig.sinks[0]->IsHolding(); }))
            << "the slide came in " << rig.sinks[0]->Packets().size() << " pieces";
        // Sound held back before goes on only once it has half its lead to run.
        EXPECT_TRUE(WaitUntil([&] {
            return Ends(rig)[1] > kHeldPiece + host::Pacer::kAheadOfPictures / 2 - kSoundFrame;
        }));
    }

    const TempFolder folder;
    SourceRig rig{MakeClip(folder / "slide.mp4", GetParam()), {{.holdAfter = kBeforeTheHold}}};
};

INSTANTIATE_TEST_SUITE_P(
    FileSource, HeldSlide,
    testing::Values("-f lavfi -i color=blue:s=160x120:r=1/20 " + kSound +
                        "-t 20 -c:v libx264 -c:a aac",
                    "-f lavfi -i testsrc=s=160x120:r=25 " + kSound +
                        "-vf select=eq(n\\,0)+gte(t\\,20) -fps_mode vfr -t 21 -c:v libx264 "
                        "-c:a aac"),
    [](const testing::TestParamInfo<std::string>& info) {
        return info.index == 0 ? "LengthStated" : "FrameTimeStated";
    });

TEST_P(HeldSlide, HoldsTheSoundWithinTheLeadOfItsPiecesAndGoesOutWhole)
{
    EXPECT_LE(Ends(rig)[1], kHeldPiece + host::Pacer::kAheadOfPictures + kSoundFrame);

    rig.sinks[0]->Resume();
    const auto end = rig.graph.WaitForEnd();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, EC_COMPLETE);
    const std::vector<Packet> pieces = rig.sinks[0]->Packets();
    // The pictures after the slide, where the file has them, start where it ends.
    const auto slide = std::ranges::partition_point(
        pieces, [](const Packet& piece) { return piece.start < kShown; });
    ASSERT_EQ(slide - pieces.begin(), kShown / kPiece);
    REFERENCE_TIME reached = 0;
    for (const Packet& piece : std::ranges::subrange(pieces.begin(), slide)) {
        EXPECT_EQ(piece.start, reached);
        EXPECT_EQ(piece.stop, reached + kPiece);
        EXPECT_EQ(piece.data, pieces[0].data);
        reached = piece.stop.value_or(0);
    }
    if (slide != pieces.end()) {
        EXPECT_EQ(slide->start, kShown);
    }
    ASSERT_OK(rig.graph.Stop());
}

TEST_P(HeldSlide, IsCutWhereTheSoundIsAndNotFilledOutToItsEnd)
{
    // The slide's next piece would go on past the cut.
    const auto [cut, ends] = CutAndRunToTheEnd(rig);
    EXPECT_GE(ends[0], cut);
    // Its last piece ends at the cut.
    EXPECT_LE(ends[0], cut + kSoundFrame);
    EXPECT_GE(ends[1], cut);
    EXPECT_LE(ends[1], cut + kSoundFrame);
    ASSERT_OK(rig.graph.Stop());
}

TEST(FileSource, AStreamThatHasEndedHoldsBackNoOther)
{
    const TempFolder folder;
    SourceRig rig(MakeClip(folder / "in.mkv", "-f lavfi -t 1 -i testsrc2=160x120:25 -f lavfi -t 12 "
                                              "-i sine=440:r=48000 -c:v ffv1"));
    ASSERT_OK(rig.graph.RunToCompletion());
    EXPECT_EQ(rig.sinks[0]->Packets().size(), 25u);
    EXPECT_NEAR(double(Ends(rig)[1]), 12.0 * kUnitsPerSecond, double(kSoundFrame));
}

// A filter downstream that takes no more ends the stream's thread, with or without a failure that
// the graph hears of; the other streams go on to their end without it.
TEST(FileSource, AStreamThatIsRefusedHoldsBackNoOther)
{
    const TempFolder folder;
    const auto clip = MakeClip(folder / "in.mp4", kPictures + kSound + "-t 20 -c:v mpeg4");
    for (const HRESULT refusal : {S_FALSE, VFW_E_WRONG_STATE, E_ABORT}) {
        SourceRig rig(clip, {{.refuseAfter = 25, .refusal = refusal}});
        ASSERT_OK(rig.graph.Run());
        EXPECT_TRUE(WaitUntil([&] { return std::ranges::count(rig.sinks[1]->Calls(), "end"); }))
            << std::hex << refusal;
        EXPECT_EQ(rig.sinks[0]->Packets().size(), 25u);
        EXPECT_NEAR(double(Ends(rig)[1]), 20.0 * kUnitsPerSecond, double(kSoundFrame));
        ASSERT_OK(rig.graph.Stop());
    }
}

} // namespace
} // namespace zelto::test
