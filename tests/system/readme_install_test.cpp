// Builds the README's example as a host would, against an install of this build, with the
// README's way of reaching the classes on Linux, and encodes with it.

#include "platform/module.h"
#include "platform/text.h"
#include "tests/support/graph_rig.h"
#include "tests/support/probe.h"
#include "tests/system/readme_install.h"

namespace zelto::test {
namespace {

// What the install gives is all that the example may take: its headers, and the runtime to link.
// The example, with the README's way of reaching the classes on Linux, encodes in this process,
// which the installed modules and their classes then stay in for good: it has no other test.
TEST(Readme, ItsExampleBuildsAgainstTheInstallAndEncodesAFile)
{
    const TempFolder folder;
    const std::filesystem::path prefix = folder / "zelto";
    InstallThisBuild(prefix);
    const std::string host = ReadmeCode();
    ASSERT_NE(host.find("UseModules"), std::string::npos) << "no way to reach the classes";
    WriteText(folder / "host.cpp", host + R"(
extern "C" HRESULT EncodeWithTheInstall(LPCWSTR folder, IGraphBuilder* graph, IPin* video,
                                        IPin* audio, LPCWSTR file)
{
    RETURN_IF_FAILED(UseModules(folder));
    return Encode(graph, video, audio, file);
}
)");
    const ToolResult built = RunTool(
        {ZELTO_HOST_COMPILER, "-std=c++20", "-Wall", "-Wextra", "-Werror", "-fPIC", "-shared", "-I",
         prefix / "include", "-I", prefix / "include/zelto-platform", folder / "host.cpp", "-o",
         folder / "host.so", "-Wl,--no-undefined", "-L", prefix / "bin", "-lZeltoPlatform"});
    ASSERT_EQ(built.status, 0) << built.errors;

    const std::filesystem::path file = folder / "out.mp4";
    const Library library(folder / "host.so");
    HRESULT (*encode)(LPCWSTR, IGraphBuilder*, IPin*, IPin*, LPCWSTR) = nullptr;
    ASSERT_TRUE(library.Bind(encode, "EncodeWithTheInstall"));
    {
        GraphRig rig;
        const auto source = rig.Add<TestSource>(Pictures(), Tone());
        ASSERT_OK(encode(FromPath(prefix / "bin").c_str(), rig.Graph(), &source->Pin(0),
                         &source->Pin(1), FromPath(file).c_str()));
    }
    const ProbeReport report = Probe(file);
    EXPECT_EQ(report.PacketsOf(0).size(), 10u);
    ASSERT_EQ(report.streams.size(), 2u);
    EXPECT_EQ(report.streams.at(1)["codec_name"], "aac");
}

// A whole Linux host, with a source filter of its own in plain COM, builds against the install
// alone by the README's Linux line, run by a shell in the folder that holds the install, and
// encodes in a process of its own through the platform's graph manager.
TEST(Readme, AHostWithASourceOfItsOwnBuildsByTheReadmesLineAndEncodes)
{
    const TempFolder folder;
    InstallThisBuild(folder / "zelto");
    WriteText(folder / "host.cpp", ReadmeCode() + ToolOutput({"cat", ZELTO_SOURCE_HOST}));
    const std::vector<std::string> words = ReadmeCommand("c++");
    ASSERT_FALSE(words.empty()) << "the README gives no Linux command";
    std::string line = "cd '" + folder.Path().string() + "' &&";
    for (const std::string& word : words)
        line += " " + word;
    const ToolResult built =
        RunTool({"sh", "-c", line + " -Wall -Wextra -Werror " + ZELTO_HOST_FLAGS});
    ASSERT_EQ(built.status, 0) << line << "\n" << built.errors;

    const std::filesystem::path file = folder / "out.mp4";
    const ToolResult run = RunTool({folder / "host", file});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    ExpectTwoSecondsEncoded(file);
}

} // namespace
} // namespace zelto::test
