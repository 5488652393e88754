// Whole encodes fed as a splitter feeds them: one thread for all streams, in the order of a file,
// with few buffers. Judged by ffprobe.

#include "tests/graph/builder_rig.h"
#include "tests/graph/sink_rig.h"
#include "tests/support/probe.h"
#include "tests/support/splitter_source.h"

#include <zelto/profile_views.h>

namespace zelto::test {
namespace {

constexpr int kSeconds = 7;
constexpr int kPackets = kSeconds * 25; // of pictures and of sound, 40 ms each

struct Case {
    const char* name;
    GUID profile;
    int soundStreams;
    REFERENCE_TIME soundAhead;

    std::vector<SplitStream> Clip() const
    {
        // The pictures go first because ExpectEverySample counts stream 0 as the pictures and
        // those from 1 on as sound.
        std::vector<SplitStream> streams{{Pictures({.count = kPackets})}};
        // The tones are 440 Hz, 880 Hz and so on, so that no two sounds are alike.
        for (int i = 0; i < soundStreams; ++i)
            streams.push_back(
                {Tone({.count = kPackets, .frequency = 440.0 * (i + 1)}), soundAhead});
        return streams;
    }
};

// GoogleTest finds this by its name and uses it for the trace, as in "AVC with 2 sound streams
// 5000 ms ahead".
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name << " with " << c.soundStreams << " sound streams " << c.soundAhead / 10'000
         << " ms ahead";
}

const Case kCases[] = {
    {"MPEG-4", kStandardMpeg4, 1, 0},
    {"MPEG-4", kStandardMpeg4, 1, 5 * kUnitsPerSecond},
    {"AVC", kStandardAvc, 1, 0},
    {"AVC", kStandardAvc, 1, 5 * kUnitsPerSecond},
    {"AVC", kStandardAvc, 2, 0},
    {"AVC", kStandardAvc, 2, 5 * kUnitsPerSecond},
    {"AVC", kStandardAvc, 8, 5 * kUnitsPerSecond},
};

void ExpectEverySample(IZDProfile* profile, const std::filesystem::path& file, int soundStreams)
{
    ULONG increment = 0, resolution = 0;
    ASSERT_OK(Query<IZDProfileVideo>(profile)->GetFramerate(&increment, &resolution, 0));
    const ProbeReport report = Probe(file);
    ASSERT_EQ(report.streams.size(), 1u + soundStreams);
    // Multiplied before it is divided, so that a rate that is no whole number is cut only once; at
    // 25 / 1 this gives 175 pictures.
    EXPECT_EQ(report.PacketsOf(0).size(), kSeconds * resolution / increment);
    // AAC codes whole frames of 1024 samples and pads the last one, so the sound is whole when
    // there is one packet for each frame it fills, the last one counted.
    constexpr int64_t kFrame = 1024;
    for (int i = 1; i <= soundStreams; ++i) {
        const int64_t samples = kSeconds * report.streams[i].Int("sample_rate");
        // Rounds up: at 48'000 Hz, 7 s are 336'000 samples or 328.125 frames, so 329 packets.
        EXPECT_EQ(std::ssize(report.PacketsOf(i)), (samples + kFrame - 1) / kFrame)
            << "sound " << i;
    }
}

TEST(OneThreadEncode, ThroughTheBuilderEveryStreamComesOutWhole)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c));
        BuilderRig rig(c.profile);
        rig.Set(kSmallPictures);
        const auto source = rig.graph.Add<SplitterSource>(c.Clip());
        std::vector<ZDRenderPin> pins;
        // The pins are handed over in the order of Clip, so that the pictures come first.
        for (int i = 0; i < source->GetPinCount(); ++i)
            pins.push_back({&source->Pin(i)});
        ASSERT_OK(rig.Render(pins));
        ASSERT_OK(rig.graph.RunToCompletion());
        ExpectEverySample(rig.profile, rig.file, c.soundStreams);
    }
}

TEST(OneThreadEncode, ThroughTheSinkEveryStreamComesOutWhole)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c));
        SinkRig rig(c.profile);
        const auto source = rig.graph.Add<SplitterSource>(c.Clip());
        // Connects one stream in each round, and ends because a connected pin is no longer free.
        while (FreePin(source, PINDIR_OUTPUT))
            ASSERT_OK(rig.graph.Connect(source, rig.sink));
        ASSERT_OK(rig.graph.RunToCompletion());
        ExpectEverySample(rig.profile, rig.file, c.soundStreams);
    }
}

std::vector<SplitStream> PicturesMissing()
{
    // The picture stream has a type and connects, but ends without a packet; the sound lasts 25
    // packets of 40 ms, which is 1 s.
    return {{Pictures({.count = 0})}, {Tone({.count = 25})}};
}

// What Stop gives once the graph has come to an end.
HRESULT StopAtTheEnd(GraphRig& graph)
{
    // Written out instead of RunToCompletion because the result of Stop itself is what the test
    // looks at.
    RETURN_IF_FAILED(graph.Run());
    EXPECT_TRUE(graph.WaitForEnd());
    return graph.Stop();
}

void ExpectSoundAlone(const std::filesystem::path& file)
{
    const ProbeReport report = Probe(file);
    ASSERT_EQ(report.streams.size(), 1u);
    EXPECT_EQ(report.streams[0]["codec_type"], "audio");
    const double perPacket = 1024.0 / report.streams[0].Int("sample_rate");
    // At 48'000 Hz a packet lasts 21.3 ms and 47 of them 1.003 s; the margin leaves room for what
    // the encoder pads.
    EXPECT_NEAR(report.PacketsOf(0).size() * perPacket, 1, 0.1);
    EXPECT_EQ(DecodeErrors(file), "");
}

TEST(OneThreadEncode, AStreamWithoutSamplesFailsStopOnBothRoadsAndIsLeftOutOfTheFile)
{
    for (const GUID& profile : {kStandardMpeg4, kStandardAvc}) {
        SCOPED_TRACE(testing::PrintToString(profile));
        {
            // In a block of its own, so that the builder's rig is destroyed before the sink's is
            // made.
            BuilderRig builder(profile);
            builder.Set(kSmallPictures);
            const auto source = builder.graph.Add<SplitterSource>(PicturesMissing());
            ASSERT_OK(builder.Render({{&source->Pin(0)}, {&source->Pin(1)}}));
            // The failure comes from Stop, yet the file has to be finished and to decode with the
            // sound alone.
            EXPECT_HR(StopAtTheEnd(builder.graph), E_FAIL);
            ExpectSoundAlone(builder.file);
        }
        SinkRig sink(profile);
        const auto source = sink.graph.Add<SplitterSource>(PicturesMissing());
        while (FreePin(source, PINDIR_OUTPUT))
            ASSERT_OK(sink.graph.Connect(source, sink.sink));
        EXPECT_HR(StopAtTheEnd(sink.graph), E_FAIL);
        ExpectSoundAlone(sink.file);
    }
}

} // namespace
} // namespace zelto::test
