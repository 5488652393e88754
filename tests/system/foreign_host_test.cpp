// The modules in a graph that nobody here wrote: Wine's own graph manager, File Source (Async.) and
// AVI Splitter, which hands every stream over from its one thread, driven by foreign_host in a
// prefix of its own where both modules are registered. Judged by ffprobe and ffmpeg.

#include "platform/guid_text.h"
#include "platform/module.h"
#include "platform/text.h"
#include "tests/host/clips.h"
#include "tests/profilemodel/test_profile.h"

#include <zelto/classes.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace zelto::test {
namespace {

constexpr double kSeconds = 2;
constexpr double kSourceRate = 25;

// Samples that an encoder puts before the sound, which a file without an edit list hands on to
// the decoder: AAC encoders prime with 1024 to 2112, and MP3 with 576 and its decoder's 529.
int PrimingOf(const std::string& codec)
{
    return codec == "aac" ? 2112 : codec == "mp3" ? 576 + 529 : 0;
}
// Far beyond what any of these encodes takes, and far below a test's deadline.
constexpr int kLimitSeconds = 60;

// Every profile whose software AVC or MPEG-4 encoder feeds the MP4 muxer, but for Generic AVC/AC3,
// which takes AC-3 alone and so has nothing to do with PCM.
constexpr ULONG kMp4Profiles[] = {
    0x50000001, 0x50000002, 0x50000003, 0x50000004, 0x50000005, 0x50000006, 0x50000007, 0x50000008,
    0x50000009, 0x5000000A, 0x60000001, 0x60000002, 0x60000003, 0x60000004, 0x60000005, 0x60000006,
    0x60000007, 0x60000008, 0x60000009, 0x6000000A, 0x6000000B, 0x6000000C, 0x6000000D, 0x6000000E,
    0x6000000F, 0x70000001, 0x70000002, 0x90000001, 0x90000002, 0x90000003, 0x90000004};
// AVI, FLV and Matroska, through the companion's muxers.
constexpr ULONG kOtherContainers[] = {0x80000002, 0x70000003, 0x90000005};

std::string Text(const TestProfile& profile, const std::string& key)
{
    return ToUtf8(GetParamString(profile.set, key, "filtergraph"));
}

TEST(ForeignHostProfiles, AreEverySoftwareAvcAndMpeg4ProfileThatWritesMp4FromPcm)
{
    const std::set<std::wstring> software{GuidText(CLSID_ZDAVCEncoder),
                                          GuidText(CLSID_ZDMPEG4Encoder)};
    std::vector<ULONG> found;
    for (const auto& row : profiles::BuiltInProfiles()) {
        const TestProfile profile(row.id.Data1);
        const std::string codec = Text(profile, "video.stream.codec.0");
        const std::wstring encoder =
            GetParamString(profile.set, "video.encoder.clsid." + codec + ".0", "filtergraph");
        if (software.contains(encoder) && Text(profile, "muxer.name") == "mpeg4mux" &&
            Text(profile, "audio.stream.codec.0") != "ac3")
            found.push_back(row.id.Data1);
    }
    std::ranges::sort(found);
    EXPECT_THAT(found, testing::ElementsAreArray(kMp4Profiles));
}

struct Case {
    const char* road;
    ULONG profile;
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const char* road : {"builder", "sink"}) {
        for (const ULONG id : kMp4Profiles)
            cases.push_back({road, id});
        for (const ULONG id : kOtherContainers)
            cases.push_back({road, id});
    }
    return cases;
}

class ForeignHost : public testing::TestWithParam<Case> {
protected:
    double FrameRate() const
    {
        return double(profile.Get("frame_rate.0", "video.time.resolution")) /
               profile.Get("frame_rate.0", "video.time.increment");
    }

    // The frame-rate converter shows in each place of the output the last picture begun by then,
    // and counts a place as begun a little past its half (0.5625): so a clip of a whole number of
    // seconds at the profile's own rate keeps every picture, and at another rate gets the places
    // up to that rounding. No encoder may drop one.
    std::size_t ExpectedPictures() const
    {
        constexpr double kRounding = 0.5625;
        return FrameRate() == kSourceRate
                   ? std::size_t(kSeconds * kSourceRate)
                   : std::size_t(std::max(std::floor(kSeconds * FrameRate() + kRounding), 1.0));
    }

    const TestProfile profile{GetParam().profile};
};

INSTANTIATE_TEST_SUITE_P(Wine, ForeignHost, testing::ValuesIn(Cases()), [](const auto& info) {
    char name[32];
    std::snprintf(name, sizeof name, "%s_%08lX", info.param.road,
                  static_cast<unsigned long>(info.param.profile));
    return std::string(name);
});

TEST_P(ForeignHost, FinishesInTimeWithEveryPictureAndTheWholeSound)
{
    const TempFolder folder;
    // Uncompressed, as a capture program writes it.
    const auto clip = MakeClip(folder / "in.avi",
                               "-f lavfi -i testsrc2=320x240:25 -f lavfi -i sine=440:r=44100 -t 2 "
                               "-c:v rawvideo -pix_fmt yuyv422 -c:a pcm_s16le -ac 2");
    const auto output = folder / "out.file";
    const ToolResult run = RunTool(
        {"sh", ZELTO_FOREIGN_WINE, sizeof(void*) == 4 ? "win32" : "win64",
         ThisModulePath().replace_filename("foreign_host.exe"), GetParam().road,
         ToUtf8(GuidText(profiles::ZeltoGuid(GetParam().profile))), clip, output, kLimitSeconds});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;

    const ProbeReport report = Probe(output);
    const auto streamsOf = [&](const std::string& type) {
        std::vector<ProbeSection> found;
        std::ranges::copy_if(
            report.streams, std::back_inserter(found),
            [&](const ProbeSection& stream) { return stream["codec_type"] == type; });
        return found;
    };
    const std::vector<ProbeSection> videos = streamsOf("video"), sounds = streamsOf("audio");
    ASSERT_FALSE(videos.empty());
    ASSERT_FALSE(sounds.empty());
    for (const ProbeSection& video : videos) {
        const auto pictures = report.PacketsOf(int(video.Int("index"))).size();
        EXPECT_EQ(pictures, ExpectedPictures()) << "video stream " << video.Int("index");
    }
    for (const ProbeSection& sound : sounds) {
        const int index = int(sound.Int("index"));
        const std::vector<ProbeSection> packets = report.PacketsOf(index);
        ASSERT_FALSE(packets.empty()) << "audio stream " << index;
        // The last frame is filled up with silence, and where the file does not say how much an
        // encoder primed with, the decoder hands that on too; nothing else may be missing or added.
        const double frame = std::stod(packets.front()["duration_time"]);
        const double priming = double(PrimingOf(sound["codec_name"])) / sound.Int("sample_rate");
        // Decoded at 8000 samples a second, in one byte each.
        const Bytes decoded = Ffmpeg({"-i", output, "-map", "0:" + std::to_string(index), "-ac", 1,
                                      "-ar", 8000, "-f", "u8"});
        EXPECT_NEAR(double(decoded.size()) / 8000, kSeconds, frame + priming)
            << "audio stream " << index << ", " << sound["codec_name"];
    }
    EXPECT_EQ(DecodeErrors(output), "");
}

// A capture program's recording: its own source pushes pictures and sound from one thread and
// never ends them; the host stops the graph at some moment. Through the sink the file keeps all
// that the sink took; through the builder the host has the source end its streams at the cut,
// waits for the end, and stops.
struct CaptureCase {
    const char* road;
    ULONG profile;
    const char* how; // as foreign_host takes it
};

void PrintTo(const CaptureCase& c, std::ostream* out)
{
    *out << c.road << " " << std::hex << c.profile << " " << c.how;
}

std::vector<CaptureCase> CaptureCases()
{
    std::vector<CaptureCase> cases;
    // Standard AVC, Standard MPEG-4, H.263 3GPP and the Sansa's Motion JPEG.
    for (const ULONG id : {0x60000004u, 0x50000004u, 0x70000002u, 0xA0000001u}) {
        for (const char* how : {"stop:YUY2:300", "stop:I420:1500", "stop:YUY2:4000"})
            cases.push_back({"sink", id, how});
        cases.push_back({"builder", id, "end:I420:1500"});
    }
    return cases;
}

// From the start of the first packet to the end of the last, whatever their order.
double Span(const std::vector<ProbeSection>& packets)
{
    double first = 1e9, last = -1e9;
    for (const ProbeSection& packet : packets) {
        first = std::min(first, packet.Real("pts_time"));
        last = std::max(last, packet.Real("pts_time") + packet.Real("duration_time"));
    }
    return last - first;
}

class ForeignCapture : public testing::TestWithParam<CaptureCase> {};

INSTANTIATE_TEST_SUITE_P(
    Wine, ForeignCapture, testing::ValuesIn(CaptureCases()), [](const auto& info) {
        std::string name = std::string(info.param.road) + "_" +
                           ToUtf8(GuidText(profiles::ZeltoGuid(info.param.profile))).substr(1, 8) +
                           "_" + info.param.how;
        std::ranges::replace(name, ':', '_');
        return name;
    });

TEST_P(ForeignCapture, KeepsEveryPictureAndSoundTaken)
{
    const TempFolder folder;
    const auto output = folder / "out.file";
    const ToolResult run =
        RunTool({"sh", ZELTO_FOREIGN_WINE, sizeof(void*) == 4 ? "win32" : "win64",
                 ThisModulePath().replace_filename("foreign_host.exe"), GetParam().road,
                 ToUtf8(GuidText(profiles::ZeltoGuid(GetParam().profile))), GetParam().how, output,
                 kLimitSeconds});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    double pictures = 0, sound = 0;
    const size_t taken = run.output.find("taken:");
    ASSERT_NE(taken, std::string::npos) << run.output;
    ASSERT_EQ(std::sscanf(run.output.c_str() + taken, "taken: pictures %lf s, sound %lf s",
                          &pictures, &sound),
              2)
        << run.output;

    const ProbeReport report = Probe(output);
    ASSERT_EQ(report.streams.size(), 2u);
    for (int stream = 0; stream < 2; ++stream) {
        const std::vector<ProbeSection> packets = report.PacketsOf(stream);
        ASSERT_FALSE(packets.empty()) << "stream " << stream;
        // Within one of its packets: a picture, or a frame of sound.
        const double packet = packets.back().Real("duration_time");
        const bool video = report.streams[stream]["codec_type"] == "video";
        EXPECT_NEAR(Span(packets), video ? pictures : sound, packet + 0.001)
            << report.streams[stream]["codec_name"] << "\n"
            << run.output;
    }
    EXPECT_EQ(DecodeErrors(output), "");
}

} // namespace
} // namespace zelto::test
