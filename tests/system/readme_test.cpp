// Runs the README's example, which the build cuts out of it, and compiles it as a host would.

#include "platform/module.h"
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
// The example, with the README's way of reaching the classes on Linux, encodes in a process of its
// own, as the installed modules and their classes stay in it for good.
TEST(Readme, ItsExampleBuildsAgainstTheInstallAndEncodesAFile)
{
    const TempFolder folder;
    const std::filesystem::path prefix = folder / "zelto";
    ToolOutput({ZELTO_CMAKE, "--install", ZELTO_BUILD_FOLDER, "--prefix", prefix});

    std::string host;
    const std::string readme = ReadText(ZELTO_README);
    const std::string opening = "```cpp\n";
    for (std::size_t start = readme.find(opening); start != std::string::npos;
         start = readme.find(opening, start + 1)) {
        const std::size_t end = readme.find("```", start + opening.size());
        ASSERT_NE(end, std::string::npos) << "an example does not end";
        host += readme.substr(start + opening.size(), end - start - opening.size());
    }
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
    EXPECT_EXIT(
        {
            HRESULT hr = E_FAIL;
            {
                const Library library(folder / "host.so");
                HRESULT (*encode)(LPCWSTR, IGraphBuilder*, IPin*, IPin*, LPCWSTR) = nullptr;
                if (library.Bind(encode, "EncodeWithTheInstall")) {
                    GraphRig rig;
                    const auto source = rig.Add<TestSource>(Pictures(), Tone());
                    hr = encode(FromPath(prefix / "bin").c_str(), rig.Graph(), &source->Pin(0),
                                &source->Pin(1), FromPath(file).c_str());
                }
            }
            std::fprintf(stderr, "Encode gave 0x%08X\n", static_cast<unsigned>(hr));
            std::_Exit(hr == S_OK ? 0 : 1);
        },
        testing::ExitedWithCode(0), "Encode gave 0x00000000");
    const ProbeReport report = Probe(file);
    EXPECT_EQ(report.PacketsOf(0).size(), 10u);
    ASSERT_EQ(report.streams.size(), 2u);
    EXPECT_EQ(report.streams.at(1)["codec_name"], "aac");
}
#endif

} // namespace
} // namespace zelto::test
