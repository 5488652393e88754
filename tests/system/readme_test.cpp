// Runs the README's example, which the build cuts out of it, and compiles it as a host would.

#include "platform/text.h"
#include "tests/support/classes.h"
#include "tests/support/graph_rig.h"
#include "tests/support/probe.h"

#include <zelto/classes.h>

HRESULT Encode(IGraphBuilder* graph, IPin* video, IPin* audio, LPCWSTR file);

namespace zelto::test {
namespace {

TEST(Readme, ItsExampleEncodesAFile)
{
    const TempFolder folder;
    const LoadedModule zelto(L"ZeltoDigital", {CLSID_ZDEnumProfiles, CLSID_ZDGraphBuilder});
    const LoadedCompanion companion;
    GraphRig rig;
    const auto source = rig.Add<TestSource>(Pictures(), Tone());
    ASSERT_OK(Encode(rig.Graph(), &source->Pin(0), &source->Pin(1),
                     FromPath(folder / "out.mp4").c_str()));
    const ProbeReport report = Probe(folder / "out.mp4");
    EXPECT_EQ(report.PacketsOf(0).size(), 10u);
    EXPECT_EQ(report.streams.at(1)["codec_name"], "aac");
}

#ifdef ZELTO_HOST_COMPILER
// What the install gives is all that the example may take: its headers, and the runtime to link.
TEST(Readme, ItsExampleBuildsAgainstTheInstalledTree)
{
    const TempFolder folder;
    const std::filesystem::path prefix = folder / "zelto";
    ToolOutput({ZELTO_CMAKE, "--install", ZELTO_BUILD_FOLDER, "--prefix", prefix});

    const std::string readme = ReadText(ZELTO_README);
    const std::string opening = "```cpp\n";
    const std::size_t start = readme.find(opening);
    const std::size_t end = readme.find("```", start + opening.size());
    ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << "no example";
    WriteText(folder / "host.cpp",
              readme.substr(start + opening.size(), end - start - opening.size()));

    const ToolResult built = RunTool(
        {ZELTO_HOST_COMPILER, "-std=c++20", "-Wall", "-Wextra", "-Werror", "-fPIC", "-shared", "-I",
         prefix / "include", "-I", prefix / "include/zelto-platform", folder / "host.cpp", "-o",
         folder / "host.so", "-Wl,--no-undefined", "-L", prefix / "bin", "-lZeltoPlatform"});
    EXPECT_EQ(built.status, 0) << built.errors;
}
#endif

} // namespace
} // namespace zelto::test
