/*
 * Runs a video source through the subpicture filter into test sinks or a muxer, and checks what
 * leaves the video output and the two subpicture outputs. Engines are set or loaded before a run,
 * because a running filter refuses them. Sinks take the outputs in the order in which they are
 * added, the video first, so tests add a video sink even where they look at the subpictures alone.
 * After the run the sinks' packets and logs of calls tell what arrived and in which order. The
 * last test writes real movies and has ffmpeg show the result.
 */
#include "encoders/subtitles/engine.h"
#include "platform/text.h"
#include "tests/graph/filter_behind_source.h"
#include "tests/support/classes.h"
#include "tests/support/probe.h"

#include <zelto/classes.h>
#include <zelto/foreign/classes.h>

#include <gmock/gmock.h>

namespace zelto::test {
namespace {

using testing::ElementsAre;

struct SubpictureRig : FilterBehindSource {
    explicit SubpictureRig(Stream video = Pictures())
        : FilterBehindSource(std::move(video), CLSID_ZDSubpicEncoder)
    {
    }

    ComPtr<ISPEncoder> Encoder(int index) const
    {
        // Any index but 0 means the second subpicture output.
        return Query<ISPEncoder>(Pin(index == 0 ? L"Subpicture 0" : L"Subpicture 1"));
    }
    ComPtr<ISubtitle> Engine(int index) const
    {
        ComPtr<ISubtitle> engine;
        Require(Encoder(index)->GetSubtitle(engine.Put()));
        return engine;
    }
};

ComPtr<ISubpic> EngineWith(std::initializer_list<SubtitleEntry> entries)
{
    // Encoding needs the picture size: without Create the engine's Encode gives E_UNEXPECTED.
    // Adding entries alone would work without it.
    const auto engine = MakeObject<CSubpic>();
    Require(engine->Create(720, 576, nullptr));
    for (const SubtitleEntry& entry : entries)
        Require(engine->AddEntry(&entry));
    return engine;
}

std::vector<REFERENCE_TIME> Starts(const std::vector<Packet>& packets)
{
    std::vector<REFERENCE_TIME> starts;
    // Every packet must have a start time here, since value() throws on an empty optional.
    for (const Packet& packet : packets)
        starts.push_back(packet.start.value());
    return starts;
}

TEST(SubpictureEncoder, SendsOneDueEntryWithEachPictureAndLeavesTheVideoAlone)
{
    const Stream video = Pictures({.count = 4});
    SubpictureRig rig(video);
    const auto pictures = rig.AddSink(), own = rig.AddSink(), greeting = rig.AddSink();
    ASSERT_OK(rig.Encoder(0)->SetSubtitle(EngineWith({{-30, 1, {u"a"}},
                                                      {-20, 1, {u"no room"}, 2, 2, 3, 3},
                                                      {-10, 1, {u"b"}},
                                                      {0, 1, {u"c"}},
                                                      {10, 1, {u"too late"}}})));
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_EQ(pictures->Packets().back().data, video.AllPackets().back().data);
    // Four pictures take one entry each, in order of start: -30, -20, -10 and 0. The entry at -20
    // is placed outside the picture, so it uses up its turn without giving a packet, and the entry
    // at 10 finds no picture left.
    EXPECT_THAT(Starts(own->Packets()), ElementsAre(-30, -10, 0));
    // The second output was given no engine, so this is what its own one holds: a single entry.
    ASSERT_THAT(greeting->Calls(), ElementsAre("segment 0", "sample", "end"));
    const Packet unit = greeting->Packets()[0];
    EXPECT_TRUE(unit.sync && !unit.stop);
    // The low byte of the delay: two seconds are 180,000 ticks of the 90 kHz clock, and 180,000 /
    // 1024 is 175.8, cut to 175.
    EXPECT_EQ(unit.data.end()[-5], 175) << "the delay of two seconds";

    // An engine without entries is accepted, but with S_FALSE. It then sends nothing in the second
    // run, while the first output sends its three units again.
    EXPECT_HR(rig.Encoder(1)->SetSubtitle(EngineWith({})), S_FALSE);
    const auto before = greeting->Packets().size();
    ASSERT_OK(Query<IMediaSeeking>(rig.Graph())
                  ->SetPositions(std::array<LONGLONG, 1>{}.data(), AM_SEEKING_AbsolutePositioning,
                                 nullptr, AM_SEEKING_NoPositioning));
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_THAT(Starts(own->Packets()), ElementsAre(-30, -10, 0, -30, -10, 0));
    EXPECT_EQ(greeting->Packets().size(), before);
}

TEST(SubpictureEncoder, StopEndsTheWaitForABuffer)
{
    SubpictureRig rig(Pictures({.count = kEndless}));
    const auto pictures = rig.AddSink(), units = rig.AddSink();
    ASSERT_OK(
        rig.Encoder(0)->SetSubtitle(EngineWith({{0, 1, {u"a"}}, {kUnitsPerSecond, 1, {u"b"}}})));
    // Pausing the filter alone commits its allocators, without which GetBuffer would fail, while
    // the source has not started to send pictures.
    ASSERT_OK(rig.filter->Pause());
    ComPtr<IMediaSample> onlyBuffer;
    ASSERT_OK(units->Pin().Allocator()->GetBuffer(onlyBuffer.Put(), nullptr, nullptr, 0));
    ASSERT_OK(rig.Run());
    // The call seen here is not a sample, as the packets stay empty to the end: the test holds the
    // one buffer until it returns. So Stop has to break off the wait for it, or it would hang.
    ASSERT_TRUE(WaitUntil([&] { return !units->Calls().empty(); }));

    ComPtr<ISubtitle> engine;
    EXPECT_HR(rig.Encoder(0)->GetSubtitle(engine.Put()), VFW_E_WRONG_STATE);
    EXPECT_HR(rig.Encoder(0)->SetSubtitle(EngineWith({})), VFW_E_WRONG_STATE);
    EXPECT_OK(rig.Stop());
    EXPECT_THAT(units->Packets(), ElementsAre());
}

TEST(SubpictureEncoder, ASeekFlushesTheSubpicturesAndStartsThemAgain)
{
    SubpictureRig rig(Pictures({.count = 4}));
    const auto pictures = rig.AddSink({.holdAfter = 1}), units = rig.AddSink();
    ASSERT_OK(rig.Run());
    // The video sink blocks after its first picture, so the seek surely arrives in the middle of
    // the stream.
    ASSERT_TRUE(WaitUntil([&] { return pictures->IsHolding(); }));
    LONGLONG start = 0;
    ASSERT_OK(pictures->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0));
    pictures->Resume();
    ASSERT_OK(rig.RunToCompletion());
    // The entry sent before the seek is sent once more after it, in a new segment: a flush sets
    // the engine's place back to the start.
    EXPECT_THAT(units->Calls(), ElementsAre("segment 0", "sample", "begin flush", "end flush",
                                            "segment 0", "sample", "end"));
}

TEST(SubpictureEncoder, ARefusedSubpictureDoesNotStopTheVideo)
{
    SubpictureRig rig;
    const auto pictures = rig.AddSink();
    rig.AddSink({.refuseAfter = 0});
    ASSERT_OK(rig.RunToCompletion());
    // The second sink refuses from its first sample on, yet all ten pictures of the default source
    // arrive.
    EXPECT_EQ(pictures->Packets().size(), 10u);
}

TEST(SubpictureEncoder, TakesANewPictureTypeWhilePaused)
{
    // Remaking the video's output connection then would fail, and with it the change.
    SubpictureRig rig(Pictures({.count = 1}));
    rig.AddSink();
    ASSERT_OK(rig.Pause());
    const CMediaType larger = Pictures({.width = 128, .height = 96}).types[0];
    // The pin is connected already, so this changes the type of a live connection instead of
    // making a new one.
    EXPECT_OK(rig.Pin(L"In")->ReceiveConnection(&rig.source->Pin(), &larger));
    CMediaType taken;
    ASSERT_OK(rig.Pin(L"In")->ConnectionMediaType(taken.Put()));
    EXPECT_EQ(taken, larger);
    EXPECT_OK(rig.Stop());
}

TEST(SubpictureEncoder, ItsVideoPinsHaveNamesThatAreNotTheirIds)
{
    const SubpictureRig rig;
    ComPtr<IPin> pin;
    // FindPin looks for ids, and the id is "In"; "Input" is the name that QueryPinInfo gives.
    EXPECT_HR(rig.filter->FindPin(L"Input", pin.Put()), VFW_E_NOT_FOUND);
    PIN_INFO info;
    ASSERT_OK(rig.Pin(L"In")->QueryPinInfo(&info));
    // QueryPinInfo adds a reference to the filter, which the caller has to give back.
    info.pFilter->Release();
    EXPECT_STREQ(info.achName, L"Input");
    EXPECT_TRUE(Query<IPinConnection>(rig.Pin(L"In")));
}

TEST(SubpictureEncoder, AnEndOfStreamEventEndsNoStreamUntilItIsCleared)
{
    SubpictureRig rig(Pictures({.count = 2}));
    const auto pictures = rig.AddSink(), units = rig.AddSink();
    rig.RunUntilEndOfStreamEvent(L"In");
    // While the event is in place, the end of the stream goes to it and not to the outputs. The
    // next full run passes "end" on again.
    EXPECT_THAT(pictures->Calls(), testing::Not(testing::Contains("end")));
    EXPECT_THAT(units->Calls(), ElementsAre("segment 0", "sample"));
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_THAT(units->Calls(), testing::Contains("end"));
}

// How many pixels of a track's subpicture have a colour, when ffmpeg lays it over blue.
int PixelsShown(const std::filesystem::path& movie, int track, std::array<BYTE, 3> color)
{
    // Two frames a second lie at 0, 0.5, 1 and 1.5 seconds, so n = 2 picks the picture at one
    // second.
    const Bytes rgb =
        Ffmpeg({"-i", movie, "-filter_complex",
                "color=blue:720x576:r=2:d=2[blue];[blue][0:s:" + std::to_string(track) +
                    "]overlay=format=rgb,select='eq(n,2)'",
                "-frames:v", 1, "-f", "rawvideo", "-pix_fmt", "rgb24"});
    int count = 0;
    // Each channel may be off by up to 39, as the colours pass through conversions: for 255,
    // values from 216 count. Stepping by three ends exactly at end() because rgb24 has three bytes
    // a pixel.
    for (auto pixel = rgb.begin(); pixel != rgb.end(); pixel += 3)
        count += std::equal(color.begin(), color.end(), pixel,
                            [](int a, int b) { return std::abs(a - b) < 40; });
    return count;
}

TEST(SubpictureEncoder, FilesBecomeTracksThatAPlayerShowsOnTime)
{
    const LoadedCompanion companion;
    const TempFolder folder;
    const std::filesystem::path movie = folder / "movie.mp4";
    const std::pair<const char*, const char*> files[] = {
        {"subrip.srt", "1\n00:00:00,500 --> 00:00:01,500\nGrüße & Привет\nΚαλημέρα\n\n"
                       "2\n00:00:02,000 --> 00:00:02,500\nEnd\n"},
        {"microdvd.sub", "{5}{15}Grüße & Привет|Καλημέρα\n{20}{25}End\n"},
        {"subviewer.sub", "00:00:00.50,00:00:01.50\nGrüße & Привет[br]Καλημέρα\n\n"
                          "00:00:02.00,00:00:02.50\nEnd\n"}};
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        WriteText(folder / name, text);
        SubpictureRig rig(Pictures({.count = 30, .frameTime = kUnitsPerSecond / 10}));
        // The rate matters for the MicroDVD file, whose times are frames: at 10 a second, {5}{15}
        // is 0.5 to 1.5 seconds, the same cue as in the other two files.
        ASSERT_OK(rig.Engine(0)->LoadFile(FromPath(folder / name).c_str(), 10));
        ASSERT_OK(rig.Encoder(1)->SetSubtitle(
            EngineWith({{0, 2 * kUnitsPerSecond, {u"Red letters"}, 0, 0, 0, 0, 0xFF0000}})));
        const auto muxer = rig.AddOwn(CLSID_ZDMP4Muxer), writer = rig.Create(CLSID_FileWriter);
        ASSERT_OK(Query<IFileSinkFilter>(writer)->SetFileName(FromPath(movie).c_str(), nullptr));
        rig.Chain({rig.filter, rig.AddOwn(CLSID_ZDMJPGEncoder), muxer, writer});
        // Each further chain joins the filter's next free output to the muxer, so the loaded file
        // becomes subtitle track 0 and the red letters track 1.
        rig.Chain({rig.filter, muxer});
        rig.Chain({rig.filter, muxer});
        ASSERT_OK(rig.RunToCompletion());

        // A track opens with an empty unit.
        const ProbeReport report = Probe(movie, {"-select_streams", "s:0"});
        EXPECT_EQ(report.streams.at(0)["codec_name"], "dvd_subtitle");
        ASSERT_EQ(report.packets.size(), 3u);
        EXPECT_NEAR(report.packets[1].Real("pts_time"), 0.5, 0.001);
        EXPECT_NEAR(report.packets[2].Real("pts_time"), 2.0, 0.001);
    }
    // Every round writes to the same path, so this looks at the movie of the last file. At one
    // second both the first cue and the red letters are on show.
    EXPECT_GT(PixelsShown(movie, 0, {0, 0, 0}), 1500);
    EXPECT_GT(PixelsShown(movie, 1, {255, 0, 0}), 500);
}

} // namespace
} // namespace zelto::test
