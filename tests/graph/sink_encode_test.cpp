// Whole runs of the sink, judged by their files.

#include "graph/sink/message_window.h"
#include "graph/sink/renderer.h"
#include "platform/guid_text.h"
#include "tests/graph/builder_rig.h"
#include "tests/graph/sink_rig.h"
#include "tests/graph/stand_ins.h"
#include "tests/support/probe.h"
#include "tests/support/random_seed.h"

#include <gmock/gmock.h>

#include <future>
#include <semaphore>

namespace zelto::test {
namespace {

constexpr HRESULT kDiskFull = HRESULT(0x80070070);
// Stop's bound and as long again for the private graph's own stop: what only a Stop without a bound
// outlasts.
constexpr std::chrono::seconds kStopsHang =
    2 * std::chrono::duration_cast<std::chrono::seconds>(kMostTimeToFinish);

TEST(SinkEncode, TwoRunsGiveTwoCompleteFilesWithThePinsLanguages)
{
    SinkRig rig;
    rig.Feed({Pictures({.count = 25}), Tone({.count = 25})});
    ASSERT_OK(Query<IZDLanguage>(rig.Pin(1))->SetLanguage(Bstr(L"fra").Get(), nullptr));
    ASSERT_HR(Query<IZDLockObject>(rig.profile)->Lock(TRUE), S_FALSE);
    for (const char* name : {"first.mp4", "second.mp4"}) {
        rig.WriteTo(rig.folder / name);
        ASSERT_OK(rig.graph.RunToCompletion());
    }
    const ProbeReport report = Probe(rig.folder / "second.mp4");
    EXPECT_EQ(report.PacketsOf(0).size(), 25u);
    EXPECT_NEAR(report.streams.at(1).Real("duration"), 1, 0.03);
    EXPECT_EQ(report.streams.at(1)["TAG:language"], "fra");
    EXPECT_EQ(Probe(rig.folder / "first.mp4").packets.size(), report.packets.size());
    EXPECT_EQ(DecodeErrors(rig.folder / "second.mp4"), "");
    EXPECT_OK(Query<IZDLockObject>(rig.profile)->IsLocked());
}

TEST(SinkEncode, APictureThatChangesItsSizeInMidStreamIsScaled)
{
    const Stream large = Pictures({.width = 128, .height = 96});
    std::vector<Packet> packets = large.AllPackets();
    const Stream shrunk = Pictures({.width = 96, .height = 72});
    for (int i = 5; i < 10; ++i)
        packets[i] = shrunk.packet(i, shrunk.types[0]);
    packets[5].type = shrunk.types[0];
    SinkRig rig;
    rig.Feed({Packets(large.types[0], packets)});
    ASSERT_OK(rig.graph.RunToCompletion());
    EXPECT_EQ(Probe(rig.file).packets.size(), 10u);
}

TEST(SinkEncode, AFileThatCannotBeWrittenFailsPauseAndTheNextRunWorks)
{
    SinkRig rig;
    rig.Feed({Pictures()});
    rig.WriteTo(rig.folder / "missing" / "out.mp4");
    EXPECT_TRUE(FAILED(rig.graph.Pause()));
    FILTER_STATE state;
    ComPtr<IGraphBuilder> inner;
    ASSERT_OK(rig.sink->GetState(0, &state));
    EXPECT_EQ(state, State_Stopped);
    EXPECT_HR(rig.renderer->GetInternalGraph(inner.Put()), VFW_E_WRONG_STATE);

    ASSERT_OK(rig.graph.Stop());
    rig.WriteTo(rig.file);
    EXPECT_OK(rig.graph.RunToCompletion());
}

TEST(SinkEncode, FailuresInThePrivateGraphReachTheHostWithTheirResult)
{
    // Nothing but the event tells of its first failure. The pictures go on, so that the file has
    // all it needs.
    struct FailingTee : PassThrough {
        using PassThrough::PassThrough;
        HRESULT Transform(IMediaSample*) override
        {
            if (!m_failed.exchange(true))
                AbortStreaming(kDiskFull);
            return S_OK;
        }
        STDMETHODIMP Stop() override
        {
            PassThrough::Stop();
            return E_ACCESSDENIED;
        }
        std::atomic<bool> m_failed = false;
    };
    const RegisteredClass tee(kPassThroughClass, Create<FailingTee>);
    SinkRig rig(kStandardAvc);
    rig.Set("filtergraph:video.preview.clsid.avc.0=" + ToUtf8(GuidText(kPassThroughClass)));
    rig.Feed({Pictures({.count = 2})});
    ASSERT_OK(rig.graph.Run());
    const GraphEvent end = rig.graph.WaitForEnd().value();
    EXPECT_EQ(end.code, EC_ERRORABORT);
    EXPECT_HR(end.result, kDiskFull);
    EXPECT_EQ(rig.graph.WaitForEnd().value().code, EC_COMPLETE);
    EXPECT_HR(rig.graph.Stop(), E_ACCESSDENIED);
}

TEST(SinkEncode, StopPassesOnOnlyTheFailuresOfThePrivateGraphsStop)
{
    struct LaxTee : PassThrough {
        using PassThrough::PassThrough;
        STDMETHODIMP Stop() override
        {
            PassThrough::Stop();
            return S_FALSE;
        }
    };
    const RegisteredClass tee(kPassThroughClass, Create<LaxTee>);
    SinkRig rig(kStandardAvc);
    rig.Set("filtergraph:video.preview.clsid.avc.0=" + ToUtf8(GuidText(kPassThroughClass)));
    rig.Feed({Pictures({.count = 2})});
    ASSERT_OK(rig.graph.Run());
    ASSERT_EQ(rig.graph.WaitForEnd().value().code, EC_COMPLETE);
    EXPECT_HR(rig.sink->Stop(), S_OK);
}

TEST(SinkEncode, APauseThatThePrivateGraphRefusesFailsForTheHostToo)
{
    struct StuckTee : PassThrough {
        using PassThrough::PassThrough;
        STDMETHODIMP Pause() override
        {
            return State() == State_Running ? E_ACCESSDENIED : PassThrough::Pause();
        }
    };
    const RegisteredClass tee(kPassThroughClass, Create<StuckTee>);
    SinkRig rig(kStandardAvc);
    rig.Set("filtergraph:video.preview.clsid.avc.0=" + ToUtf8(GuidText(kPassThroughClass)));
    rig.Feed({Pictures({.count = kEndless})});
    ASSERT_OK(rig.graph.Run());
    EXPECT_HR(rig.sink->Pause(), E_ACCESSDENIED);
    // What Stop says of the file is not what this test is about.
    rig.graph.Stop();
}

// Holds each thread that pauses it out of Stopped, or stops it, until the test lets it go on.
struct HoldingTee : PassThrough {
    using PassThrough::PassThrough;
    STDMETHODIMP Pause() override
    {
        if (IsStopped())
            Hold();
        return PassThrough::Pause();
    }
    STDMETHODIMP Stop() override
    {
        if (!IsStopped())
            Hold();
        return PassThrough::Stop();
    }
    static void Hold()
    {
        held.release();
        letGo.acquire();
    }

    static inline std::binary_semaphore held{0}, letGo{0};
};

// The pages fill in the profile as a run's preparation does, so they wait for a state change.
TEST(SinkEncode, TheHostsOtherCallsNeedNotWaitWhileThePrivateGraphPausesOrStops)
{
    const RegisteredClass tee(kPassThroughClass, Create<HoldingTee>);
    SinkRig rig(kStandardMpeg4);
    rig.Set("filtergraph:video.preview.clsid.mpeg4.0=" + ToUtf8(GuidText(kPassThroughClass)));
    const auto source = rig.Feed({Pictures({.count = kEndless})});
    const auto callsOfAnotherThread = [&] {
        ComPtr<IEnumPins> pins;
        ComPtr<IPin> pin;
        const HRESULT results[] = {rig.sink->EnumPins(pins.Put()),
                                   rig.sink->FindPin(L"Input0", pin.Put()),
                                   rig.renderer->SetPreview(nullptr, 0, nullptr)};
        return std::vector<HRESULT>(std::begin(results), std::end(results));
    };
    const auto getPages = [&] {
        CAUUID pages{};
        const HRESULT result = Query<ISpecifyPropertyPages>(rig.sink)->GetPages(&pages);
        CoTaskMemFree(pages.pElems);
        return result;
    };
    const auto expectPrompt = [&](HRESULT (GraphRig::*change)()) {
        auto changing = std::async(std::launch::async, [&] { return (rig.graph.*change)(); });
        ASSERT_TRUE(HoldingTee::held.try_acquire_for(kPatience / 2));
        auto pages = std::async(std::launch::async, getPages);
        auto calls = std::async(std::launch::async, callsOfAnotherThread);
        const bool prompt = calls.wait_for(kPatience / 4) == std::future_status::ready;
        const bool pagesWaited =
            pages.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready;
        HoldingTee::letGo.release();
        EXPECT_TRUE(prompt) << "the host's calls waited for the private graph";
        EXPECT_TRUE(pagesWaited) << "the pages wrote the profile during a state change";
        EXPECT_OK(changing.get());
        EXPECT_THAT(calls.get(), testing::Each(S_OK));
        EXPECT_OK(pages.get());
    };
    {
        SCOPED_TRACE("Pause");
        expectPrompt(&GraphRig::Pause);
    }
    // Pictures in the file, so that Stop has no reason to fail.
    ASSERT_OK(rig.graph.Run());
    ASSERT_TRUE(WaitUntil([&] { return source->Pin(0).Taken() > 30; }));
    SCOPED_TRACE("Stop");
    expectPrompt(&GraphRig::Stop);
}

// The private graph posts a message for each event; this thread dispatches them one at a time.
TEST(SinkEncode, EachMessageOfThePrivateGraphPassesOnOneEndOnly)
{
    SinkRig rig(kStandardMpeg4);
    rig.Feed({Pictures({.count = kEndless})});
    ASSERT_OK(rig.graph.Pause());
    ComPtr<IGraphBuilder> inner;
    ASSERT_OK(rig.renderer->GetInternalGraph(inner.Put()));
    const auto hostEvents = Query<IMediaEvent>(rig.graph.Graph());
    const auto dispatchOne = [] {
        MSG message;
        const bool found = PeekMessageW(&message, nullptr, MessageWindow::kMessage,
                                        MessageWindow::kMessage, PM_REMOVE);
        if (found)
            DispatchMessageW(&message);
        return found;
    };
    const auto abortsPassedOn = [&] {
        std::vector<HRESULT> aborts;
        LONG code;
        LONG_PTR first, second;
        while (SUCCEEDED(hostEvents->GetEvent(&code, &first, &second, 0))) {
            if (code == EC_ERRORABORT)
                aborts.push_back(static_cast<HRESULT>(first));
            hostEvents->FreeEventParams(code, first, second);
        }
        return aborts;
    };
    while (dispatchOne()) {
    }
    abortsPassedOn();

    const auto sink = Query<IMediaEventSink>(inner);
    ASSERT_OK(sink->Notify(EC_ERRORABORT, E_FAIL, 0));
    ASSERT_OK(sink->Notify(EC_ERRORABORT, E_ABORT, 0));
    ASSERT_TRUE(dispatchOne());
    EXPECT_THAT(abortsPassedOn(), testing::ElementsAre(E_FAIL))
        << "one message passed on more than one end";
    ASSERT_TRUE(dispatchOne());
    EXPECT_THAT(abortsPassedOn(), testing::ElementsAre(E_ABORT)) << "the second end was lost";
    // What Stop says of the file is not what this test is about.
    rig.graph.Stop();
}

// Runs the graph again and again, and seeks, pauses and stops it at random moments.
void StopAndFlushAtRandom(GraphRig& graph, TestSource& source, const std::filesystem::path& file)
{
    constexpr int kRounds = 25;
    const unsigned seed = RandomSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto dawdle = [&] {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
    };
    for (int round = 1; round <= kRounds; ++round) {
        ASSERT_TRUE(SUCCEEDED(graph.Run()));
        // This many cannot all be waiting in the queues before the muxer.
        const bool judged = round == kRounds;
        ASSERT_TRUE(!judged || WaitUntil([&] { return source.Pin(0).Taken() > 400; }));
        for (int seeks = random() % 3; dawdle(), seeks > 0; --seeks) {
            LONGLONG start = random() % kUnitsPerSecond;
            ASSERT_OK(source.Pin(random() % 2)
                          .SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0));
        }
        if (random() % 2 == 0) {
            ASSERT_TRUE(SUCCEEDED(graph.Pause()));
        }
        // Stopped before a stream reached the muxer, the file lacks that track.
        const HRESULT stopped = graph.Stop();
        ASSERT_TRUE(stopped == S_OK || (!judged && stopped == E_FAIL)) << std::hex << stopped;
        if (const auto end = graph.WaitForEnd({}))
            FAIL() << "event " << end->code << " with " << std::hex << end->result;
        if (judged) {
            EXPECT_FALSE(Probe(file).PacketsOf(0).empty());
            EXPECT_EQ(DecodeErrors(file), "");
        }
    }
}

std::vector<Stream> EndlessStreams()
{
    return {Pictures({.count = kEndless}), Tone({.count = kEndless, .frequency = 0})};
}

ZELTO_CLSID(kH263Profile, 70000002);
ZELTO_CLSID(kMjpegProfile, A0000001);

// From the start of the first packet to the end of the last, in seconds, whatever their order.
double Span(const std::vector<ProbeSection>& packets)
{
    double first = std::numeric_limits<double>::max(), last = 0;
    for (const ProbeSection& packet : packets) {
        first = std::min(first, packet.Real("pts_time"));
        last = std::max(last, packet.Real("pts_time") + packet.Real("duration_time"));
    }
    return packets.empty() ? 0 : last - first;
}

// The file holds as much of a stream as its source delivered, give or take one of its packets.
void ExpectAsLongAsTaken(const ProbeReport& report, int stream, double taken)
{
    const std::vector<ProbeSection> packets = report.PacketsOf(stream);
    ASSERT_FALSE(packets.empty()) << "stream " << stream;
    const double span = Span(packets), packet = packets.back().Real("duration_time");
    EXPECT_NEAR(span, taken, packet + 0.001) << "stream " << stream;
}

// As a capture host ends a recording: Stop in mid-stream, without an end of stream.
TEST(SinkEncode, StopWithoutAnEndKeepsEverythingTheSinkTook)
{
    constexpr double kPacket = 0.04; // of the pictures and of the sound
    const struct {
        GUID profile;
        const char* size; // the smallest that the profile allows
    } kCases[] = {{kStandardAvc, kSmallPictures},
                  {kStandardMpeg4, kSmallPictures},
                  {kH263Profile, "resizer.0:video.size.width=128 video.size.height=96"},
                  {kMjpegProfile, kSmallPictures}};
    for (const auto& [profile, size] : kCases) {
        for (const int moment : {3, 30, 120}) {
            SCOPED_TRACE(testing::Message() << GuidText(profile) << " after " << moment);
            SinkRig rig(profile);
            rig.Set(size);
            const auto source = rig.Feed(EndlessStreams());
            ASSERT_OK(rig.graph.Run());
            ASSERT_TRUE(WaitUntil([&] {
                return source->Pin(0).Taken() >= moment && source->Pin(1).Taken() >= moment;
            }));
            ASSERT_OK(rig.graph.Stop());
            EXPECT_FALSE(rig.graph.WaitForEnd({})) << "the host saw the private graph end";
            const ProbeReport report = Probe(rig.file);
            ASSERT_EQ(report.streams.size(), 2u);
            ExpectAsLongAsTaken(report, 0, source->Pin(0).Taken() * kPacket);
            ExpectAsLongAsTaken(report, 1, source->Pin(1).Taken() * kPacket);
            EXPECT_EQ(DecodeErrors(rig.file), "");
        }
    }
}

// Some inputs ended by the host, and the others by the sink: the file has all that either took.
TEST(SinkEncode, StopEndsOnlyTheInputsThatTheHostLeftOpen)
{
    constexpr double kPacket = 0.04;
    SinkRig rig(kStandardAvc);
    const auto source =
        rig.Feed({Pictures({.count = kEndless}), Tone({.count = 25, .frequency = 0})});
    ASSERT_OK(rig.graph.Run());
    ASSERT_TRUE(
        WaitUntil([&] { return source->Pin(0).Taken() >= 60 && source->Pin(1).Taken() == 25; }));
    ASSERT_OK(rig.graph.Stop());
    const ProbeReport report = Probe(rig.file);
    ExpectAsLongAsTaken(report, 0, source->Pin(0).Taken() * kPacket);
    ExpectAsLongAsTaken(report, 1, source->Pin(1).Taken() * kPacket);
    EXPECT_EQ(DecodeErrors(rig.file), "");
}

// Holds an end of stream until it is stopped, as a drain that would outlast any wait.
struct EndHoldingTee : PassThrough {
    using PassThrough::PassThrough;
    HRESULT EndOfStream() override
    {
        reached = true;
        std::unique_lock lock(m_lock);
        m_stopped.wait(lock, [&] { return m_stopping; });
        return S_OK;
    }
    // The base takes the lock under which the end waits.
    STDMETHODIMP Stop() override
    {
        {
            const std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_stopped.notify_all();
        return PassThrough::Stop();
    }

    static inline std::atomic<bool> reached = false;
    std::mutex m_lock;
    std::condition_variable m_stopped;
    bool m_stopping = false;
};

TEST(SinkEncode, StopDoesNotWaitWhenTheHostEndedEveryInput)
{
    const RegisteredClass tee(kPassThroughClass, Create<EndHoldingTee>);
    SinkRig rig(kStandardMpeg4);
    rig.Set("filtergraph:video.preview.clsid.mpeg4.0=" + ToUtf8(GuidText(kPassThroughClass)));
    EndHoldingTee::reached = false;
    rig.Feed({Pictures({.count = 25})});
    ASSERT_OK(rig.graph.Run());
    ASSERT_TRUE(WaitUntil([] { return EndHoldingTee::reached.load(); }));
    // Waiting, the sink could only time out.
    const Deadline hang(kStopsHang);
    EXPECT_NE(rig.graph.Stop(), VFW_E_TIMEOUT) << "Stop waited for the private graph";
}

// A Stop that ends the streams for the host returns within its bound, whatever holds up the
// private graph, and the file plays.
void ExpectBoundedStop(SinkRig& rig)
{
    HRESULT stopped;
    {
        const Deadline hang(kStopsHang);
        stopped = rig.graph.Stop();
    }
    // A stream that got nothing into the file fails Stop before the time that ran out.
    EXPECT_TRUE(stopped == VFW_E_TIMEOUT || stopped == E_FAIL) << std::hex << stopped;
    EXPECT_FALSE(Probe(rig.file).streams.empty());
    EXPECT_EQ(DecodeErrors(rig.file), "");
}

TEST(SinkEncode, StopIsBoundedBehindAPreviewThatHoldsItsPictures)
{
    SinkRig rig(kStandardAvc);
    // As a renderer does that does not run.
    const auto preview = MakeObject<RecordingSink>(SinkOptions{.holdAfter = 3});
    const auto source = rig.Feed(EndlessStreams());
    ASSERT_OK(rig.renderer->SetPreview(preview, 0, nullptr));
    ASSERT_OK(rig.graph.Run());
    ASSERT_TRUE(WaitUntil([&] { return preview->IsHolding() && source->Pin(1).Taken() > 30; }));
    ExpectBoundedStop(rig);
}

TEST(SinkEncode, StopIsBoundedWhenTheLastPictureLastsLong)
{
    constexpr int kSlides = 3;
    constexpr REFERENCE_TIME kLastOne = 3600 * kUnitsPerSecond; // as long as a picture may last
    SinkRig rig(kStandardAvc);
    rig.Set("resizer.0:video.size.width=320 video.size.height=240");
    // The show goes on only once the sink has stopped, and then finds it stopped.
    Stream slides = Pictures({.count = kEndless, .width = 320, .height = 240});
    slides.packet = [&, packet = slides.packet](int index, const CMediaType& type) {
        if (index == kSlides) {
            EXPECT_TRUE(WaitUntil([&] {
                FILTER_STATE state;
                return SUCCEEDED(rig.sink->GetState(0, &state)) && state == State_Stopped;
            }));
        }
        Packet slide = packet(index, type);
        if (index == kSlides - 1)
            slide.stop = *slide.start + kLastOne;
        return slide;
    };
    const auto source = rig.Feed({slides});
    ASSERT_OK(rig.graph.Run());
    ASSERT_TRUE(WaitUntil([&] { return source->Pin(0).Taken() == kSlides; }));
    ExpectBoundedStop(rig);
    EXPECT_GT(Probe(rig.file).PacketsOf(0).size(), size_t{kSlides})
        << "the last one not filled out";
}

using RandomStopsAndFlushes = testing::TestWithParam<GUID>;

INSTANTIATE_TEST_SUITE_P(Encode, RandomStopsAndFlushes,
                         testing::Values(kStandardMpeg4, kStandardAvc),
                         [](const auto& info) { return info.index == 0 ? "Mpeg4" : "Avc"; });

TEST_P(RandomStopsAndFlushes, LeaveTheSinksFileSound)
{
    SinkRig rig(GetParam());
    StopAndFlushAtRandom(rig.graph, *rig.Feed(EndlessStreams()), rig.file);
}

TEST_P(RandomStopsAndFlushes, LeaveTheBuildersFileSound)
{
    BuilderRig rig(GetParam());
    rig.Set(kSmallPictures);
    const auto source = rig.graph.Add<TestSource>(EndlessStreams());
    ASSERT_OK(rig.Render({{&source->Pin(0)}, {&source->Pin(1)}}));
    StopAndFlushAtRandom(rig.graph, *source, rig.file);
}

// The whole stream plays again after the seek, through the encoders, and ends the graph again.
using SeekAfterCompletion = testing::TestWithParam<GUID>;

INSTANTIATE_TEST_SUITE_P(Encode, SeekAfterCompletion, testing::Values(kStandardMpeg4, kStandardAvc),
                         [](const auto& info) { return info.index == 0 ? "Mpeg4" : "Avc"; });

TEST_P(SeekAfterCompletion, ThroughTheBuilderCompletesAgain)
{
    BuilderRig rig(GetParam());
    rig.Set(kSmallPictures);
    const auto source = rig.graph.Add<TestSource>(
        std::vector<Stream>{Pictures({.count = 50}), Tone({.count = 50})});
    ASSERT_OK(rig.Render({{&source->Pin(0)}, {&source->Pin(1)}}));
    ASSERT_OK(rig.graph.Run());
    for (int end = 1; end <= 2; ++end) {
        SCOPED_TRACE(end);
        const auto event = rig.graph.WaitForEnd();
        ASSERT_TRUE(event) << "no completion";
        EXPECT_EQ(event->code, EC_COMPLETE);
        LONGLONG start = 0;
        if (end == 1) {
            ASSERT_OK(Query<IMediaSeeking>(rig.graph.Graph())
                          ->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0));
        }
    }
    ASSERT_OK(rig.graph.Stop());
    EXPECT_FALSE(Probe(rig.file).PacketsOf(0).empty());
    EXPECT_EQ(DecodeErrors(rig.file), "");
}

} // namespace
} // namespace zelto::test
