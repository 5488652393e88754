// zelto-encode as its users run it, judged by ffprobe and ffmpeg.

#include "baseclasses/scope_guard.h"
#include "platform/registry_key.h"
#include "platform/text.h"
#include "tests/host/program.h"
#include "tests/support/check.h"
#include "tests/support/private_registry.h"
#include "tests/support/random_seed.h"
#include "tests/support/subtitle_files.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cwctype>
#include <functional>
#include <map>
#include <numeric>
#include <set>

namespace zelto::test {
namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::AnyOf;
using testing::DoubleNear;
using testing::Each;
using testing::ElementsAre;
using testing::Ge;
using testing::Gt;
using testing::HasSubstr;
using testing::Le;
using testing::Lt;
using testing::Not;
using testing::SizeIs;
using testing::StartsWith;

// Whether this build's FFmpeg reads files of the name's kind, which the trimmed one of the Windows
// builds does not for CAF and AU; the rows of those kinds are run where it does.
bool ReadsFormatOf(std::string_view name)
{
    return ZELTO_READS_CAF_AU_DASH || !(name.ends_with(".caf") || name.ends_with(".au"));
}

// The times at which a level, taken `rate` times a second, rises above `threshold`.
std::vector<double> Onsets(const Bytes& levels, int rate, int threshold)
{
    std::vector<double> times;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const double time = double(i) / rate;
        if (levels[i] > threshold && (times.empty() || time > times.back() + 1))
            times.push_back(time);
    }
    return times;
}

// As the file states it, or up to the end of its last packet where it states none, as Matroska.
double DurationOf(const ProbeReport& report, const ProbeSection& stream)
{
    if (stream["duration"] != "N/A")
        return stream.Real("duration");
    double end = 0;
    for (const ProbeSection& packet : report.PacketsOf(int(stream.Int("index"))))
        end = std::max(end, packet.Real("pts_time") + packet.Real("duration_time"));
    return end;
}

// In file order, the furthest that a packet lies ahead in time of another stream that goes on
// after it, in seconds.
double MostAheadInFileOrder(const ProbeReport& report)
{
    std::vector<ProbeSection> packets = report.packets;
    std::ranges::sort(packets, {}, [](const ProbeSection& packet) { return packet.Int("pos"); });
    std::map<std::int64_t, std::size_t> last;
    for (std::size_t i = 0; i < packets.size(); ++i)
        last[packets[i].Int("stream_index")] = i;
    std::map<std::int64_t, double> reached;
    double most = 0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const std::int64_t stream = packets[i].Int("stream_index");
        const double time = packets[i].Real("dts_time");
        for (const auto& [other, end] : reached) {
            if (other != stream && last[other] > i)
                most = std::max(most, time - end);
        }
        reached[stream] = std::max(reached[stream], time + packets[i].Real("duration_time"));
    }
    return most;
}

// Where each stream that has packets ends, in seconds.
std::vector<double> StreamEnds(const ProbeReport& report)
{
    std::vector<double> ends;
    for (const ProbeSection& stream : report.streams) {
        double end = 0;
        for (const ProbeSection& packet : report.PacketsOf(int(stream.Int("index")))) {
            // AVI times its pictures by their order alone.
            const double time = packet.Real(packet["pts_time"] == "N/A" ? "dts_time" : "pts_time");
            end = std::max(end, time + packet.Real("duration_time"));
        }
        if (end > 0)
            ends.push_back(end);
    }
    return ends;
}

// The packets of each stream of a file, by stream index.
std::vector<std::size_t> PacketCounts(const fs::path& file)
{
    const ProbeReport report = Probe(file);
    std::vector<std::size_t> counts;
    for (const ProbeSection& stream : report.streams)
        counts.push_back(report.PacketsOf(int(stream.Int("index"))).size());
    return counts;
}

class Host : public testing::Test {
protected:
    ToolResult Run(const Command& arguments) { return RunTool(Program() + arguments); }

    // Encodes the first `length` bytes of `content`, put into `cut`, and expects it to be said
    // cut short, with no other cause made up for it.
    ToolResult RunCut(const Bytes& content, std::size_t length, const fs::path& cut)
    {
        WriteBytes(cut, {content.begin(), content.begin() + std::ptrdiff_t(length)});
        std::error_code gone;
        fs::remove(output, gone);
        ToolResult result = Run(kSmall + Command{cut, output});
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.errors, HasSubstr("cut short"));
        for (const char* invented : {"0x0", "usable format", "not valid"})
            EXPECT_THAT(result.errors, Not(HasSubstr(invented)));
        return result;
    }

    // Encodes `content` with its bytes from `from` on turned to `fill`, put into `file`, as a file
    // made at its full size and never wholly written leaves it.
    ToolResult RunFilled(const Bytes& content, std::size_t from, std::uint8_t fill,
                         const fs::path& file)
    {
        Bytes filled = content;
        std::fill(filled.begin() + std::ptrdiff_t(from), filled.end(), fill);
        WriteBytes(file, filled);
        std::error_code gone;
        fs::remove(output, gone);
        return Run(kSmall + Command{file, output});
    }

    // Encodes `content` with `tail` after it, put into `input`, and expects it to be whole: the
    // streams of `kept`, each with as many packets, and no warning.
    void ExpectWhole(const fs::path& input, Bytes content, std::span<const std::uint8_t> tail,
                     const std::vector<std::size_t>& kept)
    {
        content.insert(content.end(), tail.begin(), tail.end());
        WriteBytes(input, content);
        const ToolResult result = Run(kSmall + Command{input, output});
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_THAT(result.errors, Not(HasSubstr("could not be decoded")));
        EXPECT_EQ(PacketCounts(output), kept);
    }

    const TempFolder folder;
    const fs::path output = folder / "out.mp4";
};

// The parameter is the option that chooses the road.
class Road : public Host, public testing::WithParamInterface<const char*> {
protected:
    ProbeReport Encode(const Command& options, const fs::path& input, const Command& before = {})
    {
        ToolOutput(before + Program() + Words(GetParam()) + options + Command{input, output});
        return Probe(output);
    }
};

INSTANTIATE_TEST_SUITE_P(Host, Road, testing::Values("", "--builder"),
                         [](const auto& info) { return *info.param ? "Builder" : "Sink"; });

TEST_P(Road, AClipComesOutAsTheProfileSaysWholeAndInStep)
{
    // A flash and a beep at 0.2 s and at 2.6 s, at rates that are not the profiles'.
    const std::string when = "between(mod(t\\,2.4)\\,0.199\\,0.39)";
    const fs::path clip = MakeClip(
        folder / "in.mkv",
        "-f lavfi -i color=black:160x120:50,drawbox=c=white:t=fill:enable=" + when +
            " -f lavfi -i aevalsrc=sin(t*6000)*" + when + ":s=32000 -t 3 -c:v ffv1 -c:a flac");
    const struct {
        Command options;
        const char* picture;
        std::size_t frames;
    } profiles[] = {{{}, "mpeg4 720x576 4:3 25/1", 75},
                    {{"--profile", "Standard AVC"}, "h264 720x576 5:4 30/1", 90}};
    for (const auto& [options, picture, frames] : profiles) {
        SCOPED_TRACE(picture);
        const ProbeReport report = Encode(options, clip);
        const ProbeSection &video = report.streams.at(0), &audio = report.streams.at(1);
        EXPECT_EQ(video["codec_name"] + ' ' + video["width"] + 'x' + video["height"] + ' ' +
                      video["display_aspect_ratio"] + ' ' + video["avg_frame_rate"],
                  picture);
        EXPECT_EQ(audio["codec_name"] + ' ' + audio["sample_rate"] + ' ' + audio["channels"],
                  "aac 48000 2");
        EXPECT_EQ(report.PacketsOf(0).size(), frames);
        EXPECT_NEAR(audio.Real("duration"), 3, 0.03);

        // Both are padded from time 0, so that a track that starts late shows.
        const Command input{"-xerror", "-i", output};
        const auto flashes =
            Onsets(Ffmpeg(input + Words("-an -vf fps=100:0,scale=1:1 -pix_fmt gray -f rawvideo")),
                   100, 128);
        const auto beeps =
            Onsets(Ffmpeg(input + Words("-vn -af aresample=8000:async=1:first_pts=0 -ac 1 -f u8")),
                   8000, 160);
        ASSERT_THAT(beeps, ElementsAre(DoubleNear(0.2, 0.02), DoubleNear(2.6, 0.02)));
        EXPECT_THAT(flashes, ElementsAre(DoubleNear(beeps[0], 0.08), DoubleNear(beeps[1], 0.08)));
    }
}

TEST_P(Road, TwoPassesMeetATargetSizeAndLeaveNoFileBehind)
{
    const fs::path clip =
        MakeClip(folder / "in.mkv", "-f lavfi -i testsrc2=176x144:25,noise=alls=30:allf=t "
                                    "-f lavfi -i anoisesrc=r=24000:seed=1 -t 60 -q:v 3 -c:v mpeg4 "
                                    "-c:a pcm_s16le");
    // One encoder by each road. Wine may not heed the variable, so the video's file is named too.
    const bool avc = *GetParam();
    const TempFolder temporary;
    WriteText(temporary / "statistics", "");
    const std::string statistics = ToolArgument(temporary / "statistics").text;
    const ProbeReport report =
        Encode(Words("--two-pass --target-size 5000000 --profile") +
                   Command{avc ? "60000004" : "50000004", "--set",
                           (avc ? "avcenc.0" : "mpeg4enc.0") +
                               (":rate_control.temporary_two_pass_file=" + statistics)},
               clip, {"env", ZELTO_TEMP_VARIABLE "=" + ToolArgument(temporary.Path()).text});
    // Never more, and little less.
    EXPECT_THAT(file_size(output), AllOf(Le(5'000'000u), Ge(4'850'000u)));
    EXPECT_EQ(report.PacketsOf(0).size(), 1500u);
    // Both profiles allow 64 kbit/s to 2 Mbit/s or more: a fit, not a rate held at a limit.
    EXPECT_THAT(report.streams.at(0).Real("bit_rate"), AllOf(Gt(200'000), Lt(1'000'000)));
    EXPECT_TRUE(fs::is_empty(temporary.Path()));
}

TEST_P(Road, TwoPassesMeetATargetSizeWhenTheSoundCodesSmall)
{
    // A pure tone codes into some 105 of the 128 kbit/s planned for it, and the video gets the
    // rest: the file would come out some 13% short otherwise.
    const fs::path clip = MakeClip(folder / "in.mkv", "-f lavfi -i testsrc2=640x360:25 " + kSound +
                                                          "-t 20 -ac 2 -c:v ffv1 -c:a flac");
    const ToolResult result = RunTool(Program() + Words(GetParam()) +
                                      Words("--profile 60000004 --two-pass --target-size 500000") +
                                      Command{clip, output});
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_THAT(file_size(output), AllOf(Le(500'000u), Ge(485'000u)));
    EXPECT_THAT(result.errors, Not(HasSubstr("planned")));
}

TEST_F(Host, TwoPassesSayWhenThePicturesNeedFewerBitsThanPlanned)
{
    // A plain colour codes into a small part of any plan, even with each picture at its finest.
    const fs::path clip =
        MakeClip(folder / "in.mkv",
                 "-f lavfi -i color=blue:640x360:25 " + kSound + "-t 10 -ac 2 -c:v ffv1 -c:a flac");
    const ToolResult result =
        Run(Words("--profile 60000004 --two-pass --target-size 1000000") + Command{clip, output});
    ASSERT_EQ(result.status, 0) << result.errors;
    const std::size_t at = result.errors.find("the file is ");
    ASSERT_NE(at, std::string::npos) << result.errors;
    long long size = 0, planned = 0;
    ASSERT_EQ(std::sscanf(result.errors.c_str() + at,
                          "the file is %lld bytes, more than 3%% below the %lld planned: the "
                          "pictures needed fewer bits than the plan gave them",
                          &size, &planned),
              2)
        << result.errors;
    EXPECT_EQ(size, static_cast<long long>(file_size(output)));
    // The plan leaves a hundredth of the size to rate control, and the sound's share is measured.
    EXPECT_THAT(planned, AllOf(Ge(970'000), Le(990'000)));
    EXPECT_LT(size, planned * 97 / 100);
}

// Plain pictures, then heavy noise: what the start leaves over must not run over at the end.
const std::string kCostlyEnd = "-f lavfi -i testsrc2=320x180:25,noise=alls=60:allf=t:"
                               "enable='gte(t,3)' -f lavfi -i anoisesrc=r=24000:seed=1 -t 6 "
                               "-c:v ffv1 -c:a pcm_s16le";

TEST_F(Host, TwoPassesHoldATargetSizeWhenThePicturesGrowCostly)
{
    const fs::path clip = MakeClip(folder / "in.mkv", kCostlyEnd);
    for (const char* profile : {"Standard AVC", "Generic AVC"}) {
        const ToolResult result = Run(
            Command{"--profile", profile, "--two-pass", "--target-size", "800000", clip, output});
        ASSERT_EQ(result.status, 0) << profile << ' ' << result.errors;
        // Never over; under by little. Threaded coding varies a six-second clip's size by about
        // a percent from run to run, so the floor here is 5% below, not the 3% of a longer one.
        EXPECT_THAT(file_size(output), AllOf(Le(800'000u), Ge(760'000u))) << profile;
    }
}

TEST_F(Host, AFileLargerThanItsTargetSizeIsSaid)
{
    const fs::path clip = MakeClip(folder / "in.mkv", kCostlyEnd);
    // One pass cannot see the noise coming; MPEG-4 at its coarsest still needs more for it.
    const struct {
        const char* profile;
        bool twoPass;
        const char* target;
    } kCases[] = {{"Standard AVC", false, "800000"}, {"Generic MPEG4", true, "300000"}};
    for (const auto& [profile, twoPass, target] : kCases) {
        const Command size{"--profile", profile, "--target-size", target, clip, output};
        const ToolResult result = Run(twoPass ? Command{"--two-pass"} + size : size);
        ASSERT_EQ(result.status, 0) << profile << ' ' << result.errors;
        ASSERT_GT(file_size(output), std::stoull(target)) << profile;
        EXPECT_THAT(result.errors, HasSubstr("the file is " + std::to_string(file_size(output)) +
                                             " bytes, over the target size of " + target))
            << profile;
    }
}

TEST_F(Host, ReorderedPicturesStartWithTheSound)
{
    const fs::path clip = MakeClip(folder / "in.mkv", kPictures + kSound + "-t 1 -c:v ffv1");
    for (const char* profile : {"Generic MPEG4", "Generic AVC"}) {
        for (const int rate : {25, 30, 60}) {
            const std::string name = std::string(profile) + " at " + std::to_string(rate);
            const ToolResult result =
                Run(kSmall + Command{"--profile", profile, "--set",
                                     "frame_rate.0:video.time.resolution=" + std::to_string(rate),
                                     "--set", "frame_rate.0:video.time.increment=1", clip, output});
            ASSERT_EQ(result.status, 0) << name << ' ' << result.errors;
            const ProbeReport report = Probe(output);
            const auto pictures = report.PacketsOf(0);
            ASSERT_FALSE(pictures.empty()) << name;
            EXPECT_TRUE(std::ranges::any_of(
                pictures,
                [](const ProbeSection& picture) { return picture["pts"] != picture["dts"]; }))
                << name << " has no reordered pictures";
            EXPECT_EQ(report.streams.at(0)["avg_frame_rate"], std::to_string(rate) + "/1");
            EXPECT_EQ(report.streams.at(0)["start_time"], "0.000000") << name;
            EXPECT_EQ(report.streams.at(1)["start_time"], "0.000000") << name;
        }
    }
}

// The level in the H.263 sample entry, found by its box's type; -1 without one.
int DeclaredH263Level(const fs::path& file)
{
    const Bytes bytes = ReadBytes(file);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    constexpr std::size_t kLevel = 4 + 4 + 1; // after the type, the vendor and the version
    const std::size_t box = text.find("d263");
    return box == text.npos || box + kLevel >= text.size() ? -1 : bytes[box + kLevel];
}

TEST_F(Host, H263DeclaresALevelThatAdmitsItsPictures)
{
    const fs::path clip = MakeClip(folder / "in.mkv", kPictures + kSound + "-t 1 -c:v ffv1");
    const struct {
        const char* profile;
        const char* picture;
        int level;
    } cases[] = {{"Generic H263", "704x576 20/1", 70}, {"H263 3GPP", "128x96 30000/1001", 20}};
    for (const auto& [profile, picture, level] : cases) {
        const ToolResult result = Run(Command{"--profile", profile, clip, output});
        ASSERT_EQ(result.status, 0) << profile << ' ' << result.errors;
        const ProbeSection video = Probe(output).streams.at(0);
        EXPECT_EQ(video["codec_name"] + ' ' + video["width"] + 'x' + video["height"] + ' ' +
                      video["avg_frame_rate"],
                  std::string("h263 ") + picture);
        EXPECT_EQ(DeclaredH263Level(output), level) << profile;
    }
}

TEST_F(Host, OnePassKeepsTheBitRateWhenTheFrameRateIsRaised)
{
    // Cinema AVC codes 60 pictures a second, of which most repeat one of the 25.
    const fs::path clip =
        MakeClip(folder / "in.mkv", "-f lavfi -i testsrc2=352x288:25,noise=alls=25:allf=t " +
                                        kSound + "-t 30 -c:v ffv1");
    const ToolResult result = Run(Words("--profile 60000005 --set resizer.0:video.size.width=640 "
                                        "--set resizer.0:video.size.height=360") +
                                  Command{clip, output});
    ASSERT_EQ(result.status, 0) << result.errors;
    const ProbeSection video = Probe(output).streams.at(0);
    EXPECT_EQ(video["avg_frame_rate"], "60/1");
    EXPECT_NEAR(video.Real("bit_rate"), 2'000'000, 60'000);
}

TEST_F(Host, SaysWhatHoldsASecondPassBelowItsTargetSize)
{
    // Silence takes next to nothing of its 128 kbit/s, and what it leaves is more than the
    // profile's highest video bit rate can take.
    const fs::path clip =
        MakeClip(folder / "in.mkv", "-f lavfi -i testsrc2=640x360:25 -f lavfi -i "
                                    "anullsrc=r=48000:cl=stereo -t 10 -c:v ffv1 -c:a flac");
    const ToolResult result =
        Run(Words("--profile 60000004 --two-pass --target-size 2641000") + Command{clip, output});
    ASSERT_EQ(result.status, 0) << result.errors;
    const std::size_t at = result.errors.find("the first pass");
    ASSERT_NE(at, std::string::npos) << result.errors;
    int sound = 0, planned = 0;
    ASSERT_EQ(std::sscanf(result.errors.c_str() + at,
                          "the first pass coded all but the video into %d bytes, not "
                          "the 160000 planned, so a file of %d bytes is planned, as the profile "
                          "allows no more than 2000000 bit/s of video",
                          &sound, &planned),
              2)
        << result.errors;
    // Ten seconds of 2 Mbit/s, the overhead of two streams, and the sound.
    EXPECT_EQ(planned, 2'500'000 + 6'000 + sound);
    EXPECT_THAT(sound, AllOf(Gt(0), Lt(20'000)));
    EXPECT_NEAR(double(file_size(output)), planned, planned * 0.02);
    // The file keeps to the plan that was said, whatever it falls short of the target by.
    EXPECT_THAT(result.errors, Not(HasSubstr("fewer bits")));
}

TEST_F(Host, SaysWhatHoldsAFileBelowItsTargetSize)
{
    const fs::path clip = MakeClip(folder / "in.mkv", kPictures + kSound + "-t 2 -c:v ffv1");
    const ToolResult result =
        Run(Command{"--profile", "Standard AVC", "--target-size", "5000000", clip, output});
    ASSERT_EQ(result.status, 0) << result.errors;
    // Two seconds of its most video, and of its sound, come to about 520,000 bytes.
    EXPECT_THAT(result.errors, HasSubstr("no more than 2000000 bit/s of video"));
    int planned = 0;
    const std::size_t at = result.errors.find("a file of ");
    ASSERT_NE(at, std::string::npos) << result.errors;
    ASSERT_EQ(std::sscanf(result.errors.c_str() + at, "a file of %d bytes is planned", &planned),
              1);
    EXPECT_THAT(planned, AllOf(Ge(520'000), Lt(530'000))) << result.errors;
    EXPECT_LT(file_size(output), 600'000u);
}

TEST_P(Road, EncodesVideoAloneAudioAloneAndTwoLanguages)
{
    const std::string kTaggedLanguages = "-map 0 -map 1 -map 1 -metadata:s:v:0 language=fr-CA "
                                         "-metadata:s:a:0 language=en-US "
                                         "-metadata:s:a:1 language=pt-BR";
    const struct {
        std::string recipe;
        Command options;
        const char* tracks;
    } cases[] = {
        {kPictures, {}, "mpeg4 und,"},
        {kSound, {}, "aac und,"},
        {kPictures + kSound +
             "-map 0 -map 1 -map 1 -metadata:s:a:0 language=eng "
             "-metadata:s:a:1 language=fra",
         Words("--set filtergraph:audio.stream.codec.1=ac3"), "mpeg4 und,aac eng,ac3 fra,"},
        {kPictures + kSound +
             "-map 0 -map 1 -map 1 -metadata:s:a:0 language=eng -metadata:s:a:0 title=English "
             "-metadata:s:a:1 language=fra",
         Words("--profile 90000005"), "h264 ,aac eng English,aac fra,"},
        // Language tags as a Matroska file may hold them.
        {kPictures + kSound + kTaggedLanguages, Words("--set filtergraph:audio.stream.codec.1=ac3"),
         "mpeg4 fra,aac eng,ac3 por,"},
        {kPictures + kSound + kTaggedLanguages, Words("--profile 90000005"),
         "h264 fra,aac eng,aac por,"},
    };
    for (const auto& [recipe, options, tracks] : cases) {
        const auto clip = MakeClip(folder / "in.mkv", recipe + " -y -t 1 -c:v ffv1 -c:a ac3");
        std::string found;
        const ProbeReport report = Encode(kSmall + options, clip);
        for (const ProbeSection& stream : report.streams) {
            const std::string title = stream["TAG:title"];
            found += stream["codec_name"] + ' ' + stream["TAG:language"] +
                     (title.empty() ? "" : ' ' + title) + ',';
            EXPECT_NEAR(DurationOf(report, stream), 1, 0.06) << tracks;
        }
        EXPECT_EQ(found, tracks);
    }
    EXPECT_EQ(DecodeErrors(output), "");
}

TEST_P(Road, SaysWhatBecomesOfSubtitles)
{
    WriteText(folder / "cues.srt", "1\n00:00:00,100 --> 00:00:00,500\nfirst\n");
    const auto clip = MakeClip(folder / "in.mkv", kPictures + kSound + "-i " +
                                                      ToolArgument(folder / "cues.srt").text +
                                                      " -map 0 -map 1 -map 2 -t 1 -c:v ffv1");
    const Command road = Words(GetParam());

    // The subtitles in the input are no part of the output, and it says so.
    const ToolResult inside = Run(road + kSmall + Command{clip, output});
    ASSERT_EQ(inside.status, 0) << inside.errors;
    EXPECT_THAT(inside.errors, HasSubstr("subtitle streams left out, as only those of "
                                         "--subtitles are encoded: 1"));
    EXPECT_EQ(Probe(output).streams.size(), 2u);

    // A muxer that takes no subpictures is named as the cause, which no input mends.
    const ToolResult matroska = Run(road + Command{"--profile", "90000005", "--subtitles",
                                                   folder / "cues.srt", clip, folder / "out.mkv"});
    EXPECT_EQ(matroska.status, 2);
    EXPECT_THAT(matroska.errors, AllOf(HasSubstr("cannot add the subtitles: only profiles that "
                                                 "write MP4, 3GP or QuickTime files take them"),
                                       Not(HasSubstr("(0x"))));
}

TEST_P(Road, AStreamWithoutPacketsIsNamed)
{
    const auto clip = MakeClip(folder / "in.mkv",
                               kPictures + kSound + "-t 1 -map 0 -map 1 -c:v ffv1 -frames:a 0");
    const ToolResult result =
        RunTool(Program() + Words(GetParam()) + kSmall + Command{clip, output});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.errors, HasSubstr("cannot finish " + ToolArgument(output).text +
                                         ", as the audio stream 1 of " + ToolArgument(clip).text +
                                         " has nothing to encode (0x80004005)"));
}

// How loud a stream is, in decibels below full scale, as ffmpeg measures it: about -91 for
// silence.
double MeanVolume(const fs::path& file, int stream)
{
    const std::string said =
        RunTool(Command{"ffmpeg", "-i", file, "-map", "0:" + std::to_string(stream)} +
                Words("-af volumedetect -f null -"))
            .errors;
    const std::size_t at = said.find("mean_volume: ");
    return at == std::string::npos ? 0 : std::stod(said.substr(at + 13));
}

// Silence in the first sound stream, which the file marks as no default, and a tone in the second,
// which it marks as its own, in Matroska as mkvmerge writes it and in MP4, whose first sound track
// is disabled.
TEST_F(Host, TheSoundThatTheFileMarksAsItsOwnIsEncodedAndMarkedSo)
{
    const auto silence = MakeClip(folder / "silence.mka", "-f lavfi -i anullsrc=r=48000 -t 1");
    const auto tone = MakeClip(folder / "tone.mkv", kPictures + kSound + "-t 1 -c:v ffv1");
    const fs::path matroska = folder / "in.mkv", movie = folder / "in.mp4";
    ToolOutput(Command{"mkvmerge", "-q", "-o", matroska} +
               Words("--language 0:eng --track-name 0:Commentary --default-track-flag 0:no") +
               Command{silence} + Words("--default-track-flag 1:yes") + Command{tone});
    ToolOutput(Command{"ffmpeg", "-v", "error", "-i", tone, "-i", silence} +
               Words("-map 0:v -map 1:a -map 0:a -c:v mpeg4 -c:a aac -metadata:s:a:0 language=eng "
                     "-disposition:a:0 0 -disposition:a:1 default") +
               Command{movie});
    for (const fs::path& input : {matroska, movie}) {
        std::string marks;
        for (const ProbeSection& stream : Probe(input).streams)
            marks += stream["codec_type"] == "audio" ? stream["DISPOSITION:default"] : "";
        ASSERT_EQ(marks, "01") << input;
    }
    const struct {
        fs::path input;
        const char* profile;
        const char* name;
        std::size_t sound;
        std::string leftOut;
        const char* road = "";
    } cases[] = {
        {matroska, "Mobile", "out.mp4", 1,
         "audio stream 0 (eng, \"Commentary\") left out, as the profile has no more"},
        {movie, "Mobile", "out.mp4", 1,
         "audio stream 1 (eng) left out, as the profile has no more"},
        {matroska, "Standard", "out.mp4", 2, ""},
        {movie, "Standard", "out.mp4", 2, ""},
        {matroska, "90000005", "out.mkv", 2, ""},
        {movie, "90000005", "out.mkv", 2, ""},
        // The graph builder connects the streams in the order in which they are offered.
        {matroska, "Mobile", "out.mp4", 1,
         "audio stream 0 (eng, \"Commentary\") left out, as the profile has no more", "--builder"},
        {movie, "Standard", "out.mp4", 2, "", "--builder"},
        {matroska, "90000005", "out.mkv", 2, "", "--builder"},
    };
    for (const auto& [input, profile, name, sound, leftOut, road] : cases) {
        SCOPED_TRACE(ToolArgument(input).text + " by " + profile + " " + road);
        const fs::path file = folder / name;
        const ToolResult result =
            Run(kSmall + Words(road) + Command{"--profile", profile, input, file});
        ASSERT_EQ(result.status, 0) << result.errors;
        if (leftOut.empty()) {
            EXPECT_THAT(result.errors, Not(HasSubstr("left out")));
        } else {
            EXPECT_THAT(result.errors, HasSubstr(leftOut));
        }
        const ProbeReport report = Probe(file);
        std::size_t marked = 0, streams = 0;
        for (const ProbeSection& stream : report.streams) {
            if (stream["codec_type"] != "audio")
                continue;
            ++streams;
            const bool isDefault = stream["DISPOSITION:default"] == "1";
            marked += isDefault;
            // The tone is marked as the default, and the silence is not.
            const double volume = MeanVolume(file, int(stream.Int("index")));
            EXPECT_TRUE(isDefault ? volume > -40 : volume < -80)
                << "stream " << stream["index"] << ", default " << isDefault << ", at " << volume
                << " dB";
        }
        EXPECT_EQ(streams, sound);
        EXPECT_EQ(marked, 1u);
    }
}

// Each input is long enough for the faster streams to run further ahead than the muxer's queues
// hold: small pictures beside silence, whose sound codes faster, and a slide a second beside six
// sound streams, which code slower. A test each, as each takes minutes. Under a sanitizer, and for
// the Windows builds under Wine, the inputs are half as long, still far past what the queues hold:
// on 8 busy cores the six sound streams of 300 s took 170 s to code on Linux, 215 s for Win64 and
// more than the deadline's 360 s for Win32. There the test looks for races and for the layout of
// another build; Linux shows the layout of the full length.
enum class Faster { Sound, Pictures };

constexpr int kLayoutSeconds = ZELTO_INSTRUMENTED || ZELTO_WINDOWS ? 150 : 300;

using LayoutCase = std::tuple<const char*, const char*, Faster>; // road, profile, faster

class Layout : public Host, public testing::WithParamInterface<LayoutCase> {};

std::string LayoutName(const testing::TestParamInfo<LayoutCase>& info)
{
    const auto& [road, profile, faster] = info.param;
    return std::string(*road ? "Builder" : "Sink") + '_' + profile +
           (faster == Faster::Sound ? "_SoundCodesFaster" : "_PicturesCodeFaster");
}

INSTANTIATE_TEST_SUITE_P(Host, Layout,
                         testing::Combine(testing::Values("", "--builder"),
                                          testing::Values("60000004", "50000004"),
                                          testing::Values(Faster::Sound, Faster::Pictures)),
                         LayoutName);

TEST_P(Layout, EveryStreamKeepsToTheOthersInFileOrderWhicheverCodesFaster)
{
    const auto& [road, profile, faster] = GetParam();
    const std::string length = "-t " + std::to_string(kLayoutSeconds) + ' ';
    std::string recipe =
        "-f lavfi -i color=black:160x120:25 -f lavfi -i anullsrc=r=48000 " + length + "-c:v mpeg4";
    std::size_t streams = 2;
    if (faster == Faster::Pictures) {
        recipe = "-f lavfi -i color=black:160x120:1 ";
        std::string maps = "-map 0 ";
        for (streams = 1; streams <= 6; ++streams) {
            recipe += "-f lavfi -i sine=" + std::to_string(200 + 100 * streams) + ":r=48000 ";
            maps += "-map " + std::to_string(streams) + ' ';
        }
        recipe += maps + length + "-c:v mpeg4 -c:a aac";
    }
    const fs::path input = MakeClip(folder / "in.mp4", recipe);
    ToolOutput(Program() + Words(road) + Command{"--profile", profile, input, output});
    const ProbeReport report = Probe(output);
    EXPECT_LT(MostAheadInFileOrder(report), 3);
    EXPECT_THAT(StreamEnds(report), AllOf(SizeIs(streams), Each(DoubleNear(kLayoutSeconds, 0.1))));
}

TEST_P(Road, AnInterruptLeavesAFileThatPlays)
{
    // Hours long, in a few slides.
    const fs::path clip =
        MakeClip(folder / "in.mkv", "-f lavfi -i testsrc2=160x120:1/600 -t 36000");
    const char* script = R"(file=$1; shift; "$@" &
        while kill -0 $! && [ $(stat -c %s "$file" || echo 0) -lt 200000 ]; do sleep 0.05; done
        kill -INT $!; wait $!)";
    const ToolResult result = RunTool(Command{"sh", "-c", script, "sh", output} + Program() +
                                      Words(GetParam()) + kSmall + Command{clip, output});
    EXPECT_EQ(result.status, 1) << result.errors;
    EXPECT_THAT(result.errors,
                HasSubstr("interrupted, so " + ToolArgument(output).text + " is kept, with "));
    EXPECT_FALSE(Probe(output).packets.empty());
    EXPECT_EQ(DecodeErrors(output), "");
}

TEST_P(Road, AnInterruptBeforeAStreamBeginsLeavesAFileThatPlaysAndSaysWhatItLacks)
{
    // The pictures of the first begin 20 s after its sound, so its file begins with sound alone.
    const fs::path late = MakeClip(folder / "late.mkv", "-itsoffset 20 " + kPictures + kSound +
                                                            "-t 30 -map 0 -map 1 -c:v ffv1");
    // At 1080p the first picture reaches the encoder late.
    const fs::path large = MakeClip(folder / "large.mkv", "-f lavfi -i testsrc2=1920x1080:30 " +
                                                              kSound + "-t 3 -c:v ffv1");
    // Interrupts as soon as the file holds that many bytes. The muxer's header alone is a few
    // dozen, so a few kilobytes are sound written, however long a busy machine took to begin;
    // and the sound takes far longer than the wait to code its 20 s.
    const char* script = R"(file=$1 least=$2; shift 2
        setsid "$@" & pid=$!
        while kill -0 $pid 2>/dev/null && [ $(stat -c %s "$file" 2>/dev/null || echo -1) -lt $least ]
        do :; done
        kill -s INT -- -$pid; wait $pid)";
    const struct {
        fs::path input;
        Command options;
        const char* least;
        std::string said; // where the file lacks a stream
    } cases[] = {
        {late, kSmall, "4096",
         "interrupted, so early that " + ToolArgument(output).text +
             " lacks the video stream 0 of " + ToolArgument(late).text + "; it is kept, with "},
        // Mostly before anything was encoded, when no file is left.
        {large, Words("--profile 60000004"), "0", ""},
    };
    for (const auto& [input, options, least, said] : cases) {
        SCOPED_TRACE(input);
        fs::remove(output);
        const ToolResult result =
            RunTool(Command{"sh", "-c", script, "sh", output, least} + Program() +
                    Words(GetParam()) + options + Command{input, output});
        EXPECT_EQ(result.status, 1) << result.errors;
        EXPECT_THAT(result.errors, AllOf(HasSubstr("interrupted"), Not(HasSubstr("cannot finish")),
                                         HasSubstr(said)));
        if (!said.empty()) {
            const ProbeReport report = Probe(output);
            ASSERT_EQ(report.streams.size(), 1u);
            EXPECT_EQ(report.streams[0]["codec_type"], "audio");
        }
        if (exists(output)) {
            EXPECT_EQ(DecodeErrors(output), "");
        }
    }
}

// A profile, and a name for its output that its muxer's kind of file would have.
struct ProfileOutput {
    const char* profile;
    const char* file;
};

TEST_P(Road, AnInterruptBeforeTheFirstPictureLeavesAnAviFlvOrMatroskaFileThatPlaysOrNone)
{
    // The pictures begin 20 s after the sound. These muxers let the sound run only 2 s ahead of the
    // pictures, and further only after waits of seconds, so the first picture is at least 20 s
    // away however fast the machine codes: every interrupt below comes before it. Whether any
    // sound has reached the file by then is the machine's affair, and either way is right.
    const fs::path late = MakeClip(folder / "late.mkv", "-itsoffset 20 " + kPictures + kSound +
                                                            "-t 30 -map 0 -map 1 -c:v ffv1");
    // These muxers write nothing until they know which streams the file holds, so the moment is
    // taken from when the file is made.
    const char* script = R"(file=$1 pause=$2; shift 2
        setsid "$@" & pid=$!
        while kill -0 $pid 2>/dev/null && [ ! -e "$file" ]; do :; done
        sleep "$pause"
        kill -s INT -- -$pid; wait $pid)";
    const ProfileOutput profiles[] = {
        {"90000005", "out.mkv"}, {"80000002", "out.avi"}, {"70000003", "out.flv"}};
    int lacking = 0, removed = 0;
    for (const auto& [profile, name] : profiles) {
        for (const char* pause : {"0", "2"}) {
            SCOPED_TRACE(std::string(profile) + " interrupted " + pause +
                         " s after its file began");
            const fs::path file = folder / name;
            fs::remove(file);
            const ToolResult result =
                RunTool(Command{"sh", "-c", script, "sh", file, pause} + Program() +
                        Words(GetParam()) + Command{"--profile", profile, late, file});
            EXPECT_EQ(result.status, 1) << result.errors;
            const std::string said = ToolArgument(file).text;
            if (!exists(file)) {
                ++removed;
                EXPECT_THAT(result.errors,
                            HasSubstr("interrupted before anything was encoded, so " + said +
                                      " is not kept"));
                continue;
            }
            ++lacking;
            EXPECT_THAT(result.errors,
                        HasSubstr("interrupted, so early that " + said +
                                  " lacks the video stream 0 of " + ToolArgument(late).text));
            const ProbeReport report = Probe(file);
            ASSERT_EQ(report.streams.size(), 1u);
            EXPECT_EQ(report.streams[0]["codec_type"], "audio");
            EXPECT_FALSE(report.packets.empty());
            EXPECT_EQ(DecodeErrors(file), "");
        }
    }
    std::printf("%d files lacked the pictures, %d were removed\n", lacking, removed);
}

// Under a sanitizer the bound still tells a prompt stop from one that waits for the encode.
constexpr int kCtrlCLimitMs = ZELTO_INSTRUMENTED ? 5000 : 1000;

struct Interruption {
    ToolResult result;
    int status = -1;
    int milliseconds = 0; // from Ctrl-C to the program's end
    bool told = false;    // whether the script told those two
};

// Runs `program` and presses Ctrl-C `pause` seconds after it has begun to write `file`. The keys
// reach its whole process group, as from a terminal.
Interruption CtrlCAfter(const fs::path& file, const std::string& pause, const Command& program)
{
    const char* script = R"(file=$1 pause=$2; shift 2
        setsid "$@" & pid=$!
        while kill -0 $pid 2>/dev/null && [ ! -s "$file" ]; do sleep 0.01; done
        sleep "$pause"
        sent=$(date +%s%N)
        kill -s INT -- -$pid
        wait $pid; status=$?
        echo "ended with $status after $(( ($(date +%s%N) - sent) / 1000000 )) ms" >&2)";
    Interruption interruption{RunTool(Command{"sh", "-c", script, "sh", file, pause} + program)};
    const std::string& errors = interruption.result.errors;
    const std::size_t ended = errors.find("ended with ");
    interruption.told = ended != std::string::npos &&
                        std::sscanf(errors.c_str() + ended, "ended with %d after %d ms",
                                    &interruption.status, &interruption.milliseconds) == 2;
    return interruption;
}

TEST_P(Road, CtrlCAtAnyMomentEndsItWithinASecondAndLeavesAFileThatPlays)
{
    constexpr int kMoments = 20;
    const fs::path clip = LosslessClip(folder / "in.mkv", 120);
    const ProfileOutput profiles[] = {
        {"50000004", "out.mp4"}, {"60000004", "out.mp4"}, {"80000002", "out.avi"}};
    const unsigned seed = RandomSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int slowest = 0;
    std::vector<std::string> lacking; // the moments whose file lacks a stream, and what was said
    for (int moment = 0; moment < kMoments; ++moment) {
        const auto& [profile, name] = profiles[moment % std::size(profiles)];
        const fs::path file = folder / std::to_string(moment) / name;
        fs::create_directory(file.parent_path());
        const std::string pause = std::to_string(random() % 1500 / 1000.0);
        SCOPED_TRACE(std::string(profile) + " interrupted " + pause + " s after its file began");
        const auto [result, status, milliseconds, told] = CtrlCAfter(
            file, pause, Program() + Words(GetParam()) + Command{"--profile", profile, clip, file});
        ASSERT_TRUE(told) << result.errors;
        EXPECT_EQ(status, 1) << result.errors;
        EXPECT_LT(milliseconds, kCtrlCLimitMs);
        slowest = std::max(slowest, milliseconds);
        // Every stream that the file holds has something to decode; one that had not begun is
        // left out.
        if (exists(file)) {
            EXPECT_EQ(DecodeErrors(file), "");
        }
        // The streams end together, and the file says how long they last. An interrupt may come
        // before a stream has begun, which the file then lacks; those moments are told apart.
        const ProbeReport report = exists(file) ? Probe(file) : ProbeReport{};
        const std::vector<double> ends = StreamEnds(report);
        if (ends.size() < 2) {
            lacking.push_back(std::string(profile) + " at " + pause + " s, " +
                              std::to_string(ends.size()) + " of 2 streams: " + result.errors);
            continue;
        }
        EXPECT_NEAR(ends[0], ends[1], 0.5);
        EXPECT_NEAR(report.format.Real("duration"), std::ranges::max(ends), 0.1);
    }
    RecordProperty("slowest_exit_ms", slowest);
    std::printf("The slowest of %d ended %d ms after its interrupt\n", kMoments, slowest);
    std::printf("%zu of them left a file without every stream\n", lacking.size());
    for (const std::string& moment : lacking)
        std::printf("  %s\n", moment.c_str());
    EXPECT_LT(lacking.size(), std::size_t(kMoments)) << "no moment left a file with both streams";
}

// A slide: one picture shown for the whole length, beside pink noise in stereo, as the recording
// of a talk may have it.
fs::path MakeSlide(const fs::path& file, int seconds)
{
    const std::string length = std::to_string(seconds);
    return MakeClip(file, "-f lavfi -i color=blue:s=160x120:r=1/" + length +
                              " -f lavfi -i anoisesrc=r=48000:c=pink:a=0.1 -t " + length +
                              " -c:v libx264 -c:a aac -shortest");
}

TEST_P(Road, CtrlCAtAnyMomentOfASlideEndsEveryStreamAtTheCut)
{
    constexpr int kMoments = 6;
    const fs::path slide = MakeSlide(folder / "slide.mkv", 600);
    const unsigned seed = RandomSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int moment = 0; moment < kMoments; ++moment) {
        const char* profile = moment % 2 ? "50000004" : "60000004";
        const fs::path file = folder / std::to_string(moment) / "out.mp4";
        fs::create_directory(file.parent_path());
        // Late enough for the encoders to have given out their first pictures.
        const std::string pause = std::to_string(0.5 + random() % 3000 / 1000.0);
        SCOPED_TRACE(std::string(profile) + " interrupted " + pause + " s after its file began");
        const auto [result, status, milliseconds, told] =
            CtrlCAfter(file, pause,
                       Program() + Words(GetParam()) + Command{"--profile", profile, slide, file});
        ASSERT_TRUE(told) << result.errors;
        EXPECT_EQ(status, 1) << result.errors;
        EXPECT_LT(milliseconds, kCtrlCLimitMs);
        EXPECT_EQ(DecodeErrors(file), "");
        // The slide ends at the cut, where the sound does, not where it would have ended.
        const ProbeReport report = Probe(file);
        const std::vector<double> ends = StreamEnds(report);
        ASSERT_THAT(ends, SizeIs(2)) << result.errors;
        EXPECT_NEAR(ends[0], ends[1], 0.5);
        EXPECT_NEAR(report.format.Real("duration"), std::ranges::max(ends), 0.1);
    }
}

// A slide whose file states only a frame's time for it, as a file of variable rate may: the
// first picture is shown for `seconds`, and 10 s of pictures at 25 a second follow it.
fs::path MakeSlideTimedAsAFrame(const fs::path& file, int seconds)
{
    const std::string shown = std::to_string(seconds);
    return MakeClip(file, "-f lavfi -i testsrc=s=160x120:r=25 -f lavfi -i sine=r=48000 "
                          "-vf select=eq(n\\,0)+gte(t\\," +
                              shown + ") -fps_mode vfr -t " + std::to_string(seconds + 10) +
                              " -c:v libx264 -c:a aac");
}

TEST_P(Road, CtrlCInASlideTimedAsAFrameEndsEveryStreamAtTheCut)
{
    const fs::path slide = MakeSlideTimedAsAFrame(folder / "slide.mp4", 60);
    for (const char* pause : {"0.5", "1.5"}) {
        SCOPED_TRACE(std::string("interrupted ") + pause + " s after its file began");
        const auto [result, status, milliseconds, told] = CtrlCAfter(
            output, pause,
            Program() + Words(GetParam()) + Command{"--profile", "60000004", slide, output});
        ASSERT_TRUE(told) << result.errors;
        EXPECT_EQ(status, 1) << result.errors;
        EXPECT_LT(milliseconds, kCtrlCLimitMs);
        const ProbeReport report = Probe(output);
        const std::vector<double> ends = StreamEnds(report);
        ASSERT_THAT(ends, SizeIs(2)) << result.errors;
        EXPECT_NEAR(ends[0], ends[1], 0.5);
        EXPECT_NEAR(report.format.Real("duration"), std::ranges::max(ends), 0.1);
        fs::remove(output);
    }
}

// The length that an interrupted run says its kept file has, or -1 where it says none.
double LengthSaidKept(const std::string& errors, const fs::path& file)
{
    const std::string kept = ToolArgument(file).text + " is kept, with ";
    const std::size_t at = errors.find(kept);
    double seconds = -1;
    if (at != std::string::npos)
        std::sscanf(errors.c_str() + at + kept.size(), "%lf s of video and audio", &seconds);
    return seconds;
}

// Only the second pass of two writes the file, which is then kept as one pass keeps it. The first
// is interrupted half a second after the program has named the profile, which it does just before
// it starts, over an hour of pictures.
TEST_P(Road, CtrlCInOnePassOrEitherOfTwoSaysWhatBecomesOfTheFile)
{
    const fs::path hour = MakeClip(folder / "hour.mkv", "-f lavfi -i color=blue:s=160x120:r=1/3600 "
                                                        "-t 3600 -c:v libx264");
    const fs::path clip = LosslessClip(folder / "clip.mkv", 120);
    const fs::path named = folder / "profile.txt";
    const Command onePass = Words(GetParam() + std::string(" --profile 60000004"));
    const Command twoPasses = onePass + Command{"--two-pass"};
    // The program's standard output goes to `named`.
    const Command naming =
        Command{"sh", "-c", R"(named=$1; shift; exec "$@" >"$named")", "sh", named};
    const struct {
        fs::path waitFor;
        Command program;
        std::string message;
        bool fileKept;
    } cases[] = {
        {named, naming + Program() + twoPasses + kSmall + Command{hour, output},
         "zelto-encode: interrupted in the first pass, so " + ToolArgument(output).text +
             " is not written: cancelled (0x80004004)",
         false},
        {output, Program() + twoPasses + kSmall + Command{clip, output},
         "zelto-encode: interrupted, so " + ToolArgument(output).text + " is kept, with ", true},
        {output, Program() + onePass + kSmall + Command{clip, output},
         "zelto-encode: interrupted, so " + ToolArgument(output).text + " is kept, with ", true},
    };
    for (const auto& [waitFor, program, message, fileKept] : cases) {
        SCOPED_TRACE(message);
        const auto [result, status, milliseconds, told] = CtrlCAfter(waitFor, "0.5", program);
        ASSERT_TRUE(told) << result.errors;
        EXPECT_EQ(status, 1) << result.errors;
        EXPECT_LT(milliseconds, kCtrlCLimitMs);
        EXPECT_THAT(result.errors, HasSubstr(message));
        // What the encoder library says of the pictures that the cut left out is no error.
        EXPECT_THAT(result.errors, Not(HasSubstr("x264"))) << result.errors;
        EXPECT_EQ(exists(output), fileKept);
        if (fileKept) {
            EXPECT_EQ(DecodeErrors(output), "");
            // It plays to the length said, which is no guess: the cut comes seconds in.
            const std::vector<double> ends = StreamEnds(Probe(output));
            ASSERT_THAT(ends, SizeIs(2)) << result.errors;
            EXPECT_THAT(LengthSaidKept(result.errors, output),
                        AllOf(Gt(0.5), DoubleNear(std::ranges::max(ends), 0.05)))
                << result.errors;
            EXPECT_THAT(result.errors, HasSubstr(" s of video and audio: cancelled (0x80004004)"));
        }
        fs::remove(output);
    }
}

using SlideCase = std::tuple<const char*, const char*>; // road, profile

class Slide : public Host, public testing::WithParamInterface<SlideCase> {};

std::string SlideName(const testing::TestParamInfo<SlideCase>& info)
{
    const auto& [road, profile] = info.param;
    return std::string(*road ? "Builder" : "Sink") + '_' + profile;
}

INSTANTIATE_TEST_SUITE_P(Host, Slide,
                         testing::Combine(testing::Values("", "--builder"),
                                          testing::Values("60000004", "50000004", "70000002")),
                         SlideName);

// The encoders code thousands of pictures of one slide, and the sound beside them many times
// faster; before the muxer, the sound keeps to the pictures made, though the slide's file states
// only a frame's time for it.
TEST_P(Slide, KeepsTheSoundBesideItInFileOrder)
{
    const auto& [road, profile] = GetParam();
    constexpr int kShown = ZELTO_INSTRUMENTED ? 100 : 200;
    const fs::path slide = MakeSlideTimedAsAFrame(folder / "slide.mp4", kShown);
    ToolOutput(Program() + Words(road) + Command{"--profile", profile, slide, output});
    const ProbeReport report = Probe(output);
    EXPECT_LT(MostAheadInFileOrder(report), 3);
    EXPECT_THAT(StreamEnds(report), AllOf(SizeIs(2), Each(DoubleNear(kShown + 10, 0.1))));
}

TEST_F(Host, ListsAllProfilesAndRefusesANameThatSeveralShare)
{
    std::istringstream lines(ToolOutput(Program() + Command{"--list"}));
    std::multiset<std::string> ids;
    for (std::string line; std::getline(lines, line);)
        ids.insert(line.substr(0, line.find(' ')));
    EXPECT_EQ(ids.size(), 74u);
    EXPECT_EQ(ids.count("6000000C"), 1u);

    const fs::path clip = MakeClip(folder / ToPath(L"\u00FC \u65E5.mkv"), kPictures + "-t 0.2");
    const struct {
        const char* name;
        std::vector<const char*> choices;
    } shared[] = {
        {"avc",
         {"5 profiles are called avc", "80000003  NVIDIA CUDA", "80000005  ATI Stream",
          "90000003  software AVC", "C0000001  Intel Media SDK", "E0000001  Media Foundation"}},
        {"PSP AVC",
         {"5 profiles are called PSP AVC", "60000007  software AVC", "B0000004  NVIDIA CUDA",
          "C0000002  Intel Media SDK", "D0000001  ATI Stream", "E0000002  Media Foundation"}},
    };
    for (const auto& [name, choices] : shared) {
        const ToolResult result = Run({"--profile", name, clip, output});
        EXPECT_EQ(result.status, 2) << name;
        for (const char* choice : choices)
            EXPECT_THAT(result.errors, HasSubstr(choice));
        EXPECT_FALSE(exists(output)) << name;
    }

    // A name that one profile has, in another case. The files' names are not ASCII.
    const fs::path named = folder / ToPath(L"\u0416 \U0001F3AC.mp4");
    EXPECT_THAT(ToolOutput(Program() + kSmall + Command{"--profile", "ipod avc", clip, named}),
                AllOf(HasSubstr("Profile: iPod AVC"), HasSubstr("Video encoder: software AVC")));
    EXPECT_EQ(Probe(named).streams.at(0)["width"], "160");

    // The card's encoder where it can run, and the software one elsewhere.
    EXPECT_THAT(
        ToolOutput(Program() + kSmall + Command{"--profile", "D0000001", clip, output}),
        AnyOf(HasSubstr("Video encoder: software AVC"), HasSubstr("Video encoder: ATI Stream")));
    EXPECT_EQ(Probe(output).streams.at(0)["codec_name"], "h264");
}

TEST_F(Host, SaysWhyAHardwareEncoderIsPassedOver)
{
    // The reason is the system object's own text, after the property's key where that is not
    // named as the encoder is.
    const fs::path clip = MakeClip(folder / "in.mkv", kPictures + "-t 0.2");
    const struct {
        const char* profile;
        const char* encoder;
        const char* key;
    } kCases[] = {{"80000003", "NVIDIA CUDA", ""},
                  {"C0000001", "Intel Media SDK", "INTEL MSDK: "},
                  {"80000005", "ATI Stream", ""},
                  {"E0000001", "Media Foundation", "Microsoft MFT: "}};
    for (const auto& [profile, encoder, key] : kCases) {
        const ToolResult result = Run(kSmall + Command{"--profile", profile, clip, output});
        ASSERT_EQ(result.status, 0) << profile << ' ' << result.errors;
        EXPECT_EQ(Probe(output).streams.at(0)["codec_name"], "h264") << profile;
        // A machine with the device keeps its encoder, and has nothing to say.
        if (result.output.find("Video encoder: " + std::string(encoder)) != std::string::npos) {
            EXPECT_THAT(result.errors, Not(HasSubstr("cannot run here"))) << profile;
            continue;
        }
        EXPECT_THAT(result.output, HasSubstr("Video encoder: software AVC")) << profile;
        const std::string opening = std::string(encoder) + " cannot run here (" + key;
        const std::string closing = "), so the profile uses software AVC";
        const std::size_t from = result.errors.find(opening), to = result.errors.find(closing);
        ASSERT_LT(from, to) << result.errors;
        // Such as "NO CUDA DRIVER", once: never "1", which would have kept the encoder.
        const std::string reason =
            result.errors.substr(from + opening.size(), to - from - opening.size());
        EXPECT_TRUE(reason.size() > 1 &&
                    reason.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ ") == std::string::npos)
            << reason;
    }
    // A profile of the software encoder has nothing to say.
    const ToolResult software = Run(kSmall + Command{"--profile", "Standard AVC", clip, output});
    EXPECT_THAT(software.errors, Not(HasSubstr("cannot run here")));
}

TEST_F(Host, RefusesBadArgumentsBeforeItWritesAnything)
{
    const fs::path clip = MakeClip(folder / "in.mkv", kPictures + kSound + "-t 1");
    const Bytes content = ReadBytes(clip);
    WriteText(folder / "text", "no film");
    WriteText(folder / "large.srt", "");
    resize_file(folder / "large.srt", (16 << 20) + 1);
    const fs::path subtitles = folder / "cues.srt";
    WriteText(subtitles, "1\n00:00:00,000 --> 00:00:01,000\nHello\n");
    const std::string there = ToolArgument(folder.Path()).text;
    const fs::path wide = MakeClip(folder / "wide.mkv", "-f lavfi -i testsrc2=320x240:25 -t 1");
    const fs::path sound = MakeClip(folder / "sound.mka", kSound + "-t 1");
    const fs::path picture = MakeClip(folder / "mark.bmp", "-f lavfi -i color=white:s=64x32 "
                                                           "-frames:v 1");
    const Bytes pictureContent = ReadBytes(picture);
    const Command watermark =
        Words("--set watermark.0:video.watermark.enabled=1 "
              "--set watermark.0:video.watermark.source=0") +
        Command{"--set", "watermark.0:video.watermark.file.name=" + ToolArgument(picture).text};
    const std::string cannotFit = "the profile cannot make a file of that size; ";
    // A mistake in the words of the command is followed by the usage; one that no input could
    // mend is said by its cause alone, on the last line. Either is bad usage.
    enum Said { kWithUsage, kAlone, kFailure };
    struct Case {
        Command arguments;
        Said said;
        std::string reason;
    };
    std::vector<Case> cases = {
        {{clip}, kWithUsage, "one input and one output"},
        {{"--fast", clip, output}, kWithUsage, "unknown option --fast"},
        {{"--profile", "", clip, output},
         kWithUsage,
         "--profile needs a name or an ID, not nothing"},
        {{"--", "--fast", output}, kFailure, "--fast: no such file (0x80070002)"},
        {{"--profile", "Best", clip, output}, kAlone, "no profile is called Best; see --list"},
        {{"--target-size", "5M", clip, output}, kWithUsage, "a number of bytes"},
        {{"--set", "resizer.0:video.size.width=wide", clip, output},
         kAlone,
         "video.size.width cannot be wide"},
        {{"--set", "bogus.0:nokey=1", clip, output}, kAlone, "the profile has no object bogus.0"},
        {{"--set", "resizer.1:video.size.width=640", clip, output},
         kAlone,
         "the profile has no object resizer.1; the closest are resizer.0,"},
        {{"--set", "constraints:a=1", clip, output}, kAlone, "the profile does not let a be set"},
        // A larger target mends the first two; for pictures as small as the clip's, none would.
        {{"--target-size", "100", wide, output}, kAlone, cannotFit + "the smallest that it can"},
        {Words("--two-pass --target-size 10") + Command{wide, output}, kAlone,
         cannotFit + "the smallest that it can plan for is "},
        {{"--target-size", "100", clip, output},
         kFailure,
         cannotFit + "it fits this input to no size at all (0x80004005)"},
        {Words("--profile A0000001 --two-pass") + Command{clip, output}, kAlone,
         "the profile does not allow two passes"},
        {Command{"--profile", "90000005", "--subtitles", subtitles, clip, folder / "out.mkv"},
         kAlone,
         "cannot add the subtitles: only profiles that write MP4, 3GP or QuickTime files take "
         "them"},
        {{"--profile", "80000001", clip, output}, kFailure, "does not encode audio"},
        {{folder / "missing", output}, kFailure, ": no such file (0x80070002)"},
        {{folder / "text", output}, kFailure, "text: the file's format is not valid (0x8004022F)"},
        {{"--subtitles", folder / "large.srt", clip, output}, kFailure, "larger than 16 MiB"},
        {{"--subtitles", folder / "none.srt", clip, output},
         kFailure,
         "cannot read " + ToolArgument(folder / "none.srt").text +
             " (--subtitles): no such file (0x80070002)"},
        {{folder.Path(), output}, kAlone, there + " is a folder, not a file to read"},
        {{clip, folder.Path()}, kAlone, there + " is a folder, not a file to write"},
        {{clip, there + "/./in.mkv"}, kAlone, "the output would overwrite the input"},
        {{"--subtitles", subtitles, clip, subtitles},
         kAlone,
         "the output would overwrite the subtitles"},
        {watermark + Command{clip, picture}, kAlone,
         "the output would overwrite the watermark's picture " + ToolArgument(picture).text +
             " (watermark.0:video.watermark.file.name)"},
        {{"--subtitles", folder.Path(), clip, output},
         kAlone,
         there + " is a folder, not a file of subtitles"},
        {{"--subtitles", subtitles, sound, output},
         kFailure,
         "subtitles need a video stream (0x80004005)"},
        {{clip, there + "/no/out.mp4"}, kFailure, "/no/out.mp4: no such folder (0x80070003)"},
    };
    // A folder that is a file, and one that is there but takes no new file.
    if (!ZELTO_WINDOWS) {
        cases.push_back({{clip, folder / "text" / "out.mp4"},
                         kFailure,
                         "cannot make " + ToolArgument(folder / "text" / "out.mp4").text + " in " +
                             ToolArgument(folder / "text").text +
                             ": it is a file, not a folder (0x8007010B)"});
        cases.push_back({{clip, "/proc/out.mp4"},
                         kFailure,
                         "cannot make /proc/out.mp4 in /proc, a folder that is there; the system "
                         "says: No such file or directory (0x80004005)"});
    }
    for (const auto& [arguments, said, reason] : cases) {
        const ToolResult result = Run(arguments);
        EXPECT_EQ(result.status, said == kFailure ? 1 : 2) << reason;
        EXPECT_THAT(result.errors, HasSubstr(reason));
        if (said == kAlone) {
            const std::size_t last = result.errors.rfind('\n', result.errors.size() - 2) + 1;
            EXPECT_THAT(result.errors.substr(last),
                        AllOf(StartsWith("zelto-encode: " + reason), Not(HasSubstr("(0x"))));
        }
        EXPECT_EQ(result.errors.find("usage:") != std::string::npos, said == kWithUsage) << reason;
        EXPECT_FALSE(exists(output)) << reason;
        EXPECT_FALSE(exists(folder / "out.mkv")) << reason;
    }
    EXPECT_EQ(ReadBytes(clip), content);
    EXPECT_EQ(ReadText(subtitles).substr(0, 2), "1\n");
    EXPECT_EQ(ReadBytes(picture), pictureContent);
}

TEST_F(Host, TwoDashesEndTheOptions)
{
    MakeClip(folder / "-in.mkv", kPictures + kSound + "-t 1");
    // Names that begin with a dash only as they are given, relative to the program's folder.
    const fs::path here = fs::current_path();
    fs::current_path(folder.Path());
    const ToolResult result = Run(kSmall + Command{"--", "-in.mkv", "-out.mp4"});
    fs::current_path(here);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(DecodeErrors(folder / "-out.mp4"), "");
}

// The module only fails to start an encode that lacks them, so the program names them itself.
TEST_P(Road, NamesTheWatermarkOrTheStatisticsFolderThatAnEncodeLacks)
{
    const fs::path clip = MakeClip(folder / "in.mkv", kPictures + kSound + "-t 1");
    const fs::path picture = MakeClip(folder / "mark.bmp", "-f lavfi -i color=white:s=64x32 "
                                                           "-frames:v 1");
    WriteText(folder / "text.bmp", "no picture");
    const auto name = [](const fs::path& path) { return ToolArgument(path).text; };
    const auto watermark = [](const std::string& file) {
        return Words("--set watermark.0:video.watermark.enabled=1 "
                     "--set watermark.0:video.watermark.source=0") +
               Command{"--set", "watermark.0:video.watermark.file.name=" + file};
    };
    const std::string kKey = " (watermark.0:video.watermark.file.name)";
    // The program with the temporary folder that its variable names. Wine sets that variable
    // itself, from its prefix, so there a shell of its own sets it.
    const auto withTemporaryFolder = [](const fs::path& temporary) {
        const std::string variable = ZELTO_TEMP_VARIABLE "=";
        if (!ZELTO_WINDOWS)
            return Command{"env", variable + ToolArgument(temporary).text} + Program();
        Command launcher = Program();
        launcher.pop_back();
        return launcher + Command{"cmd", "/c", "set", variable + temporary.string() + "&&",
                                  ThisModulePath().replace_filename(ZELTO_ENCODE).string()};
    };
    struct Case {
        Command arguments;
        std::wstring statisticsFolder; // none for empty
        int status;
        std::string message;
        Command program = Program();
    };
    std::vector<Case> cases = {
        {watermark(name(picture)), {}, 0, ""},
        {watermark(name(folder / "nosuch.bmp")),
         {},
         1,
         "cannot read the watermark's picture " + name(folder / "nosuch.bmp") + kKey +
             ": no such file (0x80070002)"},
        {watermark(name(folder.Path())),
         {},
         2,
         "the watermark's picture " + name(folder.Path()) + kKey + " is a folder, not a file"},
        {watermark(name(folder / "text.bmp")),
         {},
         1,
         "the watermark's picture " + name(folder / "text.bmp") + kKey +
             " is not a BMP picture that can be read: the file's format is not valid "
             "(0x8004022F)"},
        {watermark(""),
         {},
         2,
         "the watermark's picture is to come from a file, but "
         "watermark.0:video.watermark.file.name names none"},
    };
    // Under Wine a program reads the prefix's registry, which other runs share; on Linux the
    // private one reaches it.
    if (!ZELTO_WINDOWS) {
        const fs::path missing = folder / "no" / "folder";
        cases.push_back({{"--two-pass"},
                         FromPath(missing),
                         1,
                         "cannot make the two-pass statistics in " + name(missing) +
                             " (Encoding.Temp): no such folder (0x80070003)"});
        cases.push_back({{"--two-pass"},
                         FromPath(folder / "text.bmp"),
                         1,
                         "cannot make the two-pass statistics in " + name(folder / "text.bmp") +
                             " (Encoding.Temp): it is a file, not a folder (0x8007010B)"});
        cases.push_back({{"--two-pass"}, FromPath(folder.Path()), 0, ""});
        // A folder that is there, but takes no file.
        cases.push_back({{"--two-pass"},
                         {},
                         1,
                         "cannot make the two-pass statistics in /proc (the temporary folder, from "
                         "TMPDIR), a folder that is there; the system says: No such file or "
                         "directory (0x80004005)",
                         withTemporaryFolder("/proc")});
    }
    // As the program names it, which under Wine is by its Windows name.
    const std::string file =
        ZELTO_WINDOWS ? (folder / "text.bmp").string() : name(folder / "text.bmp");
    cases.push_back({{"--two-pass"},
                     {},
                     1,
                     "cannot make the two-pass statistics in " + file +
                         " (the temporary folder, from " ZELTO_TEMP_VARIABLE
                         "): it is a file, not a folder (0x8007010B)",
                     withTemporaryFolder(folder / "text.bmp")});
    for (const auto& [arguments, statisticsFolder, status, message, program] : cases) {
        SCOPED_TRACE(message);
        std::optional<PrivateRegistry> registry;
        if (!statisticsFolder.empty()) {
            registry.emplace();
            Require(WriteRegistryString(HKEY_CURRENT_USER, L"Software\\ZeltoDigital",
                                        L"Encoding.Temp", statisticsFolder));
        }
        const ToolResult result =
            RunTool(program + Words(GetParam()) + kSmall + arguments + Command{clip, output});
        EXPECT_EQ(result.status, status) << result.errors;
        if (status == 0) {
            EXPECT_EQ(DecodeErrors(output), "");
            fs::remove(output);
            continue;
        }
        EXPECT_THAT(result.errors, HasSubstr("zelto-encode: " + message));
        // Bad usage is said by its cause alone.
        if (status == 2) {
            EXPECT_THAT(result.errors, Not(HasSubstr("(0x")));
        }
        EXPECT_THAT(result.errors, Not(HasSubstr("cannot start"))) << "the output is blamed";
        EXPECT_FALSE(exists(output));
    }
}

TEST_F(Host, NamesTheSmallestFileThatAProfileCanPlanFor)
{
    const fs::path clip =
        MakeClip(folder / "in.mkv", "-f lavfi -i testsrc2=320x240:25 " + kSound + "-t 2 -c:v ffv1");
    const auto encode = [&](LONGLONG bytes) {
        return Run(Command{"--target-size", std::to_string(bytes), clip, output});
    };
    const ToolResult refused = encode(1000);
    EXPECT_EQ(refused.status, 2);
    long long smallest = 0;
    const std::size_t at = refused.errors.find("the smallest that it can plan for is ");
    ASSERT_NE(at, std::string::npos) << refused.errors;
    ASSERT_EQ(std::sscanf(refused.errors.c_str() + at, "the smallest that it can plan for is %lld",
                          &smallest),
              1);
    EXPECT_EQ(encode(smallest - 1).status, 2);
    const ToolResult planned = encode(smallest);
    EXPECT_EQ(planned.status, 0) << planned.errors;
}

TEST_F(Host, APictureOnePixelWideOrHighIsEncoded)
{
    for (const char* size : {"1:8", "8:1", "1:1"}) {
        SCOPED_TRACE(size);
        const fs::path clip = MakeClip(
            folder / "in.mkv", std::string("-y -f lavfi -i color=red:s=8x8:d=0.2 -vf scale=") +
                                   size + ",format=yuv444p -c:v ffv1");
        const ToolResult result = Run(Command{clip, output});
        ASSERT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(DecodeErrors(output), "");
        // The middle of the frame, between the bars that keep the picture's shape.
        const Bytes middle =
            Ffmpeg(Command{"-i", output} + Words("-vf crop=2:2:in_w/2-1:in_h/2-1,scale=1:1 "
                                                 "-frames:v 1 -f rawvideo -pix_fmt rgb24"));
        ASSERT_EQ(middle.size(), 3u);
        EXPECT_THAT(middle, ElementsAre(Gt(200), Lt(60), Lt(60)));
    }
}

// An entry of one of the object's lists is no typo, and is added without that warning; once every
// setting is in, one whose number is not below its list's count is said to take no effect.
TEST_F(Host, AKeyThatAnObjectLacksIsAddedWithAWarningUnlessItIsAnEntryOfItsLists)
{
    const fs::path clip = MakeClip(folder / "in.mkv", kPictures + "-t 0.2");
    const std::string plugins = "video.plugingraph.0:plugingraph.";
    const std::string module = ToUtf8(FromPath(ThisModulePath().parent_path() / "plug-ins" /
                                               ModuleFileName(L"BrightnessPlugin")));
    const struct {
        std::vector<std::string> settings;
        const char* warning;           // nullptr for none
        const char* profile = nullptr; // the default
    } cases[] = {
        {{"resizer.0:video.size.widht=640"},
         "resizer.0 had no key video.size.widht, so it is added; the closest are "
         "video.size.width, "},
        {{plugins + "name.0=bright"},
         "video.plugingraph.0:plugingraph.name.0 takes no effect, as "
         "video.plugingraph.0:plugingraph.count is 0: set it to 1 or more"},
        {{plugins + "clsid.3={5B0E7C52-93A1-4D6E-8F27-C41D0A6B39E8}"},
         "plugingraph.clsid.3 takes no effect, as video.plugingraph.0:plugingraph.count is 0: set "
         "it to 4 or more"},
        {{plugins + "path.12=/nowhere"},
         "plugingraph.path.12 takes no effect, as video.plugingraph.0:plugingraph.count is 0: set "
         "it to 13 or more"},
        {{plugins + "count=1", plugins + "name.0=bright", plugins + "name.1=dark"},
         "plugingraph.name.1 takes no effect, as video.plugingraph.0:plugingraph.count is 1: "
         "set it to 2 or more"},
        // As the documents give it, also with the count last.
        {{plugins + "count=1", plugins + "name.0=bright", plugins + "path.0=" + module}, nullptr},
        {{plugins + "name.0=bright", plugins + "path.0=" + module, plugins + "count=1"}, nullptr},
        {{plugins + "nmae.0=bright"},
         "video.plugingraph.0 had no key plugingraph.nmae.0, so it is added"},
        {{plugins + "name.x=bright"},
         "video.plugingraph.0 had no key plugingraph.name.x, so it is added"},
        {{plugins + "count=1"},
         "the plug-in entry 0 of video.plugingraph.0 is left out: it names no plug-in; set "
         "video.plugingraph.0:plugingraph.path.0 or plugingraph.clsid.0"},
        // The list reads plugingraph.name.1.
        {{plugins + "count=2", plugins + "name.01=bright"},
         "video.plugingraph.0 had no key plugingraph.name.01, so it is added"},
        {{"resizer.0:plugingraph.name.0=bright"},
         "resizer.0 had no key plugingraph.name.0, so it is added"},
        {{"filtergraph:audio.stream.codec.9=aac"},
         "filtergraph:audio.stream.codec.9 takes no effect, as filtergraph:audio.stream.count "
         "is 8: set it to 10 or more"},
        {{"filtergraph:video.stream.codec.1=mpeg4"},
         "filtergraph:video.stream.codec.1 takes no effect, as filtergraph:video.stream.count "
         "is 1: set it to 2 or more"},
        {{"filtergraph:audio.stream.codec.0=aac"}, nullptr},
        {{"chapters:chapters.count=2", "chapters:chapter.text.1=End"}, nullptr},
        {{"chapters:chapter.text.1=End"},
         "chapters:chapter.text.1 takes no effect, as chapters:chapters.count is 1: set it to 2 or "
         "more"},
        // A list within an entry of another counts its own entries: the AAC modes, not the codecs.
        {{"codec:codec.audio.mode.name.aac.1=he"}, nullptr, "50000006"},
    };
    for (const auto& [settings, warning, profile] : cases) {
        Command command = profile ? kSmall + Command{"--profile", profile} : kSmall;
        for (const std::string& setting : settings)
            command = command + Command{"--set", setting};
        const ToolResult result = Run(command + Command{clip, output});
        const std::string row = settings.back();
        EXPECT_EQ(result.status, 0) << row << "\n" << result.errors;
        const std::string said = warning ? warning : "";
        EXPECT_THAT(result.errors, HasSubstr(said)) << row;
        // Nor any warning of the other kind.
        for (const char* kind : {"had no key", "takes no effect"}) {
            if (said.find(kind) == std::string::npos) {
                EXPECT_THAT(result.errors, Not(HasSubstr(kind))) << row;
            }
        }
        EXPECT_EQ(Probe(output).streams.at(0)["width"], "160") << row;
    }
}

double MeanLuma(const fs::path& file)
{
    const Bytes luma = Ffmpeg({"-i", file, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray"});
    return luma.empty() ? 0 : std::accumulate(luma.begin(), luma.end(), 0.0) / double(luma.size());
}

// A module that the loader passes over is named with the reason.
TEST_F(Host, UsesAPluginNamedByItsPathAloneAndSaysWhenNoneIsThere)
{
    const fs::path clip = MakeClip(folder / "in.mkv", kPictures + kSound + "-t 0.2");
    ToolOutput(Program() + kSmall + Command{clip, folder / "plain.mp4"});
    const fs::path bin = ThisModulePath().parent_path(), plugins = bin / "plug-ins";
    const fs::path installed = plugins / ModuleFileName(L"BrightnessPlugin");
    const std::wstring tag = FromPath(folder.Path().filename());
    // A hard link has to stay on the module's own disk; it lies outside the plug-in folder.
    const fs::path linked = bin / ModuleFileName(L"linked-" + tag);
    fs::create_hard_link(installed, linked);
    std::wstring capitals(kModuleExtension);
    std::ranges::transform(capitals, capitals.begin(), towupper);
    const fs::path up = plugins / (L"Up-" + tag + capitals);
    fs::copy_file(installed, up);
    // Made by the machine's own tool, as Wine makes no symbolic link but follows one.
    const fs::path outside = folder / ModuleFileName(L"Outside"),
                   out = plugins / ModuleFileName(L"out-" + tag);
    fs::copy_file(installed, outside);
    ToolOutput({"ln", "-s", outside, out});
    // The folder named through a link, as a shell's $PWD may name it.
    const fs::path throughLink = folder / "plug-ins";
    ToolOutput({"ln", "-s", plugins, throughLink});
    const fs::path unloadable = plugins / ModuleFileName(L"Text-" + tag),
                   unlisting = plugins / ModuleFileName(L"Marking-" + tag);
    WriteText(unloadable, "no module");
    fs::copy_file(bin / ModuleFileName(L"MarkingModule"), unlisting);
    const ScopeGuard remove([&] {
        fs::remove(linked);
        fs::remove(up);
        fs::remove(unloadable);
        fs::remove(unlisting);
        fs::remove(fs::path(unlisting) += ".loaded");
        RunTool({"rm", "-f", out, throughLink});
    });
    const auto named = [](const fs::path& file) { return ToUtf8(FromPath(file)); };
    const std::string passed = " is passed over, as ";
    std::error_code error;
    const struct {
        const char* list;
        fs::path module;
        std::string said; // empty where it is used
    } cases[] = {
        {"video.plugingraph.0", installed, ""},
        {"video.plugingraph.0", folder / ModuleFileName(L"BrightnessPlugin"),
         "no installed video plug-in is at " + named(folder / ModuleFileName(L"BrightnessPlugin"))},
        {"video.plugingraph.0", linked,
         named(linked) + passed + "it lies outside the plug-in folder " + named(plugins)},
        {"video.plugingraph.0", up,
         named(up) + passed + "its name does not end in " + ToUtf8(kModuleExtension) +
             ", in lower case"},
        {"video.plugingraph.0", out,
         named(out) + passed + "it leads out of the plug-in folder through a link, to " +
             named(ResolvedPath(outside, error))},
        {"video.plugingraph.0", throughLink / up.filename(),
         named(throughLink / up.filename()) + passed + "its name does not end in " +
             ToUtf8(kModuleExtension) + ", in lower case"},
        {"video.plugingraph.0", unloadable, named(unloadable) + passed + "it does not load"},
        {"video.plugingraph.0", unlisting,
         named(unlisting) + passed + "it has no ZDGetPluginsInfo"},
        // The module has no audio plug-in.
        {"audio.plugingraph.0", installed, named(installed) + " has no audio plug-in"},
    };
    for (const auto& [list, module, said] : cases) {
        const std::string path = named(module);
        const std::string key = std::string(list) + ":plugingraph.";
        const ToolResult result =
            Run(kSmall + Command{"--set", key + "count=1", "--set", key + "name.0=bright", "--set",
                                 key + "path.0=" + path, clip, output});
        ASSERT_EQ(result.status, 0) << result.errors;
        // The example adds 32 to the luma, which grey stretches to 37, and less where it is near
        // white.
        EXPECT_NEAR(MeanLuma(output) - MeanLuma(folder / "plain.mp4"), said.empty() ? 36 : 0, 2)
            << path;
        if (said.empty()) {
            EXPECT_THAT(result.errors, Not(HasSubstr("left out"))) << path;
            continue;
        }
        const std::string line =
            "the plug-in bright of " + std::string(list) + " is left out: " + said;
        // The reason alone, not one of several that it may be.
        EXPECT_THAT(result.errors, AllOf(HasSubstr(line), Not(HasSubstr(line + ", or ")))) << path;
    }
}

TEST_F(Host, EncodesSubtitlesOfManyCuesThatAllOverlap)
{
    const fs::path clip = MakeClip(folder / "in.mkv", kPictures + "-t 1");
    WriteText(folder / "stacked.srt", OverlappingSubRip(160'000));
    ToolOutput(Program() + kSmall + Command{"--subtitles", folder / "stacked.srt", clip, output});
    const ProbeReport report = Probe(output);
    ASSERT_EQ(report.streams.at(1)["codec_name"], "dvd_subtitle");
    // One for each picture, each stacking the cues begun by then, the first 10 ms apart; the
    // muxer's own empty unit may come first.
    const std::vector<ProbeSection> units = report.PacketsOf(1);
    ASSERT_GE(units.size(), 25u);
    for (std::size_t i = 0; i < 25; ++i)
        EXPECT_NEAR(units[units.size() - 25 + i].Real("pts_time"), 0.01 * double(i), 0.001)
            << "unit " << i;
}

TEST_F(Host, SubtitlesEndNoLaterThanThePicturesAndSound)
{
    constexpr double kMediaEnd = 4;
    const fs::path clip = LosslessClip(folder / "in.mkv", 4);
    const struct {
        const char* name;
        const char* lastCue;
        double cueEnd;
    } cues[] = {
        {"before the end", "00:00:02,500 --> 00:00:03,000", 3},
        {"at the end", "00:00:02,500 --> 00:00:04,000", kMediaEnd},
        {"after the end", "00:00:02,500 --> 00:00:09,000", 9},
    };
    const ProfileOutput outputs[] = {{"Standard", "out.mp4"}, {"H263 3GPP", "out.3gp"}};
    for (const auto& [profile, file] : outputs) {
        for (const auto& [name, lastCue, cueEnd] : cues) {
            SCOPED_TRACE(std::string(profile) + ", the last cue " + name);
            WriteText(folder / "cues.srt", "1\n00:00:00,500 --> 00:00:01,000\nfirst\n\n2\n" +
                                               std::string(lastCue) + "\nlast\n");
            ToolOutput(Program() + Command{"--profile", profile, "--subtitles", folder / "cues.srt",
                                           clip, folder / file});
            const ProbeReport report = Probe(folder / file);
            ASSERT_EQ(report.streams.size(), 3u);
            ASSERT_EQ(report.streams[2]["codec_name"], "dvd_subtitle");
            const double media =
                std::max(report.streams[0].Real("duration"), report.streams[1].Real("duration"));
            EXPECT_NEAR(media, kMediaEnd, 0.05);
            EXPECT_NEAR(report.format.Real("duration"), media, 0.001);
            // The unit's display delay counts in steps of 11 ms.
            EXPECT_NEAR(report.streams[2].Real("duration"), std::min(cueEnd, media), 0.012);
        }
    }
}

TEST_F(Host, AnInputThatIsCutShortIsNotCalledComplete)
{
    // How much of the file is left: enough to finish the output, too little, or too little for
    // even its header to be read.
    enum class Left { Finished, Unfinished, Unreadable };
    const std::map<Left, std::string> kSaid = {
        {Left::Finished,
         "; the output has what could be read: the file ends too soon (0x80040243)"},
        {Left::Unfinished, "; too little was left: "},
        {Left::Unreadable, ", as it is cut short: the file ends too soon (0x80040243)"},
    };
    // What is left of each: shares of the file, its first bytes, or all but its last bytes.
    const struct {
        const char* name;
        std::vector<double> shares;
        std::vector<std::pair<std::uintmax_t, Left>> kept = {};
        std::vector<std::uintmax_t> shortBy = {};
        const char* video = "mpeg4";
    } kFiles[] = {
        // Cut within its header's elements, and within those that say where its others lie.
        {"in.mkv", {0.9}, {{300, Left::Unreadable}, {100, Left::Unreadable}}},
        // Cut within its first box, and within its header, which comes before the media.
        {"in.mp4", {0.9}, {{100, Left::Unreadable}, {30, Left::Unreadable}}},
        // Decoded from its header on, beside the probe.
        {"avc.mp4", {0.9, 0.5}, {}, {}, "libx264 -bf 3"},
        // Nothing at all, as a recording leaves it that was killed before it wrote anything.
        {"in.avi", {0.9, 0.8, 0.1}, {{0, Left::Unreadable}}},
        // Whose sound counts are not to be trusted.
        {"sound.avi", {0.9, 0.4}, {}, {}, "mpeg4 -vn"},
        // These two state their length in a header that FFmpeg does not pass on once it is cut.
        {"in.asf", {0.8, 0.5, 0.1}, {}, {100}},
        {"in.wmv", {0.8}, {{500, Left::Unreadable}, {2048, Left::Unfinished}}},
    };
    for (const auto& [name, shares, kept, shortBy, video] : kFiles) {
        const fs::path clip = MakeClip(folder / name, kPictures + kSound + "-t 2 -c:v " + video +
                                                          " -movflags faststart");
        const std::uintmax_t size = file_size(clip);
        std::vector<std::pair<std::uintmax_t, Left>> lengths = kept;
        for (const double share : shares)
            lengths.emplace_back(static_cast<std::uintmax_t>(share * double(size)), Left::Finished);
        for (const std::uintmax_t bytes : shortBy)
            lengths.emplace_back(size - bytes, Left::Finished);

        const ToolResult whole = Run(kSmall + Command{clip, output});
        EXPECT_EQ(whole.status, 0) << name << ": " << whole.errors;
        EXPECT_EQ(DecodeErrors(output), "") << name;
        const Bytes content = ReadBytes(clip);
        for (const auto& [length, left] : lengths) {
            const std::string cut = std::string(name) + " cut to " + std::to_string(length);
            SCOPED_TRACE(cut + " of " + std::to_string(size));
            const fs::path played = folder / (std::to_string(length) + name + ".mp4");
            WriteBytes(clip, {content.begin(), content.begin() + std::ptrdiff_t(length)});
            const ToolResult result = Run(kSmall + Command{clip, played});
            EXPECT_EQ(result.status, 1);
            EXPECT_THAT(result.errors, HasSubstr(kSaid.at(left)));
            // A movie's index also names what the cut took.
            if (left != Left::Unreadable) {
                EXPECT_THAT(result.errors, HasSubstr(" is cut short or damaged"));
            }
            // An output that could not be finished is not expected to play.
            if (left == Left::Finished) {
                EXPECT_EQ(DecodeErrors(played), "");
            }
        }
    }
}

// The message of a file that is cut short at `length` bytes and still gives an output.
testing::Matcher<std::string> SaysItEndsAt(std::size_t length)
{
    return AllOf(
        HasSubstr(" is cut short or damaged (it ends at byte " + std::to_string(length) + ", "),
        HasSubstr("); the output has what could be read"));
}

// Whether an AVI chunk's id is that of a picture or a sound ("00dc", "01wb").
bool IsMediaChunk(const std::string& id)
{
    return id.ends_with("dc") || id.ends_with("wb");
}

// Where each chunk of an AVI file begins, by its id ("00dc" for a picture of stream 0), those
// inside lists included.
std::vector<std::pair<std::string, std::size_t>> AviChunks(const Bytes& avi)
{
    const auto word = [&](std::size_t at) {
        return std::uint64_t(avi.at(at)) | std::uint64_t(avi.at(at + 1)) << 8 |
               std::uint64_t(avi.at(at + 2)) << 16 | std::uint64_t(avi.at(at + 3)) << 24;
    };
    std::vector<std::pair<std::string, std::size_t>> chunks;
    // In 64 bits, as a size that a list does not state is 2^32 - 1.
    const std::function<void(std::uint64_t, std::uint64_t)> walk = [&](std::uint64_t at,
                                                                       std::uint64_t end) {
        while (at + 8 <= end) {
            const std::string id(avi.begin() + std::ptrdiff_t(at),
                                 avi.begin() + std::ptrdiff_t(at + 4));
            const std::uint64_t size = word(std::size_t(at + 4));
            if (id == "LIST") // to the end of the file, for one that states no size
                walk(at + 12, std::min(at + 8 + size, end));
            else
                chunks.emplace_back(id, std::size_t(at));
            at += 8 + size + size % 2;
        }
    };
    walk(12, avi.size());
    return chunks;
}

TEST_F(Host, AnAviThatLostEvenItsLastPictureIsCutShort)
{
    const fs::path clip =
        MakeClip(folder / "in.avi", kPictures + kSound + "-t 2 -c:v mpeg4 -c:a pcm_s16le");
    const Bytes content = ReadBytes(clip);
    std::vector<std::size_t> pictures;
    std::size_t index = 0;
    for (const auto& [id, at] : AviChunks(content)) {
        if (id == "00dc")
            pictures.push_back(at);
        if (id == "idx1")
            index = at;
    }
    ASSERT_EQ(pictures.size(), 50u);
    ASSERT_GT(index, pictures.back());
    // Without its index the file still holds every picture and sound.
    WriteBytes(clip, {content.begin(), content.begin() + std::ptrdiff_t(index)});
    const ToolResult whole = Run(kSmall + Command{clip, output});
    EXPECT_EQ(whole.status, 0) << whole.errors;
    for (const std::size_t lost : {1, 3, 12}) {
        SCOPED_TRACE(std::to_string(lost) + " pictures lost");
        WriteBytes(clip,
                   {content.begin(), content.begin() + std::ptrdiff_t(pictures.end()[-lost])});
        const ToolResult result = Run(kSmall + Command{clip, output});
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.errors, SaysItEndsAt(pictures.end()[-lost]));
        EXPECT_EQ(DecodeErrors(output), "");
    }
}

TEST_F(Host, AnAviThatFFmpegCopiedIsWholeAndOneThatLacksItsLastPictureIsCut)
{
    // Copied from another file, ffmpeg gives an AVI a time base of half a picture and puts an empty
    // chunk after each one; made by its own encoders at a variable rate, a time base of 1/1000.
    const std::string kJittered = "-vf setpts=N/25/TB+0.013*sin(N)/TB -fps_mode vfr ";
    const struct {
        const char* name;
        std::string recipe;
        const char* made = "in.mp4"; // and copied into the AVI; none where it is encoded there
        std::uint32_t start = 0;     // of the pictures, as their stream header states it
    } kCases[] = {
        {"H.264 with B-pictures", kPictures + kSound + "-c:v libx264 -c:a aac"},
        {"H.264 without B-pictures", kPictures + kSound + "-c:v libx264 -bf 0 -c:a aac"},
        {"MPEG-4", kPictures + kSound + "-c:v mpeg4 -c:a aac"},
        {"MJPEG from QuickTime", kPictures + kSound + "-c:v mjpeg -c:a pcm_s16le", "in.mov"},
        {"30000/1001", "-f lavfi -i testsrc2=160x120:30000/1001 " + kSound + "-c:v libx264"},
        {"H.264 at a variable rate", kPictures + kSound + kJittered + "-c:v libx264 -c:a aac"},
        {"MPEG-4 at a variable rate, in 1/1000",
         kPictures + kSound + kJittered + "-enc_time_base 1:1000 -c:v mpeg4 -c:a mp3", nullptr},
        // Ten pictures later, more than a lost picture's two units.
        {"H.264 starting later", kPictures + kSound + "-c:v libx264 -c:a aac", "in.mp4", 20},
    };
    for (int number = 0; const auto& [name, recipe, made, start] : kCases) {
        SCOPED_TRACE(name);
        const std::string stem = std::to_string(number++);
        const fs::path avi = folder / (stem + ".avi");
        if (made)
            MakeClip(avi,
                     "-i " + ToolArgument(MakeClip(folder / (stem + made), recipe + " -t 3")).text +
                         " -c copy");
        else
            MakeClip(avi, recipe + " -t 3");
        const double seconds = Probe(avi).streams.at(0).Real("duration");

        Bytes content = ReadBytes(avi);
        if (start) {
            const auto chunks = AviChunks(content);
            const auto header =
                std::ranges::find(chunks, "strh", &std::pair<std::string, std::size_t>::first);
            ASSERT_NE(header, chunks.end());
            // After the header's type, handler, flags, priority, language, initial frames,
            // scale and rate.
            for (std::size_t i = 0; i < 4; ++i)
                content.at(header->second + 8 + 28 + i) = std::uint8_t(start >> (8 * i));
        }
        std::size_t index = 0, last = 0;
        for (const auto& [id, at] : AviChunks(content)) {
            if (id == "idx1")
                index = at;
            else if (id == "00dc" && !std::all_of(&content.at(at + 4), &content.at(at + 8),
                                                  [](std::uint8_t byte) { return byte == 0; }))
                last = at;
        }
        ASSERT_GT(index, last);
        // Whole, and without its index, after which nothing is lost but the empty chunks' entries.
        std::vector<std::size_t> kept;
        for (const std::size_t length : {content.size(), index}) {
            WriteBytes(avi, {content.begin(), content.begin() + std::ptrdiff_t(length)});
            const ToolResult whole = Run(kSmall + Command{avi, output});
            EXPECT_EQ(whole.status, 0)
                << length << " of " << content.size() << ": " << whole.errors;
            const std::vector<std::size_t> counts = PacketCounts(output);
            ASSERT_THAT(counts, SizeIs(2));
            // Pictures come out at the profile's rate, up to the end of the last one put in.
            EXPECT_GE(StreamEnds(Probe(output)).at(0), seconds - 0.01);
            if (!kept.empty()) {
                EXPECT_EQ(counts, kept) << "without the index";
            }
            kept = counts;
        }
        WriteBytes(avi, {content.begin(), content.begin() + std::ptrdiff_t(last)});
        const ToolResult cut = Run(kSmall + Command{avi, output});
        EXPECT_EQ(cut.status, 1);
        EXPECT_THAT(cut.errors, SaysItEndsAt(last));
        EXPECT_EQ(DecodeErrors(output), "");
    }
}

// The AVI with the media of its movi list wrapped in `levels` record lists, each within the one
// before, and without the index that follows them.
Bytes NestInRecordLists(const Bytes& avi, std::size_t levels)
{
    const auto word = [&](std::size_t at) {
        return std::uint32_t(avi.at(at)) | std::uint32_t(avi.at(at + 1)) << 8 |
               std::uint32_t(avi.at(at + 2)) << 16 | std::uint32_t(avi.at(at + 3)) << 24;
    };
    const auto put = [](Bytes& bytes, std::string_view id, std::size_t size,
                        std::string_view type) {
        bytes.insert(bytes.end(), id.begin(), id.end());
        for (std::size_t i = 0; i < 4; ++i)
            bytes.push_back(std::uint8_t(size >> (8 * i)));
        bytes.insert(bytes.end(), type.begin(), type.end());
    };
    std::size_t at = 12;
    while (std::string(avi.begin() + std::ptrdiff_t(at), avi.begin() + std::ptrdiff_t(at + 4)) !=
               "LIST" ||
           std::string(avi.begin() + std::ptrdiff_t(at + 8),
                       avi.begin() + std::ptrdiff_t(at + 12)) != "movi")
        at += 8 + word(at + 4) + word(at + 4) % 2;
    const std::size_t media = word(at + 4) - 4;
    Bytes nested(avi.begin(), avi.begin() + std::ptrdiff_t(at));
    put(nested, "LIST", 4 + 12 * levels + media, "movi");
    for (std::size_t level = levels; level-- > 0;)
        put(nested, "LIST", 4 + 12 * level + media, "rec ");
    nested.insert(nested.end(), avi.begin() + std::ptrdiff_t(at + 12),
                  avi.begin() + std::ptrdiff_t(at + 12 + media));
    const std::size_t riff = nested.size() - 8;
    for (std::size_t i = 0; i < 4; ++i)
        nested[4 + i] = std::uint8_t(riff >> (8 * i));
    return nested;
}

TEST_F(Host, AnAviWhosePicturesNestInRecordListsIsCountedWholeAndCutWhenItLacksTheLast)
{
    const fs::path avi = folder / "in.avi";
    MakeClip(avi,
             "-i " +
                 ToolArgument(MakeClip(folder / "in.mp4", kPictures + kSound + "-t 2 -c:v libx264"))
                     .text +
                 " -c copy");
    const Bytes content = ReadBytes(avi);
    std::size_t index = 0, last = 0;
    for (const auto& [id, at] : AviChunks(content)) {
        if (id == "idx1")
            index = at;
        else if (id == "00dc" && (content.at(at + 4) | content.at(at + 5) | content.at(at + 6)))
            last = at;
    }
    ASSERT_GT(index, last);
    WriteBytes(avi, {content.begin(), content.begin() + std::ptrdiff_t(index)});
    ASSERT_EQ(Run(kSmall + Command{avi, output}).status, 0);
    const std::vector<std::size_t> flat = PacketCounts(output);

    // Deep enough to overflow the stack of a walk that calls itself for each list.
    constexpr std::size_t kLevels = 400'000;
    const Bytes nested = NestInRecordLists(content, kLevels);
    WriteBytes(avi, nested);
    const ToolResult whole = Run(kSmall + Command{avi, output});
    EXPECT_EQ(whole.status, 0) << whole.errors;
    EXPECT_EQ(PacketCounts(output), flat);
    WriteBytes(avi, {nested.begin(), nested.begin() + std::ptrdiff_t(last + 12 * kLevels)});
    const ToolResult cut = Run(kSmall + Command{avi, output});
    EXPECT_EQ(cut.status, 1);
    EXPECT_THAT(cut.errors, SaysItEndsAt(last + 12 * kLevels));
}

TEST_F(Host, AnAviWrittenIntoAPipeIsWholeAndOneEndingWithinAChunkIsCut)
{
    // Unable to go back to its header, ffmpeg leaves the sizes unstated and a guess for each
    // stream's length, and writes no index.
    const fs::path made = MakeClip(folder / "in.mp4", kPictures + kSound + "-t 2 -c:v libx264");
    const fs::path seekable =
        MakeClip(folder / "seekable.avi", "-i " + ToolArgument(made).text + " -c copy");
    ASSERT_EQ(Run(kSmall + Command{seekable, output}).status, 0);
    const std::vector<std::size_t> kept = PacketCounts(output);

    const Bytes content = Ffmpeg(Words("-i") + Command{made} + Words("-c copy -f avi"));
    const fs::path avi = folder / "in.avi";
    WriteBytes(avi, content);
    const ToolResult whole = Run(kSmall + Command{avi, output});
    EXPECT_EQ(whole.status, 0) << whole.errors;
    EXPECT_EQ(PacketCounts(output), kept);

    std::map<std::string, std::size_t> last; // the last chunk of each stream that holds anything
    for (const auto& [id, at] : AviChunks(content)) {
        if (IsMediaChunk(id))
            last[id] = content.at(at + 4) | content.at(at + 5) | content.at(at + 6) ? at : last[id];
    }
    ASSERT_THAT(last, SizeIs(2));
    for (const auto& [id, at] : last) {
        SCOPED_TRACE("cut within the last " + id);
        WriteBytes(avi, {content.begin(), content.begin() + std::ptrdiff_t(at + 10)});
        const ToolResult cut = Run(kSmall + Command{avi, output});
        EXPECT_EQ(cut.status, 1);
        EXPECT_THAT(cut.errors, SaysItEndsAt(at + 10));
        EXPECT_EQ(DecodeErrors(output), "");
    }
    // As a recording leaves it that was killed before its first packet.
    const auto chunks = AviChunks(content);
    const auto media =
        std::ranges::find_if(chunks, [](const auto& chunk) { return IsMediaChunk(chunk.first); });
    ASSERT_NE(media, chunks.end());
    WriteBytes(avi, {content.begin(), content.begin() + std::ptrdiff_t(media->second)});
    const ToolResult empty = Run(kSmall + Command{avi, output});
    EXPECT_EQ(empty.status, 1);
    EXPECT_THAT(empty.errors, HasSubstr(" is cut short"));
}

// As a recording leaves it that was made at its full size ahead and never wholly written: zeros, or
// 0xFF as erased flash reads, from within a chunk to the end. Where fill takes no more of a chunk
// than its data may end in, only the decoder that fails there tells.
TEST_F(Host, AnAviWrittenIntoAPipeWhoseTailIsFillFromWithinAChunkIsCutAndNamesTheStream)
{
    const fs::path made = MakeClip(folder / "in.mp4", kPictures + kSound + "-t 2 -c:v libx264");
    const Bytes content = Ffmpeg(Words("-i") + Command{made} + Words("-c copy -f avi"));
    const fs::path avi = folder / "in.avi";
    WriteBytes(avi, content);
    ASSERT_EQ(Run(kSmall + Command{avi, output}).status, 0);
    const std::vector<std::size_t> whole = PacketCounts(output);
    // The first chunk of a stream from some way into the file on that holds more than its last
    // bytes, which a codec's data may end in.
    const auto chunkAfter = [&](std::size_t hundredths, std::string_view kind) {
        for (const auto& [id, at] : AviChunks(content)) {
            const std::size_t size = content[at + 4] | content[at + 5] << 8;
            if (at >= content.size() * hundredths / 100 && id.ends_with(kind) && size > 128)
                return std::pair(at, size);
        }
        throw std::runtime_error("no chunk");
    };
    const auto [picture, pictureSize] = chunkAfter(50, "dc");
    const auto [sound, soundSize] = chunkAfter(70, "wb");
    const auto [lateSound, lateSoundSize] = chunkAfter(90, "wb");
    const struct {
        std::size_t from;
        std::uint8_t fill;
        const char* said;
    } kCases[] = {
        {picture + 8 + pictureSize / 2, 0x00, "it lacks the video stream 0 from "},
        {picture + 6, 0xFF, "it lacks the video stream 0 from "},
        {sound + 8 + soundSize / 2, 0xFF, "it lacks the audio stream 1 from "},
        {lateSound + 8 + lateSoundSize - 4, 0x00, "it lacks the audio stream 1 from "},
    };
    for (const auto& [from, fill, said] : kCases) {
        SCOPED_TRACE(std::to_string(from) + " of " + std::to_string(content.size()));
        const ToolResult result = RunFilled(content, from, fill, avi);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.errors, HasSubstr(" is cut short or damaged ("));
        EXPECT_THAT(result.errors, HasSubstr(said));
        EXPECT_THAT(result.errors, HasSubstr(" to its end"));
        ASSERT_TRUE(fs::exists(output)) << result.errors;
        EXPECT_EQ(DecodeErrors(output), "");
        const std::vector<std::size_t> kept = PacketCounts(output);
        ASSERT_THAT(kept, SizeIs(2));
        EXPECT_THAT(kept, ElementsAre(Le(whole[0]), Le(whole[1])));
        EXPECT_NE(kept, whole);
    }
}

TEST_F(Host, AMatroskaFileWrittenLiveIsWholeAndOneCutBeforeItsMediaIsCutShort)
{
    // Written into a pipe, its segment states no size; a cut before its first cluster leaves
    // every element whole.
    const Bytes content =
        Ffmpeg(Words(kPictures + kSound + "-t 2 -c:v libx264 -c:a aac -f matroska"));
    const fs::path live = folder / "live.mkv";
    WriteBytes(live, content);
    const ToolResult whole = Run(kSmall + Command{live, output});
    EXPECT_EQ(whole.status, 0) << whole.errors;
    EXPECT_THAT(PacketCounts(output), SizeIs(2));
    constexpr std::array<std::uint8_t, 4> kCluster{0x1F, 0x43, 0xB6, 0x75};
    const auto cluster = std::ranges::search(content, kCluster);
    ASSERT_FALSE(cluster.empty());
    WriteBytes(live, {content.begin(), cluster.begin()});
    const ToolResult cut = Run(kSmall + Command{live, output});
    EXPECT_EQ(cut.status, 1);
    EXPECT_THAT(cut.errors, HasSubstr(" (its header ends before its media), as it is cut short"));
}

// An element of a Matroska file: its id as stored, where it starts, where its content starts and
// how large that is.
struct Element {
    std::uint64_t id;
    std::size_t at, body, size;
    std::size_t End() const { return body + size; }
};

constexpr std::uint64_t kSegment = 0x1853'8067, kCluster = 0x1F43'B675;

// The elements that follow each other from `at` to `end`; one of unknown size runs to `end`.
std::vector<Element> Elements(const Bytes& file, std::size_t at, std::size_t end)
{
    const auto number = [&](std::size_t& from, bool keepMarker) {
        const auto length = std::size_t(std::countl_zero(file.at(from))) + 1;
        std::uint64_t value = keepMarker ? file[from] : file[from] & (0xFFu >> length);
        for (std::size_t i = 1; i < length; ++i)
            value = value << 8 | file.at(from + i);
        const bool unknown = !keepMarker && value == (std::uint64_t{1} << (7 * length)) - 1;
        from += length;
        return unknown ? UINT64_MAX : value;
    };
    std::vector<Element> elements;
    while (at < end) {
        Element element{.at = at};
        element.id = number(at, true);
        const std::uint64_t size = number(at, false);
        element.body = at;
        element.size = std::size_t(std::min<std::uint64_t>(size, end - at));
        elements.push_back(element);
        at = element.End();
    }
    return elements;
}

// A Void element of `size` bytes in all, as writers pad with: an id, a size of 8 bytes, zeros.
Bytes Void(std::size_t size)
{
    Bytes element{0xEC, 0x01};
    for (int shift = 48; shift >= 0; shift -= 8)
        element.push_back(std::uint8_t((size - 9) >> shift));
    element.resize(size);
    return element;
}

TEST_F(Host, AMatroskaFileWhoseTailCannotBeReadIsCutShortAndOnePaddedIsWhole)
{
    const struct {
        const char* name;
        std::string recipe;
        bool live = false; // written into a pipe: a segment of unknown size, and no cues
    } kWriters[] = {
        {"in.mkv", "-c:v mpeg4 -c:a libvorbis"},
        {"in.webm", "-c:v libvpx -c:a libopus -cluster_size_limit 20000"},
        {"cues_first.mkv", "-c:v libx264 -g 12 -c:a aac -write_crc32 0 -reserve_index_space 2000"},
        {"live.mkv", "-c:v libx264 -c:a aac -f matroska", true},
        {"live.webm", "-c:v libvpx -c:a libopus -f webm", true},
    };
    // What becomes of the file: the tail from a point on written over, or padding added: a Void,
    // a block of zeros, or a few zeros or 0xFF bytes as a copy or a tagger leaves them.
    enum class Tail {
        Zeros,
        Void,
        VoidAfterSegment,
        VoidInSegment,
        ZerosAfterSegment,
        FewZerosAfter,
        FewOnesAfter
    };
    enum class From { MidBlock, Block, LastCluster, End };
    const struct {
        const char* name;
        Tail tail;
        From from;
        bool whole;
    } kCases[] = {
        {"zeros from within a block", Tail::Zeros, From::MidBlock, false},
        {"zeros from a block of the last cluster", Tail::Zeros, From::Block, false},
        {"a void from within a block", Tail::Void, From::MidBlock, false},
        {"a void from a block of the last cluster", Tail::Void, From::Block, false},
        {"a void over the last cluster", Tail::Void, From::LastCluster, false},
        {"a void after the segment", Tail::VoidAfterSegment, From::End, true},
        {"a void at the end of the segment", Tail::VoidInSegment, From::End, true},
        {"zeros after the segment", Tail::ZerosAfterSegment, From::End, true},
        {"16 zeros after the segment", Tail::FewZerosAfter, From::End, true},
        {"32 bytes of 0xFF after the segment", Tail::FewOnesAfter, From::End, true},
    };
    constexpr std::size_t kPadding = 4096;
    for (const auto& [name, recipe, live] : kWriters) {
        const fs::path file = folder / name;
        const std::string made = kPictures + kSound + "-t 2 " + recipe;
        if (live)
            WriteBytes(file, Ffmpeg(Words(made)));
        else
            MakeClip(file, made);
        const Bytes content = ReadBytes(file);
        const ToolResult original = Run(kSmall + Command{file, output});
        ASSERT_EQ(original.status, 0) << name << ": " << original.errors;
        const std::vector<std::size_t> kept = PacketCounts(output);
        ASSERT_THAT(kept, SizeIs(2));

        const std::vector<Element> top = Elements(content, 0, content.size());
        ASSERT_THAT(top, SizeIs(2));
        const Element& segment = top[1];
        ASSERT_EQ(segment.id, kSegment);
        const std::vector<Element> children = Elements(content, segment.body, segment.End());
        const auto last =
            std::ranges::find(children.rbegin(), children.rend(), kCluster, &Element::id);
        ASSERT_NE(last, children.rend());
        const Element& cluster = *last;
        const std::vector<Element> blocks = Elements(content, cluster.body, cluster.End());
        const Element& block = blocks.at(blocks.size() / 2);
        {
            // Damage that the demuxer passes over, with more to read after it, is warned of.
            SCOPED_TRACE(std::string(name) + ", zeros over a block of the first cluster");
            const Element& first = *std::ranges::find(children, kCluster, &Element::id);
            ASSERT_NE(&first, &cluster);
            const Element inner = Elements(content, first.body, first.End()).at(3);
            Bytes damaged = content;
            std::fill(damaged.begin() + std::ptrdiff_t(inner.at),
                      damaged.begin() + std::ptrdiff_t(inner.End()), 0);
            WriteBytes(file, damaged);
            const ToolResult result = Run(kSmall + Command{file, output});
            EXPECT_EQ(result.status, 0) << result.errors;
            EXPECT_THAT(result.errors,
                        HasSubstr("parts of " + ToolArgument(file).text + " could not be decoded"));
            EXPECT_THAT(PacketCounts(output), SizeIs(2));
        }
        for (const auto& [what, tail, from, padded] : kCases) {
            // A void from a block of a cluster that ends the segment crosses nothing, and one
            // over the last cluster of a file without an index is no more than padding. Zeros
            // after a live file, as many as blocks of its media take, may be media written over.
            if (tail == Tail::Void && ((from == From::Block && cluster.End() == segment.End()) ||
                                       (from == From::LastCluster && live)))
                continue;
            const bool whole = padded && !(live && tail == Tail::ZerosAfterSegment);
            SCOPED_TRACE(std::string(name) + ", " + what);
            const std::size_t at = from == From::MidBlock      ? block.body + block.size / 2
                                   : from == From::Block       ? block.at
                                   : from == From::LastCluster ? cluster.at
                                                               : content.size();
            Bytes changed(content.begin(), content.begin() + std::ptrdiff_t(at));
            const Bytes added = tail == Tail::Zeros               ? Bytes(content.size() - at)
                                : tail == Tail::Void              ? Void(content.size() - at)
                                : tail == Tail::ZerosAfterSegment ? Bytes(kPadding)
                                : tail == Tail::FewZerosAfter     ? Bytes(16)
                                : tail == Tail::FewOnesAfter      ? Bytes(32, 0xFF)
                                                                  : Void(kPadding);
            changed.insert(changed.end(), added.begin(), added.end());
            if (tail == Tail::VoidInSegment && !live) {
                const std::size_t size = segment.size + kPadding;
                for (std::size_t i = 0; i < 7; ++i)
                    changed.at(segment.body - 1 - i) = std::uint8_t(size >> (8 * i));
            }
            WriteBytes(file, changed);
            const ToolResult result = Run(kSmall + Command{file, output});
            if (whole) {
                EXPECT_EQ(result.status, 0) << result.errors;
                EXPECT_EQ(PacketCounts(output), kept);
                continue;
            }
            EXPECT_EQ(result.status, 1);
            // With what the cut took, or where the file can no longer be read.
            EXPECT_THAT(result.errors, HasSubstr(" is cut short or damaged ("));
            EXPECT_THAT(PacketCounts(output), SizeIs(2));
            EXPECT_EQ(DecodeErrors(output), "");
        }
    }
}

TEST_F(Host, AnAviCutWithinItsHeaderIsCutShort)
{
    const fs::path clip = MakeClip(folder / "in.avi", kPictures + kSound + "-t 2 -c:v mpeg4");
    const Bytes content = ReadBytes(clip);
    const auto chunks = AviChunks(content);
    const auto media =
        std::ranges::find(chunks, "00dc", &std::pair<std::string, std::size_t>::first);
    ASSERT_NE(media, chunks.end());
    for (std::size_t length = 40; length < media->second + 8; length += 200) {
        SCOPED_TRACE(std::to_string(length) + " of a header of " + std::to_string(media->second));
        RunCut(content, length, clip);
    }
}

TEST_F(Host, ARiffFileCutWithinItsFirstBytesIsCutShortAndSaysWhatIsMissing)
{
    const struct {
        const char* name;
        std::string recipe;
        std::vector<std::size_t> lengths;
    } kFiles[] = {
        // An id alone, with its size, and within the type that tells an AVI from a WAV.
        {"in.avi", kPictures + kSound + "-t 1 -c:v mpeg4", {4, 8, 10, 11}},
        // Within the 44 bytes of a plain header, and within the tags that ffmpeg puts after it.
        {"in.wav", kSound + "-t 1", {8, 12, 30, 43, 44, 60}},
    };
    for (const auto& [name, recipe, lengths] : kFiles) {
        const fs::path clip = MakeClip(folder / name, recipe);
        const Bytes content = ReadBytes(clip);
        for (const std::size_t length : lengths) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(length));
            const ToolResult result = RunCut(content, length, clip);
            EXPECT_THAT(result.errors, HasSubstr(" (its header ends before its media), as it is "
                                                 "cut short"));
        }
    }
}

TEST_F(Host, AnAviWhoseIndexPlacesSamplesPastItsEndIsCutShort)
{
    // As a tool leaves it that mends a cut file's sizes and puts its index back after what is
    // left: every size agrees with the file, but the index lists what the cut took.
    const fs::path clip =
        MakeClip(folder / "in.avi", kPictures + kSound + "-t 2 -c:v mpeg4 -c:a pcm_s16le");
    const Bytes content = ReadBytes(clip);
    const auto chunks = AviChunks(content);
    const auto index =
        std::ranges::find(chunks, "idx1", &std::pair<std::string, std::size_t>::first);
    ASSERT_NE(index, chunks.end());
    const auto cut = std::prev(index, 12);
    ASSERT_TRUE(IsMediaChunk(cut->first));
    const auto put = [](Bytes& bytes, std::size_t at, std::size_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            bytes.at(at + i) = std::uint8_t(value >> (8 * i));
    };
    Bytes mended(content.begin(), content.begin() + std::ptrdiff_t(cut->second));
    // The media list's type, after its size.
    constexpr std::string_view kMedia = "movi";
    const auto media = std::size_t(std::ranges::search(content, kMedia).begin() - content.begin());
    put(mended, media - 4, mended.size() - media);
    mended.insert(mended.end(), content.begin() + std::ptrdiff_t(index->second), content.end());
    put(mended, 4, mended.size() - 8);
    WriteBytes(clip, mended);
    const ToolResult result = Run(kSmall + Command{clip, output});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.errors,
                HasSubstr(" is cut short or damaged (its index places samples past "
                          "the end of the file); the output has what could be read"));
    EXPECT_THAT(PacketCounts(output), SizeIs(2));
    EXPECT_EQ(DecodeErrors(output), "");
}

struct Box {
    std::string type;
    std::size_t at;
    std::size_t size;
};

// The boxes of a movie from `at` on, up to `end`: its top-level ones by default.
std::vector<Box> Boxes(const Bytes& movie, std::size_t at = 0, std::size_t end = SIZE_MAX)
{
    std::vector<Box> boxes;
    for (end = std::min(end, movie.size()); at + 8 <= end;) {
        const std::size_t size = std::size_t(movie[at]) << 24 | std::size_t(movie[at + 1]) << 16 |
                                 std::size_t(movie[at + 2]) << 8 | movie[at + 3];
        boxes.push_back({std::string(movie.begin() + std::ptrdiff_t(at + 4),
                                     movie.begin() + std::ptrdiff_t(at + 8)),
                         at, size});
        if (size < 8)
            break;
        at += size;
    }
    return boxes;
}

// A test's name for the file that it is given, whose dot a name cannot hold.
std::string TestNameOfFile(const testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    std::ranges::replace(name, '.', '_');
    return name;
}

Box FindBox(const Bytes& movie, std::string_view type)
{
    const std::vector<Box> boxes = Boxes(movie);
    const auto box = std::ranges::find(boxes, type, &Box::type);
    if (box == boxes.end())
        throw std::runtime_error("no " + std::string(type) + " box");
    return *box;
}

// A file of no samples, as sox writes it, as ffmpeg writes RF64 into a pipe, as oggenc codes it
// (a packet that decodes to nothing, in a file of some milliseconds), and an MP4 whose tracks list
// none, is said to be empty, and the file that the muxer began is not kept.
TEST_F(Host, AnInputWithoutSamplesIsEmptyAndLeavesNoFile)
{
    const fs::path wave = folder / "empty.wav", piped = folder / "piped.wav";
    ToolOutput(Command{"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "trim", "0", "0"});
    const fs::path vorbis = folder / "empty.ogg";
    ToolOutput(Command{"oggenc", "-Q", wave, "-o", vorbis});
    const Bytes rf64 = Ffmpeg(Words("-f lavfi -i anullsrc -t 0 -f wav -rf64 always"));
    WriteBytes(piped, rf64);
    // A header first, whose sample tables are then emptied, and its lengths with them.
    Bytes content =
        ReadBytes(MakeClip(folder / "in.mp4", kPictures + kSound +
                                                  "-t 1 -c:v mpeg4 -c:a aac "
                                                  "-use_editlist 0 -movflags faststart"));
    const std::function<void(std::size_t, std::size_t)> empty = [&](std::size_t at,
                                                                    std::size_t end) {
        const std::map<std::string, std::size_t> counts = {
            {"stts", 12}, {"stss", 12}, {"ctts", 12}, {"stsc", 12}, {"stco", 12},
            {"stsz", 16}, {"mvhd", 24}, {"tkhd", 28}, {"mdhd", 24}};
        for (const Box& box : Boxes(content, at, end)) {
            if (const auto count = counts.find(box.type); count != counts.end())
                std::fill_n(content.begin() + std::ptrdiff_t(box.at + count->second), 4, 0);
            else if (std::set<std::string>{"moov", "trak", "mdia", "minf", "stbl"}.contains(
                         box.type))
                empty(box.at + 8, box.at + box.size);
        }
    };
    empty(0, content.size());
    const fs::path movie = folder / "empty.mp4";
    WriteBytes(movie, content);
    ASSERT_THAT(Probe(movie).streams, SizeIs(2));

    for (const fs::path& input : {wave, piped, vorbis, movie}) {
        SCOPED_TRACE(input);
        const ToolResult result = Run(Command{input, output});
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.errors, HasSubstr(ToolArgument(input).text + " is empty"));
        EXPECT_THAT(result.errors, HasSubstr("so " + ToolArgument(output).text + " is not kept"));
        for (const char* invented : {"cut short", "not valid"})
            EXPECT_THAT(result.errors, Not(HasSubstr(invented)));
        EXPECT_FALSE(exists(output));
    }
}

// Files that state how much sound they hold, cut where it would begin: nothing of them can be
// read, and they are cut short rather than empty.
TEST_F(Host, ASoundFileCutWhereItsSamplesBeginIsCutShortAndLeavesNoFile)
{
    constexpr std::size_t kSampleBytes = 8000 * 2; // a second of 16-bit samples at 8 kHz
    for (const char* name : {"in.caf", "in.aiff", "in.au"}) {
        SCOPED_TRACE(name);
        if (!ReadsFormatOf(name))
            continue;
        const Bytes content = ReadBytes(
            MakeClip(folder / name, "-f lavfi -i sine=r=8000 -t 1 -c:a pcm_s16be -bitexact"));
        const ToolResult result =
            RunCut(content, content.size() - kSampleBytes, folder / (std::string("cut.") + name));
        EXPECT_THAT(result.errors, HasSubstr("nothing of it could be read, so " +
                                             ToolArgument(output).text + " is not kept"));
        EXPECT_FALSE(exists(output));
    }
}

class MovieCut : public Host, public testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Host, MovieCut,
                         testing::Values("header_last.mp4", "header_first.mp4", "in.mov", "in.3gp"),
                         TestNameOfFile);

TEST_P(MovieCut, ACutAnywhereInTheHeaderIsSaidAndKeepsOnlyWholeStreams)
{
    const std::string name = GetParam();
    const bool first = name == "header_first.mp4";
    const std::string video = name == "in.3gp" ? "-c:v h263 -s 176x144 -c:a aac -ar 16000 -ac 1"
                                               : "-c:v libx264 -c:a aac";
    const fs::path clip = MakeClip(folder / name, kPictures + kSound + "-t 1 " + video +
                                                      (first ? " -movflags faststart" : ""));
    ASSERT_EQ(Run(kSmall + Command{clip, output}).status, 0);
    const std::vector<std::size_t> whole = PacketCounts(output);
    ASSERT_THAT(whole, SizeIs(2));

    const Bytes content = ReadBytes(clip);
    const std::vector<Box> boxes = Boxes(content);
    const auto header = std::ranges::find(boxes, "moov", &Box::type);
    ASSERT_NE(header, boxes.end());
    ASSERT_EQ(header == boxes.end() - 1, !first);
    std::vector<std::size_t> trackEnds;
    for (const Box& box : Boxes(content, header->at + 8, header->at + header->size)) {
        if (box.type == "trak")
            trackEnds.push_back(box.at + box.size);
    }
    ASSERT_THAT(trackEnds, SizeIs(whole.size()));
    const fs::path cut = folder / ("cut_" + name);
    for (std::size_t length = header->at; length < header->at + header->size; length += 40) {
        SCOPED_TRACE(std::to_string(length) + " of " + std::to_string(content.size()));
        const ToolResult result = RunCut(content, length, cut);
        if (length == header->at && !first) {
            EXPECT_THAT(result.errors, HasSubstr("no index of its samples"));
        }
        // Of a header after the media, the tracks that the cut leaves whole are encoded.
        const auto wholeTracks = std::size_t(
            std::ranges::count_if(trackEnds, [&](std::size_t end) { return end <= length; }));
        const std::size_t expected = first ? 0 : wholeTracks;
        if (wholeTracks == whole.size()) {
            EXPECT_THAT(result.errors, Not(HasSubstr("lacks any from stream")));
        }
        ASSERT_EQ(fs::exists(output), expected > 0) << result.errors;
        if (expected == 0)
            continue;
        // What is there is whole, and what is not is named.
        EXPECT_EQ(DecodeErrors(output), "");
        const std::vector<std::size_t> kept = PacketCounts(output);
        EXPECT_EQ(kept, std::vector(whole.begin(), whole.begin() + std::ptrdiff_t(expected)));
        for (std::size_t lost = expected; lost < whole.size(); ++lost)
            EXPECT_THAT(result.errors, HasSubstr("stream " + std::to_string(lost)));
    }
}

class MovieZeroed : public Host, public testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Host, MovieZeroed,
                         testing::Values("header_last.mp4", "chapters.mp4", "in.mov",
                                         "timecode.mov"),
                         TestNameOfFile);

// As a file made at its full size leaves it whose header was never wholly written: the header
// after the media keeps its size, but its bytes from within the sound's track on are zeros, or
// 0xFF as erased flash reads, from any byte, of a box's header too.
TEST_P(MovieZeroed, AHeaderEndingInZerosIsCutShortAndKeepsTheTracksBeforeThem)
{
    const std::string name = GetParam();
    const fs::path chapters = folder / "chapters.txt";
    WriteText(chapters, ";FFMETADATA1\n"
                        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=One\n"
                        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=3000\ntitle=Two\n");
    const std::string extra = name == "chapters.mp4"   ? "-map 0 -map 1 -map_chapters 2 "
                              : name == "timecode.mov" ? "-timecode 01:00:00:00 -write_tmcd on "
                                                       : "";
    const fs::path clip = folder / name;
    const Command inputs = name == "chapters.mp4" ? Command{"-i", chapters} : Command{};
    ToolOutput(Words("ffmpeg -v error " + kPictures + kSound) + inputs +
               Words(extra + "-t 1 -c:v libx264 -c:a aac") + Command{clip});
    ASSERT_EQ(Run(kSmall + Command{clip, output}).status, 0);
    const std::vector<std::size_t> whole = PacketCounts(output);
    ASSERT_THAT(whole, SizeIs(2));

    const Bytes content = ReadBytes(clip);
    const Box header = FindBox(content, "moov");
    ASSERT_EQ(header.at + header.size, content.size());
    std::vector<Box> tracks;
    for (const Box& box : Boxes(content, header.at + 8, header.at + header.size)) {
        if (box.type == "trak")
            tracks.push_back(box);
    }
    ASSERT_GE(tracks.size(), 2u);
    const Box& sound = tracks[1];
    const struct {
        std::size_t from;
        std::uint8_t fill;
        std::string said;
    } kCases[] = {
        // Past its handler, within its sample tables.
        {sound.at + sound.size * 3 / 4, 0x00,
         "ends in zeros within the track of the audio stream 1"},
        {sound.at + sound.size * 3 / 4, 0xFF,
         "ends in 0xFF bytes within the track of the audio stream 1"},
        // Within the track's own header, which then says nothing of what it was.
        {sound.at + 5, 0x00,
         "ends in zeros after the track of stream 0, and may lack any from "
         "stream 1 on"},
        {sound.at + 2, 0xFF,
         "ends in 0xFF bytes after the track of stream 0, and may lack any "
         "from stream 1 on"},
    };
    for (const auto& [from, fill, said] : kCases) {
        SCOPED_TRACE(said);
        const ToolResult result = RunFilled(content, from, fill, clip);
        EXPECT_EQ(result.status, 1) << result.errors;
        EXPECT_THAT(result.errors, HasSubstr("is cut short or damaged (its header " + said +
                                             ", as a file made at its full size and never wholly "
                                             "written leaves it); the output has what could be "
                                             "read"));
        ASSERT_TRUE(fs::exists(output)) << result.errors;
        EXPECT_EQ(DecodeErrors(output), "");
        EXPECT_THAT(PacketCounts(output), ElementsAre(whole[0]));
    }
}

TEST_F(Host, AMovieWithTooFewBytesForABoxAfterItsLastIsWhole)
{
    const fs::path clip = MakeClip(folder / "in.mp4", kPictures + kSound + "-t 1 -c:v libx264");
    ASSERT_EQ(Run(kSmall + Command{clip, output}).status, 0);
    const std::vector<std::size_t> whole = PacketCounts(output);
    const Bytes content = ReadBytes(clip);
    for (const Bytes& padding : {Bytes{'\n'}, Bytes(4, 0), Bytes(7, 0)}) {
        SCOPED_TRACE(std::to_string(padding.size()) + " bytes after the last box");
        Bytes padded = content;
        padded.insert(padded.end(), padding.begin(), padding.end());
        WriteBytes(clip, padded);
        const ToolResult result = Run(kSmall + Command{clip, output});
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(PacketCounts(output), whole);
    }
}

void Append(Bytes& bytes, std::string_view text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

void AppendLittleEndian(Bytes& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i, value >>= 8)
        bytes.push_back(std::uint8_t(value));
}

// An ID3v1 tag, as taggers put it at the end of whatever file they are given.
Bytes Id3v1Tag()
{
    Bytes tag;
    Append(tag, "TAG");
    for (const std::string_view field : {"A title", "An artist", "An album"}) {
        Append(tag, field);
        tag.resize(tag.size() + 30 - field.size());
    }
    Append(tag, "2024");
    tag.resize(127);
    tag.push_back(12); // the genre
    return tag;
}

// An APEv2 tag of one item, between its header and its footer.
Bytes ApeTag()
{
    Bytes item;
    const std::string_view value = "A title";
    AppendLittleEndian(item, std::uint32_t(value.size()));
    AppendLittleEndian(item, 0);
    Append(item, "Title");
    item.push_back(0);
    Append(item, value);
    constexpr std::uint32_t kHasHeader = 1u << 31, kIsHeader = 1u << 29;
    const auto frame = [&](std::uint32_t flags) {
        Bytes bytes;
        Append(bytes, "APETAGEX");
        AppendLittleEndian(bytes, 2000);
        AppendLittleEndian(bytes, std::uint32_t(item.size() + 32));
        AppendLittleEndian(bytes, 1);
        AppendLittleEndian(bytes, flags);
        bytes.resize(bytes.size() + 8);
        return bytes;
    };
    Bytes tag = frame(kHasHeader | kIsHeader);
    tag.insert(tag.end(), item.begin(), item.end());
    const Bytes footer = frame(kHasHeader);
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

class MovieTail : public Host, public testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Host, MovieTail, testing::Values("in.mp4", "in.mov", "in.m4a"),
                         TestNameOfFile);

TEST_P(MovieTail, AMovieWithDataAfterItsLastBoxOrChaptersAfterItsMediaIsWhole)
{
    const std::string name = GetParam();
    const bool sound = name.ends_with(".m4a");
    // Of inputs that end by themselves, so that ffmpeg leaves the chapters as long as they are.
    const std::string media = std::string(sound ? "" : "-f lavfi -i testsrc2=160x120:25:d=2 ") +
                              "-f lavfi -i sine=440:r=48000:d=2 ";
    const std::string codecs = sound ? " -c:a aac" : " -c:v libx264 -c:a aac";
    const fs::path clip = MakeClip(folder / name, media + codecs);
    ASSERT_EQ(Run(kSmall + Command{clip, output}).status, 0);
    const std::vector<std::size_t> whole = PacketCounts(output);
    ASSERT_THAT(whole, SizeIs(sound ? 1 : 2));
    const auto expectWhole = [&](const fs::path& input) {
        std::error_code gone;
        fs::remove(output, gone);
        const ToolResult result = Run(kSmall + Command{input, output});
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_THAT(result.errors, Not(HasSubstr("cut short")));
        EXPECT_EQ(PacketCounts(output), whole);
    };

    // What taggers, downloaders and copies leave after the last box.
    Bytes text;
    Append(text, "Downloaded with a tool that notes its name here\r\n");
    const struct {
        const char* name;
        Bytes tail;
    } kTails[] = {
        {"text", text},
        {"an ID3v1 tag", Id3v1Tag()},
        {"an APEv2 tag", ApeTag()},
        {"zeros", Bytes(1000, 0)},
        {"0xFF bytes", Bytes(1000, 0xFF)},
    };
    const Bytes content = ReadBytes(clip);
    const fs::path tailed = folder / ("tailed_" + name);
    for (const auto& [kind, tail] : kTails) {
        SCOPED_TRACE(std::string(kind) + " after the last box");
        Bytes bytes = content;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        WriteBytes(tailed, bytes);
        expectWhole(tailed);
    }

    // Chapters in a text track of their own, the last running long past the media; and beside
    // the pictures, a track of time codes.
    SCOPED_TRACE("chapters that end after the media");
    const fs::path chapters = folder / "chapters.txt";
    WriteText(chapters, ";FFMETADATA1\n"
                        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
                        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=30000\ntitle=Two\n");
    const fs::path chaptered = folder / ("chaptered_" + name);
    ToolOutput(Words("ffmpeg -v error " + media) + Command{"-i", chapters} +
               Words(std::string("-map_chapters ") + (sound ? "1" : "2") +
                     (sound ? "" : " -timecode 01:00:00:00 -write_tmcd on") + codecs) +
               Command{chaptered});
    const ProbeReport report = Probe(chaptered);
    ASSERT_THAT(report.chapters, SizeIs(2));
    ASSERT_GT(report.format.Real("duration"), 29);
    expectWhole(chaptered);
}

// The movie with the header of the box at `at`, up to `headerEnd`, replaced by one whose 64-bit
// size says `size`.
Bytes WithLargeSize(const Bytes& movie, std::size_t at, std::size_t headerEnd,
                    std::string_view type, std::uint64_t size)
{
    Bytes bytes(movie.begin(), movie.begin() + std::ptrdiff_t(at));
    bytes.insert(bytes.end(), {0, 0, 0, 1});
    Append(bytes, type);
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(std::uint8_t(size >> shift));
    bytes.insert(bytes.end(), movie.begin() + std::ptrdiff_t(headerEnd), movie.end());
    return bytes;
}

// A meta box of the file's own, as some writers put one at the top beside the movie's.
Bytes MetaBox()
{
    const std::string_view xml = "<?xml version=\"1.0\"?><metadata/>";
    Bytes handler = {0, 0, 0, 33};
    Append(handler, "hdlr");
    handler.resize(handler.size() + 8); // a version and flags, then a word predefined as 0
    Append(handler, "xml ");
    handler.resize(handler.size() + 13); // reserved, and an empty name
    Bytes box = {0, 0, 0, std::uint8_t(8 + 4 + handler.size() + 12 + xml.size())};
    Append(box, "meta");
    box.resize(box.size() + 4);
    box.insert(box.end(), handler.begin(), handler.end());
    box.insert(box.end(), {0, 0, 0, std::uint8_t(12 + xml.size())});
    Append(box, "xml ");
    box.resize(box.size() + 4);
    Append(box, xml);
    return box;
}

TEST_F(Host, AMovieIsJudgedByWhatItsBoxesAndItsIndexHold)
{
    const std::string recipe = kPictures + kSound + "-t 2 -c:v libx264 -c:a aac";
    const Bytes last = ReadBytes(MakeClip(folder / "last.mp4", recipe));
    const Bytes first = ReadBytes(MakeClip(folder / "first.mp4", recipe + " -movflags faststart"));
    const fs::path clip = folder / "in.mp4";
    WriteBytes(clip, last);
    ASSERT_EQ(Run(kSmall + Command{clip, output}).status, 0);
    const std::vector<std::size_t> whole = PacketCounts(output);
    ASSERT_THAT(whole, SizeIs(2));

    const Box header = FindBox(last, "moov");
    ASSERT_EQ(header.at + header.size, last.size());
    const Box media = FindBox(first, "mdat");
    const Box padding = FindBox(first, "free"); // as FFmpeg leaves room for a 64-bit size
    ASSERT_EQ(padding.at + padding.size, media.at);
    const Bytes fragments = Ffmpeg(Words(recipe + " -movflags frag_keyframe+empty_moov -f mp4"));
    Bytes tagged = last;
    const Bytes meta = MetaBox();
    tagged.insert(tagged.begin() + std::ptrdiff_t(FindBox(last, "ftyp").size), meta.begin(),
                  meta.end());
    tagged.resize(FindBox(tagged, "mdat").at + FindBox(tagged, "mdat").size / 2);
    // As a phone's own data, of a type that no other writer knows.
    Bytes own = last;
    Bytes ownBox = {0, 0, 0, 24};
    Append(ownBox, "sefd");
    ownBox.resize(24);
    own.insert(own.begin() + std::ptrdiff_t(header.at), ownBox.begin(), ownBox.end());
    Bytes zeroed = first;
    std::fill(zeroed.begin() + std::ptrdiff_t(zeroed.size() * 9 / 10), zeroed.end(), 0);
    // As erased flash reads, over its last hundredth, tenth and third.
    const auto erased = [&](std::size_t hundredths) {
        Bytes bytes = first;
        std::fill(bytes.end() - std::ptrdiff_t(bytes.size() * hundredths / 100), bytes.end(), 0xFF);
        return bytes;
    };
    // After the header: tags that a cut took the end of, and padding that states 2^64 - 1 bytes.
    Bytes cutTags = last;
    cutTags.insert(cutTags.end(), meta.begin(), meta.end());
    cutTags.resize(cutTags.size() - 10);
    Bytes longPadding = last;
    Bytes freeBox = {0, 0, 0, 1};
    Append(freeBox, "free");
    freeBox.resize(freeBox.size() + 8, 0xFF);
    freeBox.resize(freeBox.size() + 20);
    longPadding.insert(longPadding.end(), freeBox.begin(), freeBox.end());

    enum class Kept { Nothing, Whole, Some, Fewer };
    const struct {
        const char* name;
        Bytes bytes;
        int status;
        std::string said;
        Kept kept;
    } kCases[] = {
        // Sizes that would wrap around past 2^64: the tracks of the header are there, its end
        // is not.
        {"a header that states 2^64 - 1 bytes",
         WithLargeSize(last, header.at, header.at + 8, "moov", UINT64_MAX), 1,
         " (its header ends after the track of stream 1, and may lack any from stream 2 on); ",
         Kept::Whole},
        {"a header whose size wraps around",
         WithLargeSize(last, header.at, header.at + 8, "moov", 0 - std::uint64_t(header.at) + 100),
         1, " (its header ends after the track of stream 1, and may lack any from stream 2 on); ",
         Kept::Whole},
        // Whose index places every sample within the file.
        {"media that state 2^64 - 1 bytes",
         WithLargeSize(first, padding.at, media.at + 8, "mdat", UINT64_MAX), 0, "", Kept::Whole},
        {"a fragmented recording killed before its first fragment",
         Bytes(fragments.begin(),
               fragments.begin() + std::ptrdiff_t(FindBox(fragments, "moof").at)),
         1,
         " (it ends after its header, before its first fragment of media, as a recording that "
         "never got any), as it is cut short",
         Kept::Nothing},
        {"a movie with a meta box of its own, cut within its media", tagged, 1,
         " (it has media but no index of its samples, as a recording that never finished), as it "
         "is cut short",
         Kept::Nothing},
        {"a box of the writer's own between the media and the header", own, 0, "", Kept::Whole},
        // Both streams lie side by side in the last tenth.
        {"a movie made at its full size, whose last tenth was never written", zeroed, 1,
         " (the video stream 0 holds only zeros from ", Kept::Some},
        {"a movie made at its full size, whose last tenth was never written, of two streams",
         zeroed, 1, ", and the audio stream 1 holds only zeros from ", Kept::Some},
        {"a movie whose last hundredth is 0xFF bytes", erased(1), 1,
         "the audio stream 1 holds only 0xFF bytes from ", Kept::Fewer},
        {"a movie whose last tenth is 0xFF bytes", erased(10), 1,
         " (the video stream 0 holds only 0xFF bytes from ", Kept::Some},
        {"a movie whose last third is 0xFF bytes", erased(30), 1,
         ", and the audio stream 1 holds only 0xFF bytes from ", Kept::Some},
        {"a movie whose tags after its header are cut", cutTags, 1,
         " (its tags end past the end of the file); the output has what could be read",
         Kept::Whole},
        {"a movie whose padding after its header states more than is there", longPadding, 0, "",
         Kept::Whole},
    };
    for (const auto& [name, bytes, status, said, kept] : kCases) {
        SCOPED_TRACE(name);
        WriteBytes(clip, bytes);
        std::error_code gone;
        fs::remove(output, gone);
        const ToolResult result = Run(kSmall + Command{clip, output});
        EXPECT_EQ(result.status, status) << result.errors;
        EXPECT_THAT(result.errors, HasSubstr(said));
        for (const char* invented : {"not valid", "nothing to encode"})
            EXPECT_THAT(result.errors, Not(HasSubstr(invented)));
        EXPECT_EQ(fs::exists(output), kept != Kept::Nothing) << result.errors;
        if (!fs::exists(output))
            continue;
        if (kept == Kept::Whole) {
            EXPECT_EQ(PacketCounts(output), whole);
        } else if (kept == Kept::Some) {
            EXPECT_THAT(result.errors, HasSubstr("; the output has what could be read"));
            EXPECT_EQ(DecodeErrors(output), "");
            EXPECT_THAT(PacketCounts(output),
                        ElementsAre(AllOf(Gt(0u), Lt(whole[0])), AllOf(Gt(0u), Lt(whole[1]))));
        } else if (kept == Kept::Fewer) {
            EXPECT_EQ(DecodeErrors(output), "");
            const std::vector<std::size_t> counts = PacketCounts(output);
            EXPECT_THAT(counts,
                        ElementsAre(AllOf(Gt(0u), Le(whole[0])), AllOf(Gt(0u), Le(whole[1]))));
            EXPECT_NE(counts, whole);
        }
    }
}

TEST_F(Host, AMovieWhosePcmSoundEndsInSilenceIsWhole)
{
    // PCM codes digital silence as zeros, which only a decoder that fails on them would take for
    // samples that were never written.
    const fs::path clip =
        MakeClip(folder / "in.mov", kPictures + "-f lavfi -i sine=440:r=48000:d=1,apad -t 2 "
                                                "-c:v libx264 -c:a pcm_s16le");
    const ToolResult result = Run(kSmall + Command{clip, output});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_THAT(PacketCounts(output), ElementsAre(Gt(40u), Gt(80u)));
}

TEST_F(Host, AStillImageIsNoRecordingThatNeverFinished)
{
    const fs::path image = MakeClip(folder / "in.avif", kPictures + "-frames:v 1 -c:v libaom-av1 "
                                                                    "-still-picture 1");
    const std::vector<Box> boxes = Boxes(ReadBytes(image));
    ASSERT_EQ(std::ranges::count(boxes, "moov", &Box::type), 0);
    const ToolResult result = Run(kSmall + Command{image, output});
    EXPECT_THAT(result.errors, Not(HasSubstr("cut short")));
    EXPECT_THAT(result.errors, Not(HasSubstr("never finished")));
    // Where the program's libraries decode no AV1, FFmpeg's own reason is all that it can give.
    if (!ZELTO_DECODES_AV1) {
        EXPECT_THAT(result.errors, HasSubstr("the file's format is not valid"));
        return;
    }
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_THAT(PacketCounts(output), ElementsAre(Gt(0u)));
}

TEST_F(Host, AMovieThatNeverGotItsHeaderIsCutShortWithoutAnIndex)
{
    const fs::path clip = MakeClip(folder / "in.mp4", kPictures + kSound + "-t 2 -c:v libx264");
    const Bytes content = ReadBytes(clip);
    const std::vector<Box> boxes = Boxes(content);
    const auto media = std::ranges::find(boxes, "mdat", &Box::type);
    ASSERT_NE(media, boxes.end());
    // As a recorder leaves it when killed: the media's size still 0, for "to the end of the file".
    Bytes recording(content.begin(), content.begin() + std::ptrdiff_t(media->at + media->size));
    std::fill_n(recording.begin() + std::ptrdiff_t(media->at), 4, 0);
    WriteBytes(clip, recording);
    const ToolResult result = Run(kSmall + Command{clip, output});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.errors, HasSubstr("cannot read " + ToolArgument(clip).text +
                                         " (it has media but no index of its samples, as a "
                                         "recording that never finished), as it is cut short"));
}

TEST_F(Host, AnAsfFileCutWithinItsHeaderIsCutShortAndLeavesNoEmptyFile)
{
    const fs::path clip = MakeClip(folder / "in.wmv", kPictures + kSound + "-t 2 -c:v wmv2");
    const Bytes content = ReadBytes(clip);
    std::size_t header = 0; // its size, after its GUID
    for (std::size_t i = 0; i < 8; ++i)
        header |= std::size_t(content.at(16 + i)) << (8 * i);
    // The first bytes of a header tell no more than a GUID; then the media, without their sound.
    for (std::size_t length = 40; length < header + 2000; length += 40) {
        SCOPED_TRACE(std::to_string(length) + " of a header of " + std::to_string(header));
        const ToolResult result = RunCut(content, length, clip);
        if (fs::exists(output)) {
            EXPECT_THAT(PacketCounts(output), Not(SizeIs(0))) << result.errors;
            EXPECT_EQ(DecodeErrors(output), "");
        }
    }
}

TEST_F(Host, AnAsfRecordingThatNeverFinishedIsCutShortUnlessItIsABroadcast)
{
    // Where ffmpeg puts the numbers of the file properties, which follow the header's own fields,
    // and those of the media that follow the header.
    constexpr std::size_t kProperties = 30 + 24;
    constexpr std::size_t kFileSize = kProperties + 16, kPackets = kProperties + 32,
                          kPlayed = kProperties + 40, kSent = kProperties + 48,
                          kPreroll = kProperties + 56, kFlags = kProperties + 64;
    constexpr std::size_t kMediaSize = 16, kMediaPackets = 40; // after where the media start
    constexpr std::uint64_t kMediaHeaderSize = 50;
    const fs::path clip = MakeClip(folder / "in.wmv", kPictures + kSound + "-t 2 -c:v wmv2");
    const Bytes content = ReadBytes(clip);
    ASSERT_EQ(content.at(30), 0xA1) << "the file properties have moved";
    const auto number = [&](std::size_t at) {
        std::uint64_t value = 0;
        for (std::size_t i = 8; i-- > 0;)
            value = value << 8 | content.at(at + i);
        return value;
    };
    // As ffmpeg leaves it when killed: every number as it wrote it before the first packet.
    Bytes recording = content;
    const auto put = [&](std::size_t at, std::uint64_t value, int size = 8) {
        for (int i = 0; i < size; ++i)
            recording.at(at + std::size_t(i)) = std::uint8_t(value >> (8 * i));
    };
    const std::size_t media = std::size_t(number(16));
    for (const std::size_t at : {kFileSize, kPackets, kSent, media + kMediaPackets})
        put(at, 0);
    put(kPlayed, number(kPreroll) * 10'000);
    put(media + kMediaSize, kMediaHeaderSize);
    // A finished file that states its packets is whole, though a writer left out its size.
    Bytes sizeless = content;
    std::fill_n(sizeless.begin() + std::ptrdiff_t(kFileSize), 8, 0);
    const struct {
        bool broadcast;
        double share; // of the file that is left
        const Bytes& file;
    } kCases[] = {{false, 1.0, recording},
                  {false, 0.7, recording},
                  {true, 1.0, recording},
                  {false, 1.0, sizeless}};
    for (const auto& [broadcast, share, file] : kCases) {
        const bool unfinished = !broadcast && &file == &recording;
        SCOPED_TRACE((broadcast ? "a broadcast, " : "") + std::string(unfinished ? "" : "whole, ") +
                     std::to_string(share) + " left");
        put(kFlags, broadcast ? 3 : 2, 4); // seekable, and a broadcast or not
        WriteBytes(clip,
                   {file.begin(), file.begin() + std::ptrdiff_t(share * double(file.size()))});
        const ToolResult result = Run(kSmall + Command{clip, output});
        EXPECT_EQ(result.status, unfinished ? 1 : 0) << result.errors;
        if (unfinished) {
            EXPECT_THAT(result.errors, HasSubstr(" is cut short or damaged (its header states no "
                                                 "size, as a recording that never finished); the "
                                                 "output has what could be read"));
        }
        EXPECT_THAT(PacketCounts(output), SizeIs(2));
        EXPECT_EQ(DecodeErrors(output), "");
    }
}

TEST_F(Host, AnAsfFileWhoseHeaderStatesAWrongSizeIsJudgedByItsObjects)
{
    // Readers pass over the header's own size, which some writers get wrong.
    constexpr std::size_t kHeaderSize = 16;
    const fs::path clip = MakeClip(folder / "in.wmv", kPictures + kSound + "-t 2 -c:v wmv2");
    ASSERT_EQ(Run(kSmall + Command{clip, output}).status, 0);
    const std::vector<std::size_t> kept = PacketCounts(output);
    const Bytes content = ReadBytes(clip);
    for (const std::uint64_t size : {0, 23, 30}) {
        Bytes forged = content;
        for (std::size_t i = 0; i < sizeof size; ++i)
            forged.at(kHeaderSize + i) = std::uint8_t(size >> (8 * i));
        for (const double share : {1.0, 0.5, 0.9}) {
            SCOPED_TRACE("a header of " + std::to_string(size) + " bytes, " +
                         std::to_string(share) + " left");
            const auto left = std::size_t(share * double(forged.size()));
            WriteBytes(clip, {forged.begin(), forged.begin() + std::ptrdiff_t(left)});
            const ToolResult result = Run(kSmall + Command{clip, output});
            if (share == 1.0) {
                EXPECT_EQ(result.status, 0) << result.errors;
                EXPECT_EQ(PacketCounts(output), kept);
                continue;
            }
            EXPECT_EQ(result.status, 1);
            EXPECT_THAT(result.errors, SaysItEndsAt(left));
            EXPECT_EQ(DecodeErrors(output), "");
        }
    }
}

TEST_F(Host, AnAsfFileWhoseTailIsWrittenOverIsCutShortAndOneWithBytesAfterItIsWhole)
{
    const fs::path clip = MakeClip(folder / "in.wmv", kPictures + kSound + "-t 2 -c:v wmv2");
    ASSERT_EQ(Run(kSmall + Command{clip, output}).status, 0);
    const std::vector<std::size_t> kept = PacketCounts(output);
    const Bytes content = ReadBytes(clip);
    const Bytes text = {'T', 'A', 'G', '-', 'T', 'R', 'A', 'I', 'L', 'E', 'R', '\n'};
    const struct {
        const char* name;
        std::size_t from; // where the bytes put in start
        Bytes bytes;
    } kCases[] = {
        {"the last tenth written over with zeros", content.size() * 9 / 10, {}},
        {"zeros after it", content.size(), Bytes(4096)},
        {"text after it", content.size(), text},
    };
    for (const auto& [name, from, bytes] : kCases) {
        SCOPED_TRACE(name);
        Bytes changed(content.begin(), content.begin() + std::ptrdiff_t(from));
        changed.insert(changed.end(), bytes.begin(), bytes.end());
        changed.resize(std::max(changed.size(), content.size()));
        WriteBytes(clip, changed);
        const ToolResult result = Run(kSmall + Command{clip, output});
        if (from == content.size()) {
            EXPECT_EQ(result.status, 0) << result.errors;
            EXPECT_EQ(PacketCounts(output), kept);
            continue;
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.errors, HasSubstr(" is cut short or damaged (it lacks the objects that "
                                             "its header places after its data); the output has "
                                             "what could be read"));
        EXPECT_EQ(DecodeErrors(output), "");
    }
}

TEST_F(Host, AForgedAsfHeaderNeitherCrashesNorCallsACutFileWhole)
{
    // Where the header's numbers lie: FFmpeg puts the file properties first after the header's
    // own fields.
    constexpr std::size_t kHeaderSize = 16;
    constexpr std::size_t kPropertiesSize = 30 + 16; // the first object after the header's own
    constexpr std::size_t kFileSize = 30 + 24 + 16;
    constexpr std::uint64_t kHuge = std::uint64_t{1} << 63;
    const struct {
        const char* name;
        std::size_t at;
        std::uint64_t value;
        double share; // of the file that is left
    } kCases[] = {
        {"a file size beyond the end", kFileSize, 1 << 30, 1.0},
        {"a header size beyond the end", kHeaderSize, kHuge, 0.8},
        {"a file properties object beyond the header", kPropertiesSize, kHuge, 0.8},
        {"a file properties object smaller than its own header", kPropertiesSize, 3, 0.8},
    };
    const fs::path clip = MakeClip(folder / "in.wmv", kPictures + kSound + "-t 2 -c:v mpeg4");
    const Bytes content = ReadBytes(clip);
    ASSERT_EQ(content.at(30), 0xA1) << "the file properties have moved";
    for (const auto& [name, at, value, share] : kCases) {
        SCOPED_TRACE(name);
        Bytes forged(content.begin(), content.begin() + std::ptrdiff_t(share * content.size()));
        for (std::size_t i = 0; i < sizeof value; ++i)
            forged.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
        WriteBytes(clip, forged);
        const ToolResult result = Run(kSmall + Command{clip, output});
        EXPECT_EQ(result.status, 1) << result.errors;
        EXPECT_THAT(result.errors, AnyOf(HasSubstr("cut short"), HasSubstr("not valid")));
    }
}

// Writes a 32-bit size into `bytes` at `at`, as a header holds it.
void PutSize(Bytes& bytes, std::size_t at, std::uint32_t value, std::endian order)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at(order == std::endian::little ? at + i : at + 3 - i) =
            std::uint8_t(value >> (8 * i));
}

// Where the first chunk with this id starts, after the 12 bytes that begin a RIFF or AIFF file.
std::size_t FindChunk(const Bytes& file, std::string_view id)
{
    const auto found = std::search(file.begin() + 12, file.end(), id.begin(), id.end());
    EXPECT_NE(found, file.end()) << id;
    return std::size_t(found - file.begin());
}

// As VLC leaves an AVI that it writes into a pipe: its media list as it began it, its type alone,
// and its RIFF chunk ending there.
void AsVlcLeavesIt(Bytes& avi)
{
    const std::size_t movi = FindChunk(avi, "movi") - 8;
    PutSize(avi, 4, std::uint32_t(movi + 4), std::endian::little);
    PutSize(avi, movi + 4, 4, std::endian::little);
}

TEST_F(Host, AFileWrittenIntoAPipeIsWholeWhateverFollowsItsLastChunk)
{
    // 132,301 samples: the last read of its sound falls short.
    const std::string sound = "-f lavfi -i sine=d=4 -af atrim=end_sample=132301 ";
    const std::string avi = kPictures + kSound + "-t 2 -c:v mpeg4 ";
    // What a writer that cannot go back leaves in the sizes of a seekable file's header, as sox
    // and GStreamer's wavenc do into a pipe.
    const auto wav = [](std::uint32_t size) {
        return [size](Bytes& file) {
            PutSize(file, 4, size + 36, std::endian::little);
            PutSize(file, FindChunk(file, "data") + 4, size, std::endian::little);
        };
    };
    const auto soxAiff = [](Bytes& file) {
        constexpr std::uint32_t kSound = 0x7F00'0000;
        PutSize(file, 4, kSound + 0x50, std::endian::big);
        PutSize(file, FindChunk(file, "COMM") + 10, kSound / 2, std::endian::big);
        PutSize(file, FindChunk(file, "SSND") + 4, kSound + 8, std::endian::big);
    };
    const struct {
        const char* name;
        std::string recipe;
        bool piped; // else written seekable, then its header as `unstate` changes it
        std::function<void(Bytes&)> unstate = {};
    } kFiles[] = {
        {"ffmpeg.wav", sound + "-f wav", true},
        {"ffmpeg.caf", sound + "-f caf", true},
        {"ffmpeg.avi", avi + "-f avi", true},
        {"vlc.avi", avi + "-f avi", false, AsVlcLeavesIt},
        {"sox.wav", sound + "-f wav", false, wav(0x7FFF'F000)},
        {"wavenc.wav", sound + "-f wav", false, wav(0x7FFF'0000)},
        {"sox.aiff", sound + "-f aiff", false, soxAiff},
    };
    const struct {
        const char* name;
        Bytes bytes;
    } kTails[] = {
        {"nothing", {}},
        {"text", {'A', ' ', 'n', 'o', 't', 'e', '\n'}},
        {"an ID3v1 tag", Id3v1Tag()},
        {"an APEv2 tag", ApeTag()},
        {"300 zeros", Bytes(300)},
    };
    for (const auto& [name, recipe, piped, unstate] : kFiles) {
        if (!ReadsFormatOf(name))
            continue;
        const fs::path seekable = folder / ("seekable-" + std::string(name));
        ToolOutput(Words("ffmpeg -v error " + recipe) + Command{seekable});
        ASSERT_EQ(Run(kSmall + Command{seekable, output}).status, 0) << name;
        const std::vector<std::size_t> kept = PacketCounts(output);
        Bytes content = piped ? Ffmpeg(Words(recipe)) : ReadBytes(seekable);
        if (unstate)
            unstate(content);
        for (const auto& [what, tail] : kTails) {
            SCOPED_TRACE(std::string(name) + " followed by " + what);
            ExpectWhole(folder / name, content, tail, kept);
        }
    }
}

// As GStreamer's flvmux states the length of a recording until it goes back to give it: a day.
void StateADay(Bytes& flv)
{
    constexpr std::string_view kKey = "duration";
    const auto key = std::search(flv.begin(), flv.end(), kKey.begin(), kKey.end());
    ASSERT_NE(key, flv.end());
    const auto day = std::bit_cast<std::uint64_t>(86'400.0);
    // A number of AMF0: its marker, then 8 bytes.
    for (std::size_t i = 0; i < 8; ++i)
        key[std::ptrdiff_t(kKey.size() + 1 + i)] = std::uint8_t(day >> (56 - 8 * i));
}

TEST_F(Host, AnFlvFileWhoseLastTagIsWholeIsWholeWhateverPadsIt)
{
    const std::string recipe = kPictures + kSound + "-t 2 -c:v flv1 -f flv";
    const fs::path clip = folder / "in.flv";
    ToolOutput(Words("ffmpeg -v error " + recipe) + Command{clip});
    ASSERT_EQ(Run(kSmall + Command{clip, output}).status, 0);
    const std::vector<std::size_t> kept = PacketCounts(output);
    ASSERT_THAT(kept, SizeIs(2));
    Bytes day = ReadBytes(clip);
    StateADay(day);
    const struct {
        const char* name;
        Bytes content;
    } kFiles[] = {
        {"as written", ReadBytes(clip)},
        {"written into a pipe", Ffmpeg(Words(recipe))},
        {"stating a day", day},
    };
    const struct {
        const char* name;
        Bytes bytes;
    } kTails[] = {
        {"nothing", {}},
        {"100 zeros", Bytes(100)},
        {"600 zeros", Bytes(600)},
        {"600 0xFF bytes", Bytes(600, 0xFF)},
        {"text", {'A', ' ', 'n', 'o', 't', 'e', '\n'}},
    };
    for (const auto& [name, content] : kFiles) {
        for (const auto& [what, tail] : kTails) {
            SCOPED_TRACE(std::string(name) + ", followed by " + what);
            ExpectWhole(clip, content, tail, kept);
        }
    }
}

// A 7-bit size of an ID3v2 tag.
void AppendSyncSafe(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 21; shift >= 0; shift -= 7)
        bytes.push_back(std::uint8_t(value >> shift & 0x7F));
}

TEST_F(Host, AnMp3FileWithTagsAfterItsFramesIsWholeAndWarnsOfNothing)
{
    // Lyrics3v2: its fields, their size in six digits, and its mark, before an ID3v1 tag.
    Bytes lyrics;
    Append(lyrics, "LYRICSBEGININD0000210LYR00011[00:00]Hey!");
    const std::string size = std::to_string(lyrics.size());
    Append(lyrics, std::string(6 - size.size(), '0') + size + "LYRICS200");
    const Bytes id3v1 = Id3v1Tag();
    lyrics.insert(lyrics.end(), id3v1.begin(), id3v1.end());
    // ID3v2.4 with a footer, which lets it stand at the end of a file.
    Bytes frame;
    Append(frame, "TIT2");
    AppendSyncSafe(frame, 8);
    frame.insert(frame.end(), {0, 0, 3});
    Append(frame, "A title");
    const auto id3v2 = [&](std::string_view mark) {
        Bytes bytes;
        Append(bytes, mark);
        bytes.insert(bytes.end(), {4, 0, 0x10});
        AppendSyncSafe(bytes, std::uint32_t(frame.size()));
        return bytes;
    };
    Bytes footed = id3v2("ID3");
    footed.insert(footed.end(), frame.begin(), frame.end());
    const Bytes footer = id3v2("3DI");
    footed.insert(footed.end(), footer.begin(), footer.end());

    const fs::path clip = MakeClip(folder / "in.mp3", kSound + "-t 3 -c:a libmp3lame");
    ASSERT_EQ(Run(kSmall + Command{clip, output}).status, 0);
    const std::vector<std::size_t> kept = PacketCounts(output);
    const Bytes content = ReadBytes(clip);
    for (const auto& [name, tag] :
         {std::pair{"Lyrics3v2 and ID3v1", lyrics}, std::pair{"ID3v2.4 with a footer", footed}}) {
        SCOPED_TRACE(name);
        ExpectWhole(clip, content, tag, kept);
    }
}

TEST_F(Host, AFileCutShortSaysFromWhichByteItIsCut)
{
    // Killed recordings: one whose media list mencoder sized to run to 4 GiB, and one whose
    // length flvmux left at a day; VLC's AVI written into a pipe, and a file written live, which
    // state no size.
    const auto toLargestRiff = [](Bytes& file) {
        const std::size_t movi = FindChunk(file, "movi") - 8;
        PutSize(file, movi + 4, std::uint32_t(0x1'0000'0000 - movi - 8), std::endian::little);
        file.resize(FindChunk(file, "idx1"));
    };
    const auto unindexedAsVlcLeavesIt = [](Bytes& file) {
        AsVlcLeavesIt(file);
        file.resize(FindChunk(file, "idx1"));
    };
    const struct {
        const char* name;
        std::string recipe;
        std::function<void(Bytes&)> change = {};
    } kFiles[] = {
        {"in.wav", kSound + "-t 4"},
        {"in.caf", kSound + "-t 4"},
        {"in.aiff", kSound + "-t 4"},
        {"in.wmv", kPictures + kSound + "-t 2 -c:v wmv2"},
        {"in.flv", kPictures + kSound + "-t 2 -c:v flv1"},
        {"recording.flv", kPictures + kSound + "-t 2 -c:v flv1", StateADay},
        {"recording.avi", kPictures + kSound + "-t 2 -c:v mpeg4", toLargestRiff},
        {"vlc.avi", kPictures + kSound + "-t 2 -c:v mpeg4", unindexedAsVlcLeavesIt},
        {"live.mkv", kPictures + kSound + "-t 2 -c:v libx264 -live 1"},
    };
    for (const auto& [name, recipe, change] : kFiles) {
        SCOPED_TRACE(name);
        if (!ReadsFormatOf(name))
            continue;
        const fs::path clip = MakeClip(folder / name, recipe);
        Bytes content = ReadBytes(clip);
        if (change)
            change(content);
        const std::size_t left = content.size() * 995 / 1000;
        WriteBytes(clip, {content.begin(), content.begin() + std::ptrdiff_t(left)});
        const ToolResult result = Run(kSmall + Command{clip, output});
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.errors, HasSubstr(ToolArgument(clip).text + " is cut short"));
        EXPECT_THAT(result.errors, SaysItEndsAt(left));
    }
}

// An element of a body of fewer than 127 bytes.
Bytes ShortElement(std::initializer_list<std::uint8_t> id, const Bytes& body)
{
    Bytes element(id);
    element.push_back(std::uint8_t(0x80 | body.size()));
    element.insert(element.end(), body.begin(), body.end());
    return element;
}

TEST_F(Host, AMatroskaFileWhoseSeekEntriesWereNeverFilledInIsWhole)
{
    // A recording killed before it went back to its seek entries leaves each position as 8 bytes
    // of all ones. The entries come first in the segment, with a Void after them to grow into.
    constexpr std::uint64_t kSeekPosition = 0x53AC;
    const fs::path clip =
        MakeClip(folder / "in.mkv", kPictures + kSound + "-t 2 -c:v libx264 -c:a aac");
    ASSERT_EQ(Run(kSmall + Command{clip, output}).status, 0);
    const std::vector<std::size_t> kept = PacketCounts(output);
    const Bytes content = ReadBytes(clip);
    const Element segment = Elements(content, 0, content.size()).at(1);
    const std::vector<Element> children = Elements(content, segment.body, segment.End());
    ASSERT_EQ(children.at(0).id, 0x114D'9B74u);
    ASSERT_EQ(children.at(1).id, 0xECu);
    Bytes seeks;
    for (const Element& seek : Elements(content, children[0].body, children[0].End())) {
        Bytes fields;
        for (const Element& field : Elements(content, seek.body, seek.End())) {
            const Bytes unfilled = ShortElement({0x53, 0xAC}, Bytes(8, 0xFF));
            const Bytes& bytes = field.id == kSeekPosition
                                     ? unfilled
                                     : Bytes(content.begin() + std::ptrdiff_t(field.at),
                                             content.begin() + std::ptrdiff_t(field.End()));
            fields.insert(fields.end(), bytes.begin(), bytes.end());
        }
        const Bytes entry = ShortElement({0x4D, 0xBB}, fields);
        seeks.insert(seeks.end(), entry.begin(), entry.end());
    }
    Bytes head = ShortElement({0x11, 0x4D, 0x9B, 0x74}, seeks);
    const Bytes padding = Void(children[1].End() - children[0].at - head.size());
    head.insert(head.end(), padding.begin(), padding.end());
    Bytes unfilled(content.begin(), content.begin() + std::ptrdiff_t(children[0].at));
    unfilled.insert(unfilled.end(), head.begin(), head.end());
    unfilled.insert(unfilled.end(), content.begin() + std::ptrdiff_t(children[1].End()),
                    content.end());
    ASSERT_EQ(unfilled.size(), content.size());
    WriteBytes(clip, unfilled);
    const ToolResult result = Run(kSmall + Command{clip, output});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(PacketCounts(output), kept);
}

// The sound has one segment more than the pictures. A list of segments, rather than a template
// of their names, FFmpeg reads from the second on, and says nothing.
TEST_F(Host, AManifestIsJudgedByItsSegmentsAndNotByItsOwnBytes)
{
    if (!ZELTO_READS_CAF_AU_DASH)
        GTEST_SKIP() << "this build's FFmpeg reads no DASH manifest";
    struct Manifest {
        const char* source;
        const char* options;
        bool whole;
        // Opus's priming, which the segments time apart from the file's, may take a few
        // milliseconds of sound, and so a packet of it.
        std::size_t soundSlack = 0;
    };
    const Manifest kManifests[] = {
        {"-t 4 -i testsrc2=160x120:25 -f lavfi -t 5 -i sine=440:r=48000 -c:v libx264", "", true},
        {"-t 5 -i testsrc2=160x120:25 -f lavfi -t 6.5 -i sine=440:r=48000 -c:v libx264", "", true},
        {"-t 5 -i testsrc2=160x120:25 -f lavfi -t 6.5 -i sine=440:r=48000 -c:v libx264",
         "-use_template 1 -use_timeline 0", true},
        {"-t 5 -i testsrc2=160x120:25 -f lavfi -t 6.5 -i sine=440:r=48000 -c:v libx264",
         "-use_template 0 -use_timeline 1", false},
        {"-t 5 -i testsrc2=160x120:25 -f lavfi -t 6.5 -i sine=440:r=48000 -c:v libvpx-vp9 "
         "-b:v 200k -c:a libopus",
         "-dash_segment_type webm", true, 1},
    };
    for (const Manifest& row : kManifests) {
        SCOPED_TRACE(std::string(row.source) + " " + row.options);
        const fs::path made = folder / "made";
        fs::remove_all(made);
        fs::create_directories(made);
        const bool webm = std::string_view(row.options).find("webm") != std::string_view::npos;
        const fs::path clip = MakeClip(made / (webm ? "in.webm" : "in.mp4"),
                                       "-f lavfi " + std::string(row.source) + " -g 50");
        ASSERT_EQ(Run(kSmall + Command{clip, output}).status, 0);
        const std::vector<std::size_t> kept = PacketCounts(output);
        const fs::path manifest =
            MakeClip(made / "in.mpd", "-i " + ToolArgument(clip).text +
                                          " -c copy -f dash -seg_duration 2 " + row.options);
        const ToolResult result = Run(kSmall + Command{manifest, output});
        ASSERT_THAT(kept, SizeIs(2));
        if (!row.whole) {
            EXPECT_EQ(result.status, 1);
            EXPECT_THAT(result.errors, HasSubstr(ToolArgument(manifest).text +
                                                 " is cut short or damaged (its segments give "));
            EXPECT_THAT(result.errors, HasSubstr(" of the 5.00 s that it states"));
            continue;
        }
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_THAT(result.errors, Not(HasSubstr("byte")));
        // Its segments' times may give each stream a packet more.
        EXPECT_THAT(PacketCounts(output), ElementsAre(Ge(kept[0]), Ge(kept[1] - row.soundSlack)));
    }
}

} // namespace
} // namespace zelto::test
