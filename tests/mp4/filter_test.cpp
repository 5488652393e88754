// The muxer in a graph: states, ends, failures, pins and settings.

#include "core/param_set.h"
#include "core/params.h"
#include "tests/core/recorded_log.h"
#include "tests/mp4/muxer_rig.h"

#include <gmock/gmock.h>

#include <future>
#include <thread>

namespace zelto::test {
namespace {

using testing::ElementsAre;

// Holds a stream back before one of its packets, until `open` is set.
Stream Gated(Stream stream, int index, const std::atomic<bool>& open)
{
    // The old packet function is copied into the closure before the assignment replaces it. The
    // flag is captured by reference and must outlive the rig whose source reads it, so the tests
    // declare it first.
    stream.packet = [=, &open, packet = stream.packet](int next, const CMediaType& type) {
        if (next == index) {
            EXPECT_TRUE(WaitUntil([&] { return open.load(); }));
        }
        return packet(next, type);
    };
    return stream;
}

// Has one packet of a stream bring a type.
Stream Retyped(Stream stream, int index, const CMediaType& type)
{
    std::vector<Packet> packets = stream.AllPackets();
    packets[index].type = type;
    return Packets(stream.types[0], packets);
}

// A failed assertion leaves just this helper, and the calling test goes on.
void ExpectEnd(MuxerRig& rig, LONG code, HRESULT result = S_OK)
{
    const auto end = rig.WaitForEnd();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, code);
    EXPECT_HR(end->result, result);
}

// The TEST_P cases of this class run with sync off and with sync on, so an expectation that
// differs between the two has to ask GetParam.
class Muxer : public InBothModes {};
INSTANTIATE_TEST_SUITE_P(, Muxer, testing::Values(Sync::Off, Sync::On),
                         testing::PrintToStringParamName());

// The streams end far apart, and the file must get a single end after the last of them. The second
// run shows that the ended state starts afresh. Four streams give three counts: the text stream
// has no track, yet the run succeeds.
TEST_P(Muxer, UnevenStreamsEndOnceInEveryRun)
{
    Stream subtitles = FakeVideo(3);
    subtitles.types = {CMediaType(MEDIATYPE_Text, FourccSubtype("SBTL"))};
    MuxerRig rig({FakeVideo(300), subtitles, FakeAudio(20), FakeAudio(700)}, GetParam());
    for (int run = 0; run < 2; ++run) {
        ASSERT_OK(rig.RunToCompletion());
        EXPECT_EQ(rig.File().ends, 1);
        EXPECT_THAT(rig.PacketCounts(), ElementsAre(300, 20, 700));
    }
}

TEST_P(Muxer, StopInMidStreamKeepsEverySampleTaken)
{
    MuxerRig rig({FakeVideo(kEndless), FakeAudio(kEndless)}, GetParam());
    TestSourcePin &video = rig.source->Pin(0), &audio = rig.source->Pin(1);
    ASSERT_OK(rig.Run());
    ASSERT_TRUE(WaitUntil([&] { return video.Taken() > 60 && audio.Taken() > 60; }));
    // The counts are compared after Stop, when no more samples come in, so they must equal the
    // frames in the file exactly. Stopping endless streams must not raise an end event either.
    ASSERT_OK(rig.Stop());
    EXPECT_FALSE(rig.WaitForEnd({}));
    const ProbeReport report = ProbeMovie(rig.File().bytes);
    EXPECT_THAT(Column(report.streams, "nb_frames"), ElementsAre(video.Taken(), audio.Taken()));
}

TEST_P(Muxer, AnInputThatDeliversNothingHoldsUpNoOtherFailsStopAndIsLeftOutOfTheFile)
{
    // More than the queues may hold, in samples or in bytes, from a source with few buffers.
    const struct {
        int count;
        size_t size;
    } kCases[] = {{CMuxer::kMostQueuedSamples + 500, 100},
                  {static_cast<int>(CMuxer::kMostQueuedBytes / 40'000 + 300), 40'000}};
    // The first case overruns the limit on samples, the second the one on bytes. The pictures are
    // held back all the while, so sound that waited for them without limit would block its source,
    // and its input would not reach the end.
    for (const auto [count, size] : kCases) {
        SCOPED_TRACE(size);
        Stream sound = FakeAudio(count);
        sound.buffers.cbBuffer = static_cast<LONG>(size);
        sound.packet = [size, packet = sound.packet](int index, const CMediaType& type) {
            Packet made = packet(index, type);
            made.data.resize(size);
            return made;
        };
        std::atomic<bool> open = false;
        MuxerRig rig({Gated(FakeVideo(10), 0, open), sound}, GetParam());
        ASSERT_OK(rig.Run());
        ASSERT_TRUE(WaitUntil([&] { return rig.Input(1).HasEnded(); }));
        // What the queues cannot hold is in the file already.
        const size_t queued = std::min(CMuxer::kMostQueuedSamples * size, CMuxer::kMostQueuedBytes);
        // The tighter limit decides. In the first case 8,692 samples of 100 bytes came in and at
        // most 8,192 can still be queued, so at least 50,000 bytes must be in the file.
        EXPECT_GE(rig.File().bytes.size(), count * size - queued);
        // The muxer is stopped directly to see its own result, a failure because the pictures are
        // missing. The gate has to open before the graph's Stop, or the source's thread would
        // still be waiting in it.
        EXPECT_HR(rig.muxer->Stop(), E_FAIL);
        open = true;
        rig.Stop();
        EXPECT_THAT(rig.PacketCounts(), ElementsAre(count));
    }
}

TEST_P(Muxer, SoundThatTheFullQueuesForceOutAheadOfThePicturesIsLoggedOnce)
{
    const RecordedLog log(TraceLevel::Warning);
    // A second of pictures, then sound for far longer than the queues hold.
    std::atomic<bool> open = false;
    MuxerRig rig({Gated(FakeVideo(50), 25, open), FakeAudio(2 * CMuxer::kMostQueuedSamples)},
                 GetParam());
    // Pictures stop after 25 packets while sound of twice the sample limit arrives. With sync on,
    // the muxer waits for more pictures until the queues are full and must then write sound out of
    // turn.
    ASSERT_OK(rig.Run());
    ASSERT_TRUE(WaitUntil([&] { return rig.Input(1).HasEnded(); }));
    open = true;
    ExpectEnd(rig, EC_COMPLETE);
    ASSERT_OK(rig.Stop());

    // Without sync the sound is written as it comes, and nothing is forced.
    const std::string text = log.Text();
    const std::string said = "queues full: track 2 (sound) runs ";
    const std::size_t at = text.find(said);
    // One line asserts that the message is there with sync and absent without; the rest applies to
    // the first case.
    ASSERT_EQ(at != std::string::npos, GetParam() == Sync::On) << text;
    if (at == std::string::npos)
        return;
    EXPECT_EQ(text.find(said, at + 1), std::string::npos) << "once in a file:\n" << text;
    double ahead = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at + said.size(), "%lf s ahead", &ahead), 1) << text;
    // The queues fill with 8,192 samples of sound, 175 s, beyond the second of pictures.
    EXPECT_NEAR(ahead, 8192 * 1024 / 48000.0 - 1, 2) << text;
}

TEST_P(Muxer, AFlushDoesNotEndAnInput)
{
    std::atomic<bool> open = false;
    MuxerRig rig({Gated(FakeVideo(100), 0, open), FakeAudio(2)}, GetParam());
    ASSERT_OK(rig.Run());
    EXPECT_OK(rig.Input(0).BeginFlush());
    // The sound stream is only two packets long, so if the flush counted as an end of the video
    // input, nothing would hold back the end of the file.
    EXPECT_FALSE(rig.WaitForEnd(std::chrono::milliseconds(50)));
    EXPECT_OK(rig.Input(0).EndFlush());
    open = true;
    ExpectEnd(rig, EC_COMPLETE);

    // A flush takes back the end of its own input alone. The new EndOfStream finds the video input
    // still ended, so the file ends a second time, and the samples already written stay in it.
    rig.Input(1).BeginFlush();
    rig.Input(1).EndFlush();
    EXPECT_OK(rig.Input(1).EndOfStream());
    ASSERT_OK(rig.Stop());
    EXPECT_EQ(rig.File().ends, 2);
    EXPECT_THAT(rig.PacketCounts(), ElementsAre(100, 2));
}

TEST_P(Muxer, AnInputThatHasEndedGoesOnAfterAFlush)
{
    std::atomic<bool> open = false;
    MuxerRig rig({FakeAudio(2), Gated(FakeVideo(100), 10, open)}, GetParam());
    // The gate at picture 10 keeps the file open while this input is driven by hand. The flush
    // lifts its ended state, so it takes one more sample, 2 + 1 = 3, and then needs a new end of
    // its own before the file can complete.
    CMuxerInputPin& input = rig.Input(0);
    ASSERT_OK(rig.Run());
    ASSERT_TRUE(WaitUntil([&] { return input.HasEnded(); }));
    EXPECT_OK(input.BeginFlush());
    EXPECT_OK(input.EndFlush());

    ComPtr<IMemAllocator> allocator;
    ComPtr<IMediaSample> sample;
    ASSERT_OK(input.GetAllocator(allocator.Put()));
    ASSERT_OK(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0));
    ASSERT_OK(sample->SetActualDataLength(100));
    EXPECT_HR(input.Receive(sample), S_OK);
    // Gives the buffer back to the allocator before the graph stops.
    sample.Reset();
    EXPECT_OK(input.EndOfStream());
    open = true;
    ExpectEnd(rig, EC_COMPLETE);
    ASSERT_OK(rig.Stop());
    EXPECT_THAT(rig.PacketCounts(), ElementsAre(3, 100));
}

TEST_P(Muxer, ASeekAfterTheEndCompletesOnceTheStreamsEndAgain)
{
    MuxerRig rig({FakeVideo(50), FakeAudio(100)}, GetParam());
    ASSERT_OK(rig.Run());
    ExpectEnd(rig, EC_COMPLETE);
    // The seek makes the streams deliver again within the same run, so the count of ends goes on
    // to two, whereas a new run starts it over.
    LONGLONG start = kUnitsPerSecond;
    ASSERT_OK(Query<IMediaSeeking>(rig.Graph())
                  ->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0));
    ExpectEnd(rig, EC_COMPLETE);
    EXPECT_EQ(rig.File().ends, 2);
    EXPECT_OK(rig.Stop());
}

// As a graph may seek while it runs: it pauses, seeks through the file writer and then the muxer
// itself, and runs again. Whenever the streams get to their ends meanwhile, the file gets one end.
TEST_P(Muxer, ASeekThatReachesTheMuxerTwiceInAPauseCompletesOnceAfterIt)
{
    // The count of one comes about in two ways: out of Running the end was sent during the run,
    // out of Stopped it is sent as the streams play out in the pause. Either way the seeks must
    // add none before Run.
    for (const bool ranBefore : {true, false}) {
        SCOPED_TRACE(ranBefore ? "paused out of Running" : "paused out of Stopped");
        MuxerRig rig({FakeVideo(50), FakeAudio(100)}, GetParam());
        const auto ended = [&] { return rig.Input(0).HasEnded() && rig.Input(1).HasEnded(); };
        if (ranBefore) {
            ASSERT_OK(rig.Run());
            ExpectEnd(rig, EC_COMPLETE);
        }
        // Without a clock the streams play out while paused.
        ASSERT_OK(Query<IMediaControl>(rig.Graph())->Pause());
        ASSERT_TRUE(WaitUntil(ended));
        LONGLONG start = kUnitsPerSecond;
        // The cast picks one base, since a filter reaches IUnknown through several of its
        // interfaces.
        IUnknown* const seekers[] = {rig.Graph(), static_cast<IBaseFilter*>(rig.muxer.Get())};
        for (IUnknown* seeker : seekers) {
            ASSERT_OK(Query<IMediaSeeking>(seeker)->SetPositions(
                &start, AM_SEEKING_AbsolutePositioning, nullptr, 0));
            ASSERT_TRUE(WaitUntil(ended));
            EXPECT_EQ(rig.File().ends, 1) << "an end went out before the graph ran again";
        }
        ASSERT_OK(Query<IMediaControl>(rig.Graph())->Run());
        ExpectEnd(rig, EC_COMPLETE);
        EXPECT_EQ(rig.File().ends, 2);
        EXPECT_OK(rig.Stop());
    }
}

// The inputs' flushes overlap, as when a source of each is seeked in turn, and an input that
// still flushes holds back the end of the others.
TEST_P(Muxer, FlushesGoDownstreamAsOneAndHoldBackTheEnd)
{
    MuxerRig rig({FakeVideo(20), FakeAudio(40)}, GetParam());
    CMuxerInputPin &video = rig.Input(0), &audio = rig.Input(1);
    const MemoryFilePin& file = rig.File();
    ASSERT_OK(rig.Run());
    ExpectEnd(rig, EC_COMPLETE);
    // Downstream sees one flush, from the first BeginFlush to the last EndFlush. The repeated call
    // on the video input does not add up, and a single EndFlush settles it.
    ASSERT_OK(video.BeginFlush());
    ASSERT_OK(audio.BeginFlush());
    ASSERT_OK(video.BeginFlush());
    EXPECT_EQ(file.flushes, 1);
    ASSERT_OK(audio.EndFlush());
    EXPECT_TRUE(file.IsFlushing()) << "the video input still flushes";
    ASSERT_OK(audio.EndOfStream());
    EXPECT_EQ(file.ends, 1) << "the end went out while the video input flushed";
    ASSERT_OK(video.EndFlush());
    EXPECT_FALSE(file.IsFlushing());
    // The flush has taken back the end of the video input, so the end of the sound is not enough
    // until video ends anew.
    EXPECT_EQ(file.ends, 1);
    ASSERT_OK(video.EndOfStream());
    // Whether the graph reports this second end is its manager's affair: Wine's does so only after
    // a seek through the graph itself.
    EXPECT_EQ(file.ends, 2);
    EXPECT_OK(rig.Stop());
}

// Stopped before the first sample of some inputs: the file has what the others delivered, in a
// movie that every reader opens, and Stop fails, as the file lacks those.
TEST_P(Muxer, StopLeavesOutTheInputsThatDeliveredNothing)
{
    const struct {
        bool pictures, sound;
    } kCases[] = {{false, true}, {true, false}, {false, false}};
    for (const auto [pictures, sound] : kCases) {
        SCOPED_TRACE(testing::Message() << "pictures " << pictures << ", sound " << sound);
        std::atomic<bool> open = false;
        // A gate at 0 holds back the whole stream; at 10 it lies behind the last of the ten
        // packets, so the input gets all of them.
        MuxerRig rig({Gated(FakeVideo(10), pictures ? 10 : 0, open),
                      Gated(FakeAudio(10), sound ? 10 : 0, open)},
                     GetParam());
        ASSERT_OK(rig.Run());
        ASSERT_TRUE(WaitUntil([&] {
            return rig.source->Pin(0).Taken() == (pictures ? 10 : 0) &&
                   rig.source->Pin(1).Taken() == (sound ? 10 : 0);
        }));
        EXPECT_HR(rig.muxer->Stop(), E_FAIL);
        // What that Stop left: the graph's own Stop below starts the muxer once more.
        const ProbeReport report = ProbeMovie(rig.File().bytes);
        open = true;
        rig.Stop();
        // A movie to ffprobe, even without tracks; only the packets' data is fake.
        EXPECT_THAT(report.format["format_name"], testing::HasSubstr("mp4"));
        if (!pictures && !sound) {
            EXPECT_EQ(report.errors, "");
        }
        // One count for each input that delivered, in input order. With neither, the list is
        // empty, as an input without samples gets no track.
        std::vector<int64_t> expected;
        for (const bool delivered : {pictures, sound}) {
            if (delivered)
                expected.push_back(10);
        }
        EXPECT_EQ(PacketCounts(report), expected);
    }
}

// A running muxer whose first input has taken nothing yet, and a buffer of that input's own.
struct WaitingInput {
    explicit WaitingInput(Sync sync)
        : rig({Gated(FakeVideo(10), 0, open), FakeAudio(10)}, sync), input(rig.Input(0))
    {
        Require(rig.Run());
        ComPtr<IMemAllocator> allocator;
        Require(input.GetAllocator(allocator.Put()));
        Require(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0));
    }

    // The order of these members matters: rig refers to open, and input to a pin of rig. On
    // destruction the sample is released first, then the rig goes, and the flag last.
    std::atomic<bool> open = false;
    MuxerRig rig;
    CMuxerInputPin& input;
    ComPtr<IMediaSample> sample;
};

TEST_P(Muxer, AnInputThatStopsTakingTakesNeitherSamplesNorAnEnd)
{
    WaitingInput waiting(GetParam());
    auto& [open, rig, input, sample] = waiting;
    // As Stop does first, before it waits for the state lock.
    input.RefuseInput();
    // S_FALSE tells the source to send no more without calling it an error. EndOfStream returns
    // success but leaves HasEnded false, so an end that comes too late cannot complete the file.
    EXPECT_HR(input.Receive(sample), S_FALSE);
    EXPECT_OK(input.EndOfStream());
    EXPECT_FALSE(input.HasEnded());
    sample.Reset();
    // The refusal concerns one input; the other still takes its ten packets.
    ASSERT_TRUE(WaitUntil([&] { return rig.source->Pin(1).Taken() == 10; }));
    open = true;
    EXPECT_HR(rig.muxer->Stop(), E_FAIL);
    rig.Stop();
}

// With the state lock held elsewhere, as by a host thread in the middle of a state change: a
// Receive on another thread neither waits for it nor for Stop, and Stop refuses input before it
// waits for the lock.
TEST_P(Muxer, StopRefusesInputBeforeItWaitsForTheStateLock)
{
    using namespace std::chrono_literals;
    WaitingInput waiting(GetParam());
    auto& [open, rig, input, sample] = waiting;
    const auto receiveElsewhere = [&] {
        // The owner of the lock can take it again, so a Receive on the test's own thread would
        // pass even if it used the lock. It takes another thread to show that it does not.
        auto received = std::async(std::launch::async, [&] { return input.Receive(sample); });
        return received.wait_for(10s) == std::future_status::ready ? received.get() : E_ABORT;
    };
    std::atomic<bool> stopped = false;
    std::thread stopper;
    {
        const CAutoLock held(rig.muxer->StateLock());
        EXPECT_OK(receiveElsewhere()) << "Receive waits for the state lock";
        stopper = std::thread([&] {
            rig.muxer->Stop();
            stopped = true;
        });
        // Stop is now waiting for the lock held here. Receive must change to S_FALSE all the same,
        // while the flag checked next shows that Stop has not got through.
        EXPECT_TRUE(WaitUntil([&] { return receiveElsewhere() == S_FALSE; }))
            << "Stop takes the state lock before it refuses input";
        EXPECT_FALSE(stopped);
    }
    // Joined after the lock is released; inside the block, Stop could not finish and the join
    // would hang.
    stopper.join();
    sample.Reset();
    open = true;
    rig.Stop();
}

TEST_P(Muxer, AStreamThatLeavesNoTraceIsAnError)
{
    Stream junk = FakeVideo(10);
    junk.types = {VideoType(kSubtypeH264, FORMAT_VideoInfo2)};
    MuxerRig rig({FakeAudio(20), junk}, GetParam());
    ASSERT_OK(rig.Run());
    // The junk stream gets no track, which makes both the event and Stop fail, but the sound is
    // kept and the file still gets its end. That end may come after the event, hence the wait.
    ExpectEnd(rig, EC_ERRORABORT, E_FAIL);
    ASSERT_TRUE(WaitUntil([&] { return rig.File().ends == 1; }));
    EXPECT_HR(rig.muxer->Stop(), E_FAIL);
    EXPECT_THAT(rig.PacketCounts(), ElementsAre(20));
}

TEST_P(Muxer, AFullDiskIsAlwaysAnErrorAndSaysSo)
{
    // The last 2.25 s, 5,600 bytes, are written at the end of the stream; the movie header after.
    constexpr size_t kMediaSize = 100 * 100;
    const struct {
        size_t capacity;
        HRESULT first;
    } kCases[] = {
        {1000, STG_E_MEDIUMFULL}, {kMediaSize - 500, STG_E_MEDIUMFULL}, {kMediaSize + 200, S_OK}};
    // The disk fills at three points: among the samples, in the part written at the end of the
    // stream, and in the movie header. In the third case all 10,000 bytes of samples fit, so the
    // graph completes and Stop alone reports the failure.
    for (const auto [capacity, first] : kCases) {
        SCOPED_TRACE(capacity);
        MuxerRig rig({FakeVideo(100)}, GetParam());
        rig.File().capacity = capacity;
        ASSERT_OK(rig.Run());
        ExpectEnd(rig, FAILED(first) ? EC_ERRORABORT : EC_COMPLETE, first);
        EXPECT_HR(rig.muxer->Stop(), STG_E_MEDIUMFULL);
        // A failed Stop still has to leave the filter stopped.
        EXPECT_TRUE(rig.muxer->IsStopped());
        // Stop says so itself; a graph that has stopped raises no event.
        if (SUCCEEDED(first)) {
            EXPECT_FALSE(rig.WaitForEnd({}));
        }
    }
}

TEST_P(Muxer, AFailedPauseLeavesNothingOpen)
{
    MuxerRig rig({FakeVideo(10)}, GetParam());
    // With no room at all, Pause fails in its first write. It must fall back to Stopped and drop
    // the file handle, so that the same filter can run once there is room.
    rig.File().capacity = 0;
    EXPECT_HR(rig.muxer->Pause(), STG_E_MEDIUMFULL);
    EXPECT_TRUE(rig.muxer->IsStopped());
    EXPECT_EQ(rig.muxer->Core().GetFileHandle(), nullptr);
    rig.File().capacity = SIZE_MAX;
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_THAT(rig.PacketCounts(), ElementsAre(10));
}

// The file opens with what was taken, but Stop does not call it whole.
TEST_P(Muxer, ARefusedTypeFailsItsStreamAloneAndTheStop)
{
    MuxerRig rig({Retyped(FakeAudio(50), 5, FakeVideo(1).types[0]), FakeVideo(300)}, GetParam());
    ASSERT_OK(rig.Run());
    ExpectEnd(rig, EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED);
    // The error is reported as soon as packet 5 is refused, while pictures may still be arriving.
    // Waiting for the file's end lets all 300 of them in before Stop.
    ASSERT_TRUE(WaitUntil([&] { return rig.File().ends == 1; }));
    EXPECT_HR(rig.muxer->Stop(), E_FAIL);
    EXPECT_GT(rig.Input(0).SamplesLost(), 0);
    rig.Stop();
    EXPECT_THAT(rig.PacketCounts(), ElementsAre(5, 300));
}

TEST_P(Muxer, ANewConfigurationCountsOnlyOnTheFirstSample)
{
    const CMediaType slower = AudioType(kSubtypeMP4A, 32000, {0x12, 0x90});
    // Packet 0 can still change the rate, as nothing is written yet. Packet 5 repeats the type now
    // in force, which is no change and passes.
    MuxerRig early({Retyped(Retyped(FakeAudio(10), 0, slower), 5, slower)}, GetParam());
    ASSERT_OK(early.RunToCompletion());
    EXPECT_EQ(ProbeMovie(early.File().bytes).streams.at(0)["time_base"], "1/32000");

    // The writer refuses the sample that brings it, and the file lacks that one.
    MuxerRig late({Retyped(FakeAudio(10), 1, slower)}, GetParam());
    ASSERT_OK(late.Run());
    ExpectEnd(late, EC_ERRORABORT, VFW_E_WRONG_STATE);
    EXPECT_HR(late.muxer->Stop(), E_FAIL);
    // The refused sample counts as lost, not the eight that would have followed it.
    EXPECT_EQ(late.Input(0).SamplesLost(), 1);
    late.Stop();
    EXPECT_THAT(late.PacketCounts(), ElementsAre(1));
}

TEST_P(Muxer, SubpicturesKeepTheirBytesAndTimes)
{
    const auto pack = [](ByteSpan payload, std::optional<REFERENCE_TIME> start) {
        // Parentheses make 14 zero bytes, while braces list the bytes of packet. With 14 + 4 + 2 +
        // 6 bytes ahead of it, a payload may have up to 2022 bytes; the resize to 2048 pads a
        // shorter one and would cut a longer one.
        Bytes bytes(14), packet{0x81, 0, 2, 0xFF, 0xFF, 0x20};
        bytes.insert(bytes.end(), {0, 0, 1, 0xBD});
        packet.insert(packet.end(), payload.begin(), payload.end());
        AppendSized(bytes, packet, 2);
        bytes.resize(2048);
        return Packet{bytes, start};
    };
    Bytes large(3000, 7), small{0, 4, 5, 6};
    // A unit starts with its own size, high byte first: 3000 is 0x0BB8. That tells the muxer that
    // the 2000 bytes of the first pack are not whole and that the next pack brings the other 1000.
    large[0] = 3000 >> 8;
    large[1] = 3000 & 0xFF;
    Stream stream = Packets(SubpictureType(MEDIATYPE_DVD_ENCRYPTED_PACK),
                            {pack(ByteSpan(large).first(2000), kUnitsPerSecond),
                             pack(ByteSpan(large).subspan(2000), {}), pack(small, {}),
                             pack(small, 3 * kUnitsPerSecond)});
    // Holds the subpictures back until the palette is set.
    std::atomic<bool> open = false;
    MuxerRig rig({FakeVideo(100), Gated(stream, 0, open)}, GetParam());
    ASSERT_OK(rig.Run());
    AM_PROPERTY_SPPAL palette{};
    const auto setPalette = [&](DWORD size) {
        return rig.Input(1).Set(AM_KSPROPSETID_DvdSubPic, 0, nullptr, 0, &palette, size);
    };
    // The palette is 16 entries of 4 bytes, so 64 is the full size and 48 is refused.
    EXPECT_HR(setPalette(48), E_INVALIDARG);
    EXPECT_OK(setPalette(64));
    open = true;
    ExpectEnd(rig, EC_COMPLETE);
    ASSERT_OK(rig.Stop());

    const ProbeReport report = ProbeMovie(rig.File().bytes);
    EXPECT_EQ(report.streams.at(1)["codec_name"], "dvd_subtitle");
    const auto units = report.PacketsOf(1);
    // At 90,000 units a second these are 0, 1 s and 3 s: a unit for the time before the first
    // subpicture, the large one joined from two packs, and the small one. The small one sent
    // without a start time has no unit.
    ASSERT_THAT(Column(units, "pts"), ElementsAre(0, 90'000, 270'000));
    EXPECT_EQ(PacketData(rig.File().bytes, units[1]), large);
    EXPECT_EQ(PacketData(rig.File().bytes, units[2]), small);
    // The palette does not last into another file.
    EXPECT_HR(rig.RunToCompletion(), E_FAIL);
}

class MuxerSync : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(SoundAheadBy, MuxerSync, testing::Values(0, 5));

TEST_P(MuxerSync, SoundLiesHalfASecondAheadInRunsOfAQuarterHoweverItArrives)
{
    // The parameter is in seconds: 5 * 48000 / 1024 gives 234 packets, which must be in before the
    // pictures may start. With 0 the gate is open from the beginning.
    const int soundAhead = GetParam() * 48000 / 1024; // packets
    std::atomic<bool> open = soundAhead == 0;
    MuxerRig rig({Gated(FakeVideo(250), 0, open), FakeAudio(468)}, Sync::On);
    ASSERT_OK(rig.Run());
    ASSERT_TRUE(WaitUntil([&] { return rig.source->Pin(1).Taken() >= soundAhead; }));
    open = true;
    ExpectEnd(rig, EC_COMPLETE);
    ASSERT_OK(rig.Stop());

    auto packets = ProbeMovie(rig.File().bytes).packets;
    // Sorting by file position gives the order in which the muxer wrote the packets.
    std::ranges::sort(packets, {}, [](const ProbeSection& packet) { return packet.Int("pos"); });
    double sound = 0;
    for (const ProbeSection& packet : packets) {
        const double time = packet.Real("dts_time");
        if (packet.Int("stream_index") == 1) {
            sound = time;
        } else if (time < 9) {
            // Sound comes in runs of 0.25 s and stays at least about 0.5 s ahead, so its lead
            // swings around 0.625 s. Pictures from 9 s on are left out, because the 468 sound
            // packets end at 9.98 s and no lead can be kept there.
            ASSERT_NEAR(sound - time, 0.5 + 0.25 / 2, 0.15) << "at " << time;
        }
    }
}

// Without the sync setting the file's order is the order in which the streams arrive.
TEST(MuxerSyncOn, SoundThatEndsLongBeforeThePicturesLiesBesideThemToItsLastPacket)
{
    // 30 s of pictures; 2.35 s of sound, whose last packets make less than one run of it.
    MuxerRig rig({FakeVideo(750), FakeAudio(110)}, Sync::On);
    ASSERT_OK(rig.RunToCompletion());
    auto packets = ProbeMovie(rig.File().bytes).packets;
    std::ranges::sort(packets, {}, [](const ProbeSection& packet) { return packet.Int("pos"); });
    // The largest distance by which a sound packet follows later pictures. If the incomplete last
    // run waited for the end of the file, this would come near 30 - 2.35 s.
    double pictures = 0, behind = 0;
    for (const ProbeSection& packet : packets) {
        if (packet.Int("stream_index") == 0)
            pictures = packet.Real("dts_time");
        else
            behind = std::max(behind, pictures - packet.Real("dts_time"));
    }
    EXPECT_LT(behind, 1) << "a sound packet lies this many seconds after pictures of its time";
}

TEST(MuxerSettings, ASecondParamSetReplacesNamesAndChapters)
{
    const auto set = NewParamSet();
    // Brands have four characters: 3gp6x is cut to 3gp6, and the two letters left over in the next
    // value are dropped.
    SetParamString(set, L"3gp6x", "majorbrand");
    SetParamString(set, L"3gp6isomab", "compatiblebrands");
    SetParamInt(set, 1, "sync", "mpeg4mux");
    SetParamInt(set, 2, "mpeg4mux.streaming_extention", "mpeg4mux");
    // One track is described, so the second keeps the language und.
    SetParamUI4(set, 1, "mpeg4mux.track.count", "mpeg4mux");
    SetParamString(set, L"fra", "mpeg4mux.track.language.0", "mpeg4mux");
    SetParamString(set, L"Film", "mpeg4mux.track.description.0", "mpeg4mux");
    SetParamInt(set, 1, "chapters.count", "chapters");
    SetParamInt(set, kUnitsPerSecond, "chapter.time.0", "chapters");
    SetParamString(set, std::wstring(100, L'\u00E9'), "chapter.text.0", "chapters");

    MuxerRig rig({FakeVideo(50), FakeAudio(50)}, Sync::Off);
    // The same set is applied before both runs. If chapters were added instead of replaced, the
    // file would have two.
    for (int i = 0; i < 2; ++i) {
        ASSERT_OK(rig.muxer->SetParamSet(set, nullptr));
        ASSERT_OK(rig.RunToCompletion());
    }
    EXPECT_TRUE(rig.muxer->IsSyncOn());
    const ProbeReport report = ProbeMovie(rig.File().bytes);
    EXPECT_EQ(report.format["TAG:major_brand"], "3gp6");
    EXPECT_EQ(report.format["TAG:compatible_brands"], "3gp6isom");
    ASSERT_EQ(report.streams.size(), 2);
    EXPECT_EQ(report.streams[0]["TAG:language"], "fra");
    EXPECT_EQ(report.streams[0]["TAG:handler_name"], "Film");
    EXPECT_EQ(report.streams[1]["TAG:language"], "und");
    ASSERT_EQ(report.chapters.size(), 1);
    EXPECT_EQ(report.chapters[0].Real("start_time"), 1);
    // The title is 100 characters of two bytes each in UTF-8. It is cut to 63 whole ones, so no
    // character is split.
    EXPECT_EQ(report.chapters[0]["TAG:title"].size(), 126);

    ASSERT_OK(rig.Pause());
    const IMP4Muxer::Settings settings{};
    // Both setters refuse a filter that is not stopped, but with different codes.
    EXPECT_HR(rig.muxer->SetParamSet(set, nullptr), VFW_E_WRONG_STATE);
    EXPECT_HR(rig.muxer->PutSettings(&settings), VFW_E_NOT_STOPPED);
}

TEST(MuxerPins, OneInputIsAlwaysFreeAndASecondGoesWithItsLastReference)
{
    MuxerRig rig({FakeVideo(1), FakeAudio(1)}, Sync::Off);
    const auto names = [&] {
        std::wstring all;
        for (int i = 0; i < rig.muxer->GetPinCount(); ++i)
            all += rig.muxer->GetPin(i)->Name() + L" ";
        return all;
    };
    EXPECT_EQ(names(), L"Out Input0 Input1 Input2 ");
    ComPtr<IPin> first = &rig.Input(0);
    // Disconnect frees one end of a connection, so both pins are passed in turn. The local
    // reference keeps the input alive until Reset; then it goes, as another free input remains.
    ASSERT_OK(rig.Graph()->Disconnect(&rig.source->Pin(0)));
    ASSERT_OK(rig.Graph()->Disconnect(first));
    first.Reset();
    EXPECT_EQ(PinsOf(rig.muxer, PINDIR_INPUT).size(), 2);
    rig.Chain({rig.source, rig.muxer});
    // Numbers are not reused: the source takes the free Input2, and a new free pin appears as
    // Input3.
    EXPECT_EQ(names(), L"Out Input1 Input2 Input3 ");
    EXPECT_OK(rig.RunToCompletion());
}

TEST(MuxerPins, TheOutputNeedsAStream)
{
    GraphRig rig;
    const auto muxer = rig.Add<CMpeg4Mux>();
    EXPECT_HR(rig.Connect(muxer, rig.Add<RecordingSink>()), E_NOINTERFACE);
    EXPECT_HR(muxer->Pause(), VFW_E_NOT_CONNECTED);
}

// An upstream pin without seeking that cannot name its filter, once told so.
class NamelessPin : public CBaseOutputPin {
public:
    using CBaseOutputPin::CBaseOutputPin;

    HRESULT CheckMediaType(const CMediaType& type) override
    {
        return type == FakeAudio(1).types[0] ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, CMediaType& type) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        type = FakeAudio(1).types[0];
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES&) override
    {
        return RequireBuffers(allocator, {.cBuffers = 1, .cbBuffer = 100});
    }
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override
    {
        return nameless ? E_FAIL : CBaseOutputPin::QueryPinInfo(info);
    }

    std::atomic<bool> nameless = false;
};

TEST(MuxerSeeking, AnUpstreamPinThatCannotNameItsFilterEndsTheWalkWithItsFailure)
{
    MuxerRig rig({FakeVideo(50)}, Sync::On);
    const auto source = rig.Add<CSource>(nullptr, GUID_NULL);
    NamelessPin& pin = source->AddStream<NamelessPin>(L"Out");
    ASSERT_OK(rig.Connect(source, rig.muxer));
    // Set after connecting, so that the connection itself still finds the pin's filter.
    pin.nameless = true;
    const auto seeking = Query<IMediaSeeking>(rig.muxer);
    LONGLONG time = 0, start = 0;
    EXPECT_HR(seeking->GetDuration(&time), E_FAIL);
    // The failure does not wipe out what was found before it: the 50 pictures of the other source,
    // 2 s.
    EXPECT_EQ(time, 2 * kUnitsPerSecond);
    EXPECT_HR(seeking->GetStopPosition(&time), E_FAIL);
    EXPECT_HR(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_FAIL);
    pin.nameless = false;
}

TEST(MuxerSeeking, TheLongestSourceGivesTheLengthAndWhatArrivedThePosition)
{
    MuxerRig rig({FakeVideo(50), FakeVideo(100)}, Sync::On);
    const auto seeking = Query<IMediaSeeking>(rig.muxer->GetPin(0));
    LONGLONG time = 0, stop = 0, start = kUnitsPerSecond;
    EXPECT_OK(seeking->GetDuration(&time));
    EXPECT_EQ(time, 4 * kUnitsPerSecond);

    // Set while stopped, the start holds for the next run: skipping 1 s leaves 25 of 50 pictures
    // and 75 of 100.
    ASSERT_OK(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0));
    EXPECT_OK(seeking->GetPositions(&time, &stop));
    EXPECT_EQ(std::pair(time, stop), std::pair(start, 4 * kUnitsPerSecond));
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_OK(seeking->GetCurrentPosition(&time));
    // Sample times count from the start of the seek, so the longer stream ends at 4 - 1 = 3 s.
    EXPECT_EQ(time, 3 * kUnitsPerSecond);
    EXPECT_THAT(rig.PacketCounts(), ElementsAre(25, 75));
}

} // namespace
} // namespace zelto::test
