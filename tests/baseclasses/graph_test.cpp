// The base classes in whole graphs, under the graph manager of the target.

#include "tests/baseclasses/test_filters.h"
#include "tests/support/classes.h"
#include "tests/support/graph_rig.h"

#include <gmock/gmock.h>

namespace zelto::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// In units of 100 ns. The seek test below expects 7 * kFrame to be 2800000, so a frame lasts
// 400000 units, or 40 ms.
const REFERENCE_TIME kFrame = PictureOptions{}.frameTime;

// Takes the packets by value, so the caller's list stays as it was. Times and flags are left
// alone, and the tests therefore expect them to pass through unchanged.
std::vector<Packet> Inverted(std::vector<Packet> packets)
{
    for (Packet& packet : packets)
        Invert(packet.data);
    return packets;
}

// What the sink of a Pipeline should record, with the steps in the order of its chain: reverser
// first, then inverter.
std::vector<Packet> ReversedAndInverted(std::vector<Packet> packets)
{
    for (Packet& packet : packets)
        std::ranges::reverse(packet.data);
    return Inverted(std::move(packets));
}

// Source, transform, in-place transform and sink.
struct Pipeline : GraphRig {
    explicit Pipeline(const Stream& stream, SinkOptions options = {})
        : source(Add<TestSource>(stream)), sink(Add<RecordingSink>(options))
    {
        // The members are initialised in the order of their declarations, whatever the initialiser
        // list says. The body runs after that, when the reverser, declared last, is in the graph
        // too.
        Chain({source, reverser, inverter, sink});
    }

    // Added in an order that is neither the stream's nor its reverse.
    const ComPtr<Inverter> inverter = Add<Inverter>();
    const ComPtr<TestSource> source;
    const ComPtr<RecordingSink> sink;
    const ComPtr<Reverser> reverser = Add<Reverser>();
};

TEST(Graph, CarriesDataTimesAndFlagsThroughBothTransforms)
{
    // Between them the samples have a negative start, a missing stop, no sync point, no data at
    // all, a discontinuity and type-specific flags.
    const Stream stream = Packets(Pictures().types[0],
                                  {{.data = {1, 2, 3}, .start = -5, .stop = 10},
                                   {.data = {4, 5}, .start = 10, .sync = false},
                                   {.data = {}, .discontinuity = true},
                                   {.data = {6}, .start = 30, .stop = 40, .typeSpecificFlags = 4}});
    Pipeline rig(stream);
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_EQ(rig.sink->Packets(), ReversedAndInverted(stream.AllPackets()));
    // The empty sample has to arrive as a sample of its own, so four are expected.
    EXPECT_THAT(rig.sink->Calls(),
                ElementsAre("segment 0", "sample", "sample", "sample", "sample", "end"));
}

TEST(Graph, CompletesOnceAndOnlyWhenItRuns)
{
    Pipeline rig(Pictures());
    // The second round shows that a stopped graph plays from the beginning again and reports its
    // completion anew.
    for (int round = 1; round <= 2; ++round) {
        ASSERT_OK(rig.Pause());
        ASSERT_TRUE(WaitUntil([&] { return rig.sink->Pin().IsAtEndOfStream(); }));
        // The sink already has the end of the stream, but a paused graph must not report
        // completion yet.
        EXPECT_FALSE(rig.WaitForEnd(20ms));
        ASSERT_OK(rig.Run());
        EXPECT_EQ(rig.WaitForEnd().value().code, EC_COMPLETE);
        EXPECT_FALSE(rig.WaitForEnd(20ms));
        ASSERT_OK(rig.Stop());
        // The sink keeps its packets across a stop, so the ten of each round add up to 20.
        EXPECT_EQ(std::ssize(rig.sink->Packets()), 10 * round);
        EXPECT_EQ(rig.reverser->stops, round);
    }
}

TEST(Graph, CompletesWhenTheLastRendererHas)
{
    GraphRig rig;
    const auto source = rig.Add<TestSource>(Pictures(), Tone());
    const auto video = rig.Add<RecordingSink>();
    // Holding after three samples keeps the audio unfinished while the video reaches its end.
    const auto audio = rig.Add<RecordingSink>(SinkOptions{.holdAfter = 3});
    rig.Chain({source, video});
    rig.Chain({source, audio});

    ASSERT_OK(rig.Run());
    ASSERT_TRUE(WaitUntil([&] { return video->Pin().IsAtEndOfStream(); }));
    EXPECT_FALSE(rig.WaitForEnd(20ms));
    // Pausing in between makes the video renderer report a second time.
    ASSERT_OK(rig.Pause());
    ASSERT_OK(rig.Run());
    // Two reports from the video renderer must not be counted as one from each renderer.
    EXPECT_FALSE(rig.WaitForEnd(20ms));
    audio->Resume();
    EXPECT_EQ(rig.WaitForEnd().value().code, EC_COMPLETE);
    EXPECT_EQ(audio->Packets(), Tone().AllPackets());
}

// As a splitter does when a host seeks one of its pins, not the graph.
TEST(Graph, ASourceThatSeeksItselfAfterCompletionCompletesAgain)
{
    if (!ZELTO_OWN_GRAPH_MANAGER)
        GTEST_SKIP()
            << "Wine's graph manager reports completion once, until the graph itself is seeked";
    Pipeline rig(Pictures());
    ASSERT_OK(rig.Run());
    EXPECT_EQ(rig.WaitForEnd().value().code, EC_COMPLETE);
    LONGLONG start = 0;
    // Goes to the pin itself, so the graph manager does not see the seek. The null stop with flags
    // of 0 leaves the stop position as it is.
    ASSERT_OK(rig.source->Pin().SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0));
    const auto again = rig.WaitForEnd();
    ASSERT_TRUE(again) << "no second completion";
    EXPECT_EQ(again->code, EC_COMPLETE);
    // Ten packets from before the seek and the same ten again after it.
    EXPECT_EQ(std::ssize(rig.sink->Packets()), 20);
    EXPECT_FALSE(rig.WaitForEnd(20ms));
}

TEST(Graph, StopEndsAReceiveThatWaits)
{
    Pipeline rig(Pictures({.count = kEndless}), {.holdAfter = 5});
    ASSERT_OK(rig.Run());
    // Stopping earlier could miss the case under test, a Receive that is blocked inside the sink.
    ASSERT_TRUE(WaitUntil([&] { return rig.sink->IsHolding(); }));
    // A pin may be disconnected only while its filter is stopped.
    EXPECT_HR(rig.sink->Pin().Disconnect(), VFW_E_NOT_STOPPED);
    // Has to release the blocked Receive, or the source's thread could never finish and the stop
    // would hang.
    ASSERT_OK(rig.Stop());
    EXPECT_EQ(rig.sink->Packets(), ReversedAndInverted(Pictures({.count = 5}).AllPackets()));
    // The source must not have moved on to a sixth packet when the held call returned.
    EXPECT_EQ(rig.source->Pin().Taken(), 5);
    EXPECT_FALSE(rig.WaitForEnd(0ms));
}

TEST(Graph, SurvivesStateChangesAndSeeksInMidStream)
{
    Pipeline rig(Pictures({.count = kEndless, .width = 4, .height = 2}));
    // The remainders by 4, 5 and 3 share no factor, so 60 rounds meet each combination of them
    // exactly once. Round 9, for example, runs, waits until Taken() is at least 4 and then seeks
    // to 0.
    for (int round = 0; round < 60; ++round) {
        ASSERT_OK(round % 4 ? rig.Run() : rig.Pause());
        ASSERT_TRUE(WaitUntil([&] { return rig.source->Pin().Taken() >= round % 5; }));
        if (LONGLONG start = 0; round % 3 == 0) {
            ASSERT_OK(Query<IMediaSeeking>(rig.Graph())
                          ->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0));
        }
        ASSERT_OK(rig.Stop());
    }
    EXPECT_FALSE(rig.WaitForEnd(0ms));
    // One stop for each round, whether the graph was paused or running and whether or not it had
    // seeked.
    EXPECT_EQ(rig.reverser->stops, 60);
}

TEST(Graph, SeekFlushesAndGoesOnFromTheNewPosition)
{
    Pipeline rig(Pictures(), {.holdAfter = 1});
    const auto seeking = Query<IMediaSeeking>(rig.Graph());
    LONGLONG duration = 0;
    ASSERT_OK(seeking->GetDuration(&duration));
    EXPECT_EQ(duration, 10 * kFrame);

    ASSERT_OK(rig.Run());
    // The seek now meets a Receive that is blocked in the sink, which the flush has to release.
    ASSERT_TRUE(WaitUntil([&] { return rig.sink->IsHolding(); }));
    // The stop is exclusive here: frames 7 and 8 are delivered and frame 9 is not.
    LONGLONG start = 7 * kFrame, stop = 9 * kFrame;
    ASSERT_OK(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                                    AM_SEEKING_AbsolutePositioning));
    EXPECT_EQ(rig.WaitForEnd().value().code, EC_COMPLETE);

    // An assertion that ends the test, since the lines below index a second packet that exists
    // only if the calls are as listed.
    ASSERT_THAT(rig.sink->Calls(), ElementsAre("segment 0", "sample", "begin flush", "end flush",
                                               "segment 2800000", "sample", "sample", "end"));
    // Sample times count from the start of the segment, so frame 7 arrives with time 0. Packet 0
    // is the one from before the seek.
    EXPECT_EQ(rig.sink->Packets()[1].start, 0);
    EXPECT_EQ(rig.sink->Packets()[1].data, ReversedAndInverted(Pictures().AllPackets())[7].data);
}

TEST(Graph, FailuresAndExceptionsInATransformAbortIt)
{
    // A returned failure, a thrown HRESULT and a standard exception. The last has no HRESULT of
    // its own and must come out as E_OUTOFMEMORY.
    const std::pair<std::function<HRESULT()>, HRESULT> cases[] = {
        {[] { return E_INVALIDARG; }, E_INVALIDARG},
        {[] { return ThrowHError(E_NOTIMPL); }, E_NOTIMPL},
        {[]() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY}};
    for (const auto& [fail, expected] : cases) {
        Pipeline rig(Pictures());
        // Samples are numbered from 0, so 0, 1 and 2 pass before number 3 fails, which leaves
        // three packets in the sink.
        rig.reverser->verdict = [fail = fail](int n) { return n == 3 ? fail() : S_OK; };
        EXPECT_HR(rig.RunToCompletion(), expected);
        EXPECT_EQ(rig.sink->Packets().size(), 3u);
    }
}

TEST(Graph, AFailedStartLeavesItFitToStartAgain)
{
    Pipeline rig(Pictures());
    rig.reverser->startResult = E_OUTOFMEMORY;
    EXPECT_HR(rig.Pause(), E_OUTOFMEMORY);
    EXPECT_TRUE(rig.reverser->IsStopped());
    ASSERT_OK(rig.Stop());
    // A start that failed is not paired with a stop, so the counter stays at 0 even though the
    // graph was stopped.
    EXPECT_EQ(rig.reverser->stops, 0);

    rig.reverser->startResult = S_OK;
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_EQ(rig.sink->Packets().size(), 10u);
}

TEST(Graph, ASinkThatWantsNoMoreEndsTheStream)
{
    // S_FALSE from a sink means that it wants no more data, which is no error. The stream is
    // endless, so the run can complete only because of this refusal.
    Pipeline rig(Pictures({.count = kEndless}), {.refuseAfter = 2, .refusal = S_FALSE});
    EXPECT_OK(rig.RunToCompletion());
}

TEST(Transform, MarksTheSampleAfterADroppedOne)
{
    Pipeline rig(Pictures({.count = 4}));
    // A verdict of S_FALSE drops the sample, and the stream goes on.
    rig.reverser->verdict = [](int n) { return n == 1 ? S_FALSE : S_OK; };
    ASSERT_OK(rig.RunToCompletion());
    std::vector<Packet> expected = ReversedAndInverted(Pictures({.count = 4}).AllPackets());
    expected.erase(expected.begin() + 1);
    // After the erasure, index 1 holds what was the third packet, the first to follow the gap.
    expected[1].discontinuity = true;
    EXPECT_EQ(rig.sink->Packets(), expected);
}

TEST(Transform, AbortsAtASampleOfATypeThatItRefuses)
{
    // The sample announces an audio type in the middle of a video stream.
    Stream stream = Packets(Pictures().types[0], {{.data = {1}, .type = Tone().types[0]}});
    // With the source set not to abort, the failure that the run reports has to come from the
    // transform.
    stream.abortsOnFailure = false;
    Pipeline rig(stream);
    EXPECT_HR(rig.RunToCompletion(), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_TRUE(rig.sink->Packets().empty());
}

TEST(Transform, WithoutAnInputEndsItsStreamAtOnce)
{
    Pipeline rig(Pictures());
    // Removing the source disconnects the reverser's input but leaves the rest of the chain
    // connected. The sink can then finish only if the reverser sends the end of the stream by
    // itself.
    ASSERT_OK(rig.Graph()->RemoveFilter(rig.source));
    EXPECT_OK(rig.RunToCompletion());
    EXPECT_EQ(rig.reverser->starts, 0);
}

TEST(InPlace, CopiesOnlyWhenItCannotShareTheBuffers)
{
    // Each case after the first changes one condition, so a failure points at its cause. An empty
    // ALLOCATOR_PROPERTIES is all zeros and asks for nothing.
    const struct {
        const char* name;
        bool readOnly;
        ALLOCATOR_PROPERTIES required;
        bool shares;
    } cases[] = {{"plain", false, {}, true},
                 {"read-only input", true, {}, false},
                 {"more buffers needed", false, {.cBuffers = 12}, false},
                 {"alignment needed", false, {.cbAlign = 256}, false}};
    for (const auto& [name, readOnly, required, shares] : cases) {
        SCOPED_TRACE(name);
        const CMediaType type = Tone().types[0];
        // The second sample carries a media type, though the same one, so it also passes through
        // the path for a change of type.
        Stream stream = Packets(type, {{{1, 2}, 0, 5}, {.data = {3}, .sync = false, .type = type}});
        stream.readOnly = readOnly;
        GraphRig rig;
        const auto inverter = rig.Add<Inverter>();
        const auto sink = rig.Add<RecordingSink>(SinkOptions{.requirements = required});
        rig.Chain({rig.Add<TestSource>(stream), inverter, sink});
        // Settled by the connections, before the graph has run.
        EXPECT_EQ(inverter->SharesBuffers(), shares);
        ASSERT_OK(rig.RunToCompletion());
        // Shared or copied, the data that reaches the sink must be the same.
        EXPECT_EQ(sink->Packets(), Inverted(stream.AllPackets()));
    }
}

TEST(InPlace, ReconnectsUpstreamWithTheTypeThatDownstreamTakes)
{
    GraphRig rig;
    const auto source =
        rig.Add<TestSource>(Pictures({.subtypes = {MEDIASUBTYPE_YV12, MEDIASUBTYPE_RGB32}}));
    const auto first = rig.Add<Inverter>(), second = rig.Add<Inverter>();
    const auto sink = rig.Add<RecordingSink>(SinkOptions{
        .accepts = [](const CMediaType& type) { return type.subtype == MEDIASUBTYPE_RGB32; }});
    rig.Chain({source, first, second});
    // The source offers YV12 first and nothing downstream objects yet, so both connections of this
    // chain start out with a type that the sink will refuse.
    EXPECT_EQ(source->Pin().CurrentMediaType().subtype, MEDIASUBTYPE_YV12);
    rig.Chain({second, sink});

    // Sharing one buffer needs the same type on both sides, so the change to RGB32 has to travel
    // through both inverters up to the source.
    EXPECT_TRUE(first->SharesBuffers() && second->SharesBuffers());
    ASSERT_OK(rig.RunToCompletion());
    // Two inversions cancel out, so the sink gets the source's own bytes.
    EXPECT_EQ(sink->Packets(), Pictures({.subtypes = {MEDIASUBTYPE_RGB32}}).AllPackets());
}

TEST(InPlace, ReconnectsDownstreamForANewInput)
{
    GraphRig rig;
    const auto old = rig.Add<TestSource>(Tone({.framesPerPacket = 2}));
    const auto inverter = rig.Add<Inverter>();
    const auto sink = rig.Add<RecordingSink>();
    rig.Chain({old, inverter, sink});
    // The inverter's output stays connected to the sink, still with the audio type.
    ASSERT_OK(rig.Graph()->RemoveFilter(old));

    Stream pictures = Pictures();
    // Also makes the inverter decide about sharing afresh, since read-only input has to be copied.
    pictures.readOnly = true;
    rig.Chain({rig.Add<TestSource>(pictures), inverter});
    EXPECT_EQ(sink->Pin().CurrentMediaType(), pictures.types[0]);
    EXPECT_FALSE(inverter->SharesBuffers());
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_EQ(sink->Packets(), Inverted(pictures.AllPackets()));
}

TEST(Connection, FollowsAPartialTypeAndLeavesNothingAfterAFailure)
{
    GraphRig rig;
    const auto source =
        rig.Add<TestSource>(Tone(), Pictures({.subtypes = {MEDIASUBTYPE_YV12, MEDIASUBTYPE_YUY2}}));
    const auto reverser = rig.Add<Reverser>();
    const auto sink = rig.Add<RecordingSink>();
    IPin* input = &reverser->InputPin();

    // With its input unconnected, the reverser has no type to offer on its output.
    EXPECT_HR(rig.Connect(reverser, sink), VFW_E_NO_ACCEPTABLE_TYPES);
    // Without a type the source tries its own and finds none that fits. The next line names one
    // type, and its refusal gives a different code.
    EXPECT_HR(source->Pin(0).Connect(input, nullptr), VFW_E_NO_ACCEPTABLE_TYPES);
    EXPECT_HR(source->Pin(0).Connect(input, &Tone().types[0]), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_HR(source->Pin(0).Connect(&source->Pin(1), nullptr), VFW_E_INVALID_DIRECTION);
    // None of the failed attempts may leave either pin with a peer.
    EXPECT_FALSE(PeerOf(&source->Pin(0)) || PeerOf(input));

    // Gives only the major type and subtype. The source fills in the format, and the choice skips
    // YV12, which it would have offered first.
    const CMediaType partial(MEDIATYPE_Video, MEDIASUBTYPE_YUY2);
    ASSERT_OK(rig.Graph()->ConnectDirect(&source->Pin(1), input, &partial));
    CMediaType agreed;
    ASSERT_OK(input->ConnectionMediaType(agreed.Put()));
    EXPECT_EQ(agreed, Pictures({.subtypes = {MEDIASUBTYPE_YUY2}}).types[0]);
    EXPECT_HR(source->Pin(1).Connect(&sink->Pin(), nullptr), VFW_E_ALREADY_CONNECTED);
}

TEST(Connection, FiltersGetUniqueNamesAndKnowTheirGraph)
{
    GraphRig rig;
    const auto first = MakeObject<Inverter>(), second = MakeObject<Inverter>();
    EXPECT_OK(rig.Graph()->AddFilter(first, L"Twin"));
    // A success code: the filter is added, but under a changed name.
    EXPECT_HR(rig.Graph()->AddFilter(second, L"Twin"), VFW_S_DUPLICATE_NAME);
    FILTER_INFO info;
    ASSERT_OK(second->QueryFilterInfo(&info));
    // QueryFilterInfo hands out a counted reference, which Adopt takes over and releases. Only
    // IUnknown pointers can tell whether two interfaces belong to one object.
    EXPECT_EQ(Query<IUnknown>(ComPtr<IFilterGraph>::Adopt(info.pGraph)),
              Query<IUnknown>(rig.Graph()));
    EXPECT_STREQ(info.achName, L"Twin 0001");
}

constexpr CLSID kInverterClass{0x7E57, 0, 0, {1}};

// Is an Inverter, and has one interface more.
class Wrapper : public ComObject<IAMFilterMiscFlags> {
public:
    // Passing the owner makes the inner filter hand its interfaces' QueryInterface and reference
    // counting on to it.
    Wrapper() { Require(CreateInstance(kInverterClass, m_inner, GetOwner())); }

    STDMETHODIMP_(ULONG) GetMiscFlags() override { return 0; }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        // The wrapper answers first, IUnknown included, so the pair has a single identity. What it
        // lacks, such as IBaseFilter, comes from the inner filter.
        const HRESULT hr = ComObject::NonDelegatingQueryInterface(iid, object);
        return SUCCEEDED(hr) ? hr : m_inner->QueryInterface(iid, object);
    }

private:
    // The inner object's own IUnknown, which does not delegate. Through any other of its
    // interfaces a query would come back to the wrapper and go round forever.
    ComPtr<IUnknown> m_inner;
};

TEST(Aggregation, AFilterInsideAnotherObjectStreamsUnderItsIdentity)
{
    // Has to exist before the Wrapper is made, since its constructor creates the Inverter through
    // this class ID.
    const RegisteredClass registered(kInverterClass, Create<Inverter>);
    GraphRig rig;
    // The interface belongs to the inner filter but counts references on the wrapper, so it keeps
    // both alive after the temporary pointer is gone.
    const auto filter = Query<IBaseFilter>(MakeObject<Wrapper>());
    ASSERT_TRUE(filter);
    rig.Add(filter);
    const auto sink = rig.Add<RecordingSink>();
    rig.Chain({rig.Add<TestSource>(Tone()), filter, sink});
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_EQ(sink->Packets(), Inverted(Tone().AllPackets()));

    PIN_INFO info;
    // The peer is the inner filter's output pin, and the filter that it names must lead back to
    // the wrapper. An inner filter that named only itself would not offer IAMFilterMiscFlags.
    ASSERT_OK(PeerOf(&sink->Pin())->QueryPinInfo(&info));
    const auto wrapper = Query<IAMFilterMiscFlags>(ComPtr<IBaseFilter>::Adopt(info.pFilter));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(Query<IUnknown>(wrapper), Query<IUnknown>(filter));
}

} // namespace
} // namespace zelto::test
