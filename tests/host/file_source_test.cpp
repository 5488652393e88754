#include "host/file_source.h"

#include "platform/text.h"
#include "tests/host/clips.h"
#include "tests/support/graph_rig.h"

namespace zelto::test {
namespace {

// A file's source with a recording sink on each pin.
struct SourceRig {
    explicit SourceRig(const std::filesystem::path& file)
    {
        const host::FileSource::AudioSubtypes audio[] = {{MEDIASUBTYPE_PCM}};
        source = graph.Add<host::FileSource>(ToUtf8(FromPath(file)), audio);
        while (FreePin(source, PINDIR_OUTPUT))
            graph.Chain({source, sinks.emplace_back(graph.Add<RecordingSink>())});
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

} // namespace
} // namespace zelto::test
