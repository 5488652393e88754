// zelto-encode as its users run it, judged by ffprobe and ffmpeg.

#include "platform/text.h"
#include "tests/host/program.h"

#include <gmock/gmock.h>

#include <set>

namespace zelto::test {
namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::Gt;
using testing::HasSubstr;
using testing::Lt;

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

class Host : public testing::Test {
protected:
    ToolResult Run(const Command& arguments) { return RunTool(Program() + arguments); }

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
    EXPECT_NEAR(file_size(output), 5'000'000, 250'000);
    EXPECT_EQ(report.PacketsOf(0).size(), 1500u);
    // Both profiles allow 64 kbit/s to 2 Mbit/s or more: a fit, not a rate held at a limit.
    EXPECT_THAT(report.streams.at(0).Real("bit_rate"), AllOf(Gt(200'000), Lt(1'000'000)));
    EXPECT_TRUE(fs::is_empty(temporary.Path()));
}

TEST_P(Road, EncodesVideoAloneAudioAloneAndTwoLanguages)
{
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
    };
    for (const auto& [recipe, options, tracks] : cases) {
        const auto clip = MakeClip(folder / "in.mkv", recipe + " -y -t 1 -c:v ffv1 -c:a ac3");
        std::string found;
        for (const ProbeSection& stream : Encode(kSmall + options, clip).streams) {
            found += stream["codec_name"] + ' ' + stream["TAG:language"] + ',';
            EXPECT_NEAR(stream.Real("duration"), 1, 0.06) << tracks;
        }
        EXPECT_EQ(found, tracks);
    }
    EXPECT_EQ(DecodeErrors(output), "");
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
    EXPECT_THAT(result.errors, HasSubstr("interrupted (0x80004004)"));
    EXPECT_FALSE(Probe(output).packets.empty());
    EXPECT_EQ(DecodeErrors(output), "");
}

TEST_F(Host, ListsAllProfilesAndTakesASharedNameForTheSoftwareOne)
{
    std::istringstream lines(ToolOutput(Program() + Command{"--list"}));
    std::multiset<std::string> ids;
    for (std::string line; std::getline(lines, line);)
        ids.insert(line.substr(0, line.find(' ')));
    EXPECT_EQ(ids.size(), 74u);
    EXPECT_EQ(ids.count("6000000C"), 1u);

    // A hardware variant of this one has a lower ID. The files' names are not ASCII.
    const fs::path clip = MakeClip(folder / ToPath(L"\u00FC \u65E5.mkv"), kPictures + "-t 0.2");
    const fs::path named = folder / ToPath(L"\u0416 \U0001F3AC.mp4");
    EXPECT_THAT(ToolOutput(Program() + kSmall + Command{"--profile", "avc", clip, named}),
                HasSubstr("software AVC"));
    EXPECT_EQ(Probe(named).streams.at(0)["width"], "160");

    // No machine of ours has that card: the profile falls back to the software encoder.
    EXPECT_THAT(ToolOutput(Program() + kSmall + Command{"--profile", "D0000001", clip, output}),
                HasSubstr("Video encoder: software AVC"));
    EXPECT_EQ(Probe(output).streams.at(0)["codec_name"], "h264");
}

TEST_F(Host, RefusesBadArgumentsBeforeItWritesAnything)
{
    const fs::path clip = MakeClip(folder / "in.mkv", kPictures + kSound + "-t 1");
    const Bytes content = ReadBytes(clip);
    WriteText(folder / "text", "no film");
    WriteText(folder / "large.srt", "");
    resize_file(folder / "large.srt", (16 << 20) + 1);
    const struct {
        Command arguments;
        int status;
        const char* reason;
    } cases[] = {
        {{clip}, 2, "one input and one output"},
        {{"--fast", clip, output}, 2, "unknown option --fast"},
        {{"--profile", "Best", clip, output}, 2, "no profile is called Best"},
        {{"--target-size", "5M", clip, output}, 2, "a number of bytes"},
        {{"--set", "resizer.0:video.size.width=wide", clip, output}, 2, "cannot be wide"},
        {{"--set", "constraints:a=1", clip, output}, 1, "(0x80070005)"},
        {{"--target-size", "100", clip, output}, 1, "a file of that size"},
        {{"--profile", "80000001", clip, output}, 1, "does not encode audio"},
        {{folder / "missing", output}, 1, "(0x80070002)"},
        {{folder / "text", output}, 1, "cannot read"},
        {{"--subtitles", folder / "large.srt", clip, output}, 1, "larger than 16 MiB"},
        {{clip, ToolArgument(folder.Path()).text + "/./in.mkv"}, 1, "overwrite the input"},
        {{clip, ToolArgument(folder.Path()).text + "/no/out.mp4"}, 1, "cannot start to write"},
    };
    for (const auto& [arguments, status, reason] : cases) {
        const ToolResult result = Run(arguments);
        EXPECT_EQ(result.status, status) << reason;
        EXPECT_THAT(result.errors, HasSubstr(reason));
        EXPECT_FALSE(exists(output)) << reason;
    }
    EXPECT_EQ(ReadBytes(clip), content);
}

TEST_F(Host, AnInputThatIsCutShortIsNotCalledComplete)
{
    for (const char* name : {"in.mkv", "in.mp4", "in.avi"}) {
        const fs::path clip =
            MakeClip(folder / name, kPictures + kSound + "-t 2 -c:v mpeg4 -movflags faststart");
        EXPECT_EQ(Run(kSmall + Command{clip, output}).status, 0) << name;
        resize_file(clip, file_size(clip) * 9 / 10);
        const ToolResult result = Run(kSmall + Command{clip, output});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_THAT(result.errors, HasSubstr("cut short"));
    }
    EXPECT_EQ(DecodeErrors(output), "");
}

} // namespace
} // namespace zelto::test
