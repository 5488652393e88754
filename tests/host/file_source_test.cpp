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

TEST(FileSource, PlaysFromWhereItWasPositionedToWhereItIsToStop)
{
    const TempFolder folder;
    SourceRig rig(MakeClip(folder / "in.mp4", kPictures + kSound + "-t 3 -c:v mpeg4 -g 10 -bf 2"));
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
TEST(FileSource, PositionedBeforeItsFirstRunItStartsThere)
{
    const TempFolder folder;
    const auto clip =
        MakeClip(folder / "in.mp4", kPictures + kSound + "-t 3 -c:v mpeg4 -g 10 -bf 2");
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

TEST(FileSource, AStopInMidStreamLeavesNothingDecodedAheadForTheNextRun)
{
    const TempFolder folder;
    SourceRig rig(MakeClip(folder / "in.mp4", kPictures + "-t 3 -c:v mpeg4 -g 10 -bf 2"));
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
