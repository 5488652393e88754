// Awkward sources and failing machines: a right file or a clear error, and nothing in between.

#include "tests/host/program.h"

#include <gmock/gmock.h>

namespace zelto::test {
namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// 352x288 at 30 pictures a second, without reordering.
const Command kPortable{"--profile", "Portable AVC"};

// The recipe makes the clip; pictures and sound are what the output must hold. Zero sound also
// covers an output with no sound track.
struct Awkward {
    const char* name;
    std::string recipe;
    int pictures;
    double sound = 0; // seconds
};

class AwkwardSource : public testing::TestWithParam<Awkward> {};

// Counts follow the profile's 30 pictures a second, not the source: one second at 25 gives 30, and
// two seconds with dropped frames still give 60. A -t ahead of an input shortens that input alone,
// so pictures cut to 0.4 seconds give 12 while the sound runs for 6.
INSTANTIATE_TEST_SUITE_P(
    Host, AwkwardSource,
    testing::Values(
        Awkward{"OddSize", "-f lavfi -i testsrc=161x97:25 -t 1 -pix_fmt bgr0", 30},
        Awkward{"OneFrame", kPictures + "-frames 1", 1},
        Awkward{"VariableRate",
                kPictures + "-t 2 -vf select=lt(n\\,5)+gt(n\\,40)+not(mod(n\\,7)) -fps_mode vfr",
                60},
        Awkward{"Portrait", "-f lavfi -i testsrc2=90x160:25 -t 1", 30},
        Awkward{"SixChannelsAt96k", kPictures + "-f lavfi -i sine=r=96000 -t 1 -ac 6", 30, 1},
        Awkward{"MonoAt8k", kPictures + "-f lavfi -i sine=r=8000 -t 1", 30, 1},
        Awkward{"SoundEndsEarly", kPictures + "-t 0.5 " + kSound + "-t 4", 120, 0.5},
        Awkward{"PicturesEndEarly", "-t 0.4 " + kPictures + kSound + "-t 6", 12, 6}),
    [](const auto& info) { return info.param.name; });

TEST_P(AwkwardSource, ComesOutWholeByBothRoads)
{
    const Awkward& source = GetParam();
    const TempFolder folder;
    // Names outside ASCII, one for the input and another for the output, take the paths through
    // the command line and the file calls as well.
    const auto input =
        MakeClip(folder / fs::path(u8"фильм é.mkv"), source.recipe + " -c:v ffv1 -c:a flac");
    const auto output = folder / fs::path(u8"映画.mp4");
    for (const char* road : {"", "--builder"}) {
        SCOPED_TRACE(road);
        ToolOutput(Program() + kPortable + Words(road) + Command{input, output});
        const ProbeReport report = Probe(output);
        EXPECT_EQ(std::ssize(report.PacketsOf(0)), source.pictures);
        // A missing second stream counts as 0 seconds, so it passes for a silent clip and fails
        // where sound was expected.
        EXPECT_NEAR(report.streams.size() > 1 ? report.streams[1].Real("duration") : 0,
                    source.sound, 0.06);
        EXPECT_EQ(DecodeErrors(output), "");
    }
}

class Trouble : public testing::Test {
protected:
    // Status 1 stands for a failed encode. The message must carry both the reason and a failing
    // HRESULT, whose top bit makes its eight hex digits begin with 8, as in 0x80004005.
    static void ExpectFailure(const Command& command, const char* reason)
    {
        const ToolResult result = RunTool(command);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.errors, HasSubstr(reason));
        EXPECT_THAT(result.errors, HasSubstr("(0x8"));
    }

    fs::path Clip(const std::string& recipe = kPictures + "-t 1") const
    {
        return MakeClip(folder / "in.avi", recipe);
    }

    const TempFolder folder;
    const fs::path output = folder / "out.mp4";
};

// The sound input is shifted by one second, and the output must keep that silence rather than
// start the sound at zero.
TEST_F(Trouble, SoundThatStartsLateStaysWhereItWas)
{
    const auto input = MakeClip(folder / "in.mkv",
                                kPictures + "-itsoffset 1 " + kSound + "-t 2 -c:v ffv1 -c:a flac");
    ToolOutput(Program() + kPortable + Command{input, output});
    // At 1000 samples a second and one byte each, an index into levels is a time in milliseconds.
    const Bytes levels = Ffmpeg(Command{"-i", output} + Words("-ar 1000 -ac 1 -f u8"));
    // Unsigned 8-bit silence is 128; the margin of 4 ignores small coding noise. If nothing is
    // louder, the result is the full length, about 2000, which fails the check below.
    const auto heard =
        std::ranges::find_if(levels, [](int level) { return std::abs(level - 128) > 4; });
    EXPECT_NEAR(double(heard - levels.begin()), 1000, 30);
}

// Over six seconds without a cue separate the two subtitles, while pictures and sound go on for
// all eight.
TEST_F(Trouble, SubtitlesFarApartBecomeATrackAndHoldNothingUp)
{
    const fs::path input = Clip(kPictures + kSound + "-t 8");
    WriteText(folder / "text.srt", "1\n00:00:00,400 --> 00:00:01,000\nFirst\n\n"
                                   "2\n00:00:07,000 --> 00:00:07,500\nLast\n");
    for (const char* road : {"", "--builder"}) {
        SCOPED_TRACE(road);
        ToolOutput(Program() + kSmall + Words(road) +
                   Command{"--subtitles", folder / "text.srt", input, output});
        const ProbeReport report = Probe(output);
        EXPECT_EQ(report.streams.at(2)["codec_name"], "dvd_subtitle");
        // The last packet must start at 7 seconds, so the second cue was neither lost nor moved up
        // to the first.
        EXPECT_NEAR(report.PacketsOf(2).back().Real("pts_time"), 7, 0.05);
    }
}

TEST_F(Trouble, AnInputWithoutFramesIsAnError)
{
    // A length of zero gives a clip that has its streams but no frames.
    ExpectFailure(Program() + Command{Clip(kPictures + kSound + "-t 0"), output},
                  "nothing to encode");
}

TEST_F(Trouble, AnOutputThatCannotBeWrittenIsAnError)
{
    const std::string here = ToolArgument(folder.Path()).text;
    const fs::path input = Clip();
    // The device /dev/full opens but refuses every write as if the disk were full, while the
    // missing folder stops the file from being created at all. Both must give the same message.
    const std::pair<std::string, const char*> kPlaces[] = {
        {"/dev/full", "cannot start to write"},
        {here + "/missing/out.mp4", "cannot start to write"},
    };
    for (const char* road : {"", "--builder"}) {
        for (const auto& [place, said] : kPlaces)
            ExpectFailure(Program() + kPortable + Words(road) + Command{input, place}, said);
        // A folder is no place that the system refuses, but a mistake in the command.
        const ToolResult folder =
            RunTool(Program() + kPortable + Words(road) + Command{input, here});
        // Status 2 and the absence of a code set a mistake in the command apart from the failures
        // that ExpectFailure checks.
        EXPECT_EQ(folder.status, 2);
        EXPECT_THAT(folder.errors, AllOf(HasSubstr(here + " is a folder, not a file to write"),
                                         Not(HasSubstr("(0x"))));
    }
}

// Mode 4 is the second pass, asked for here with no first pass before it. Both profiles must
// refuse instead of encoding without the figures.
TEST_F(Trouble, ASecondPassWithoutStatisticsIsAnError)
{
    const fs::path input = Clip();
    for (const char* profile : {"Portable", "Portable AVC"})
        ExpectFailure(Program() +
                          Command{"--profile", profile, "--set", ":rate_control=4", input, output},
                      "statistics are missing");
}

TEST_F(Trouble, AMissingCompanionIsNamed)
{
    // The program is copied with its main module into a folder of its own, leaving the companion
    // behind. Copying a file onto a folder puts it inside under its own name.
    const fs::path program = ThisModulePath().replace_filename(ZELTO_ENCODE);
    fs::copy(program, folder.Path());
    fs::copy(program.parent_path() / ModuleFileName(L"ZeltoDigital"), folder.Path());
    // This module is copied only where the build has one, so that its absence is not what the
    // program complains about.
    if (const fs::path runtime = program.parent_path() / ModuleFileName(L"ZeltoPlatform");
        fs::exists(runtime))
        fs::copy(runtime, folder.Path());
    // The copy is started here, not the program in the build folder, which has its companion
    // beside it.
    ExpectFailure({ZELTO_LAUNCHER, folder / ZELTO_ENCODE, Clip(), output}, "ZeltoCompanion");
}

} // namespace
} // namespace zelto::test
