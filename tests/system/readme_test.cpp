// Runs the README's example, which the build cuts out of it.

#include "platform/text.h"
#include "tests/support/classes.h"
#include "tests/support/graph_rig.h"
#include "tests/support/probe.h"

#include <zelto/classes.h>

// Defined by the README's code, outside any namespace, so this must keep the same signature or the
// test does not link.
HRESULT Encode(IGraphBuilder* graph, IPin* video, IPin* audio, LPCWSTR file);

namespace zelto::test {
namespace {

TEST(Readme, ItsExampleEncodesAFile)
{
    const TempFolder folder;
    // The modules are declared before the rig and so destroyed after it: the graph lets go of its
    // filters first.
    const LoadedModule zelto(L"ZeltoDigital", {CLSID_ZDEnumProfiles, CLSID_ZDGraphBuilder});
    const LoadedCompanion companion;
    GraphRig rig;
    const auto source = rig.Add<TestSource>(Pictures(), Tone());
    ASSERT_OK(Encode(rig.Graph(), &source->Pin(0), &source->Pin(1),
                     FromPath(folder / "out.mp4").c_str()));
    const ProbeReport report = Probe(folder / "out.mp4");
    EXPECT_EQ(report.PacketsOf(0).size(), 10u);
    // at() throws if the sound is missing.
    EXPECT_EQ(report.streams.at(1)["codec_name"], "aac");
}

} // namespace
} // namespace zelto::test
