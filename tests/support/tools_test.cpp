/*
 * Runs real programs to check that words, output and exit status pass through the shell intact,
 * and that damage to a video shows in decoding.
 */
#include "tests/support/files.h"
#include "tests/support/probe.h"

#include <gtest/gtest.h>

namespace zelto::test {
namespace {

TEST(Tool, GetsItsWordsUnchangedAndReportsAllItDid)
{
    const ToolResult result =
        RunTool({"sh", "-c", R"(printf '%s\0\n' "$0"; echo no >&2; exit 3)", "it's $HOME *"});
    EXPECT_EQ(result.status, 3);
    // Twelve characters, a NUL and a newline; the explicit length keeps the string from ending at
    // the NUL.
    EXPECT_EQ(result.output, std::string("it's $HOME *\0\n", 14));
    EXPECT_EQ(result.errors, "no\n");
    EXPECT_THROW(ToolOutput({"no-such-tool"}), std::runtime_error);
}

TEST(Probe, TellsASoundFileFromABrokenOne)
{
    const TempFolder folder;
    const std::filesystem::path file = folder / u8"ein Stück.mp4";
    ToolOutput({"ffmpeg", "-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", 5, file});

    const ProbeReport report = Probe(file);
    EXPECT_EQ(report.streams.at(0).Int("width"), 64);
    EXPECT_EQ(report.PacketsOf(0).size(), 5u);
    // Five pictures at testsrc's default 25 a second.
    EXPECT_DOUBLE_EQ(report.format.Real("duration"), 0.2);
    EXPECT_EQ(DecodeErrors(file), "");

    Bytes bytes = ReadBytes(file);
    // Overwrites only the start of the second packet's data, so the container's index stays
    // readable.
    std::fill_n(bytes.begin() + report.packets.at(1).Int("pos"), 8, 0xFF);
    WriteBytes(file, bytes);
    EXPECT_NE(DecodeErrors(file), "");
}

} // namespace
} // namespace zelto::test
