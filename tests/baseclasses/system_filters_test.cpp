// Our filters beside those that come with the system.

#include "tests/baseclasses/test_filters.h"
#include "tests/support/graph_rig.h"

namespace zelto::test {
namespace {

// The headers for Windows no longer name these two.
constexpr CLSID kSampleGrabber{
    0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
constexpr CLSID kNullRenderer{
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

TEST(SystemFilters, PassOurSamplesOn)
{
    GraphRig rig;
    const auto sink = rig.Add<RecordingSink>();
    // The two inverters cancel each other, so the sink must record exactly the source's packets,
    // although the bytes are inverted while they pass through the system's filter.
    rig.Chain({rig.Add<TestSource>(Pictures()), rig.Add<Inverter>(), rig.Create(kSampleGrabber),
               rig.Add<Inverter>(), sink});
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_EQ(sink->Packets(), Pictures().AllPackets());
}

TEST(SystemFilters, LendUsTheirBuffersAndSeekThroughOurFilters)
{
    GraphRig rig;
    const auto source = rig.Add<TestSource>(Pictures());
    rig.Chain({source, rig.Add<Reverser>(), rig.Create(kNullRenderer)});
    // The time at which the seventh picture starts. The seek goes to the graph, which has to reach
    // the source through the Reverser.
    LONGLONG start = 6 * PictureOptions{}.frameTime;
    ASSERT_OK(Query<IMediaSeeking>(rig.Graph())
                  ->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0));
    ASSERT_OK(rig.RunToCompletion());
    // Counted at the source, so it shows that the skipped pictures were never produced, not merely
    // dropped further on.
    EXPECT_EQ(source->Pin().Taken(), 4);
}

} // namespace
} // namespace zelto::test
