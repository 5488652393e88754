/*
 * Exercises the queue behind an output pin, first directly and then inside running graphs. The
 * fixture never starts the source, so its samples come from the test's own calls, which take the
 * place of the upstream thread. Each sample carries its number as its data length, so the packet
 * sizes recorded by the sink show what arrived and in what order. A sink that holds its first
 * delivery lets the queue fill up, and calls that should then wait run on a second thread.
 */
#include "core/filter_bases.h"
#include "core/output_pin_queue.h"
#include "tests/support/graph_rig.h"

#include <zelto/foreign/media_subtypes.h>

#include <gmock/gmock.h>

#include <future>

namespace zelto::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// Samples that carry a number as their length.
class Samples {
public:
    Samples()
    {
        Require(RequireBuffers(m_allocator, {.cBuffers = kCount, .cbBuffer = 1000}));
        Require(m_allocator->Commit());
    }
    ~Samples() { m_allocator->Decommit(); }

    // AM_GBF_NOWAIT turns an exhausted pool into an error instead of a hang. The number must fit
    // the 1000 bytes of a buffer.
    ComPtr<IMediaSample> operator()(LONG number)
    {
        ComPtr<IMediaSample> sample;
        Require(m_allocator->GetBuffer(sample.Put(), nullptr, nullptr, AM_GBF_NOWAIT));
        sample->SetActualDataLength(number);
        return sample;
    }

    // Counts the samples still held elsewhere by taking every free one. The last pointer in the
    // list is the one that stayed empty, hence the minus one: with 3 samples out, 197 are taken,
    // the list has 198 entries and the result is 3. The taken samples go back when the list is
    // destroyed.
    LONG Out()
    {
        std::vector<ComPtr<IMediaSample>> idle(1);
        while (m_allocator->GetBuffer(idle.back().Put(), nullptr, nullptr, AM_GBF_NOWAIT) == S_OK)
            idle.emplace_back();
        return kCount - static_cast<LONG>(idle.size() - 1);
    }

private:
    static constexpr LONG kCount = 200;
    ComPtr<IMemAllocator> m_allocator = MakeObject<CMemAllocator>();
};

// Starts a call on another thread, and checks that it does not return by itself.
template <class Call>
std::future<HRESULT> Blocked(Call call)
{
    // Captured by copy, so the flag lives as long as the thread's function needs it.
    const auto started = std::make_shared<std::atomic<bool>>();
    auto result = std::async(std::launch::async, [=] {
        *started = true;
        return call();
    });
    // The 50 ms count only once the thread runs; otherwise a slow thread start could pass for a
    // blocked call.
    EXPECT_TRUE(WaitUntil([&] { return started->load(); }));
    EXPECT_EQ(result.wait_for(50ms), std::future_status::timeout);
    return result;
}

class PassThrough final : public CYV12TransInPlaceFilter {
public:
    PassThrough() : CYV12TransInPlaceFilter(nullptr, GUID_NULL) {}
    HRESULT Transform(IMediaSample*) override { return S_OK; }
};

// A running queue in front of a sink. The test plays the filter's streaming thread.
class OutputQueue : public testing::Test {
protected:
    void Start(SinkOptions options)
    {
        sink = rig.Add<RecordingSink>(options);
        rig.Chain({rig.Add<TestSource>(Pictures()), filter, sink});
        Restart();
    }
    void Restart()
    {
        // The sink has to accept samples before the filter's queue can deliver any.
        Require(sink->Run(0));
        Require(filter->Pause());
    }
    void Stop()
    {
        // Downstream stops first, as in a DirectShow graph. In one test the sink still holds a
        // delivery at this point.
        Require(sink->Stop());
        Require(filter->Stop());
    }
    void TearDown() override { Stop(); }

    // Sample 0 is held in the sink, samples 1 to 64 fill the queue, and sample 65 finds no room,
    // which makes 66 in all. The caller has to free the blocked call by resuming, flushing or
    // stopping.
    std::future<HRESULT> Overfill()
    {
        EXPECT_OK(queue.Receive(samples(0)));
        // Until the sink has taken sample 0 it may still occupy a place in the queue, and then the
        // loop itself would block.
        EXPECT_TRUE(WaitUntil([&] { return sink->IsHolding(); }));
        for (LONG i = 1; i <= 64; ++i)
            EXPECT_OK(queue.Receive(samples(i)));
        return Blocked([&] { return queue.Receive(samples(65)); });
    }

    std::vector<std::size_t> Arrived()
    {
        // Delivery happens on another thread, so the packets are complete only after the drain.
        EXPECT_OK(queue.Drain());
        std::vector<std::size_t> numbers;
        for (const Packet& packet : sink->Packets())
            numbers.push_back(packet.data.size());
        return numbers;
    }

    // Declared before the rig and so destroyed after it, when the graph no longer needs the
    // allocator.
    Samples samples;
    GraphRig rig;
    ComPtr<PassThrough> filter = rig.Add<PassThrough>();
    ComPtr<RecordingSink> sink;
    COutputPinQueue& queue = static_cast<CZeltoTransInPlaceOutputPin&>(filter->OutputPin()).Queue();
};

TEST_F(OutputQueue, ANewSegmentWaitsItsTurnBehindQueuedSamples)
{
    Start({.holdAfter = 0});
    auto last = Overfill();
    // Waiting for sample 65 first fixes the order of the two calls; without it the segment could
    // overtake that sample.
    auto segment = Blocked([&] { return last.get(), queue.NewSegment(7, 8, 1.0); });
    sink->Resume();
    EXPECT_OK(segment.get());
    EXPECT_EQ(Arrived().size(), 66u);
    EXPECT_TRUE(std::ranges::is_sorted(Arrived()));
    EXPECT_EQ(sink->Calls().back(), "segment 7");
}

TEST_F(OutputQueue, AFlushDropsAFullQueue)
{
    Start({.holdAfter = 0});
    auto last = Overfill();
    EXPECT_OK(queue.BeginFlush());
    // Fetched before EndFlush(), while the queue must still turn the waiting sample away.
    EXPECT_HR(last.get(), S_FALSE);
    EXPECT_OK(queue.EndFlush());
    // Counted before Resume(), so the flush must also have freed the sample held in the sink.
    EXPECT_EQ(samples.Out(), 0);
    sink->Resume();
    EXPECT_OK(queue.Receive(samples(500)));
    EXPECT_THAT(Arrived(), ElementsAre(500));
}

TEST_F(OutputQueue, StopWithAFullQueueReplaysNothingAndIsNoFailure)
{
    Start({.holdAfter = 0});
    auto last = Overfill();
    Stop();
    // The waiting sample gets in, is turned away, or comes when the queue has stopped.
    EXPECT_THAT(last.get(), testing::AnyOf(S_OK, E_ABORT, E_FAIL));
    EXPECT_HR(queue.Receive(samples(1)), E_FAIL);
    EXPECT_HR(queue.Stop(), E_FAIL);
    EXPECT_EQ(samples.Out(), 0);

    sink->Resume();
    Restart();
    EXPECT_OK(queue.Receive(samples(500)));
    // Sample 500 alone arrives, so nothing queued before the stop is delivered after the restart.
    EXPECT_THAT(Arrived(), ElementsAre(500));
}

TEST_F(OutputQueue, AFailedDeliveryComesBackUntilAFlush)
{
    Start({.refuseAfter = 0, .refusal = STG_E_MEDIUMFULL});
    EXPECT_OK(queue.Receive(samples(1)));
    // The refusal happens after Receive() has returned. The drain makes sure it has happened, and
    // the next call then reports it.
    EXPECT_OK(queue.Drain());
    EXPECT_HR(queue.Receive(samples(2)), STG_E_MEDIUMFULL);
    EXPECT_HR(queue.EndOfStream(), STG_E_MEDIUMFULL);
    queue.BeginFlush();
    queue.EndFlush();
    EXPECT_OK(queue.Receive(samples(3)));
}

TEST(QueuedFilter, LosingTheLastSampleAbortsTheRun)
{
    GraphRig rig;
    const auto source = rig.Add<TestSource>(Pictures({.count = 3}));
    const auto sink =
        rig.Add<RecordingSink>(SinkOptions{.refuseAfter = 2, .refusal = STG_E_MEDIUMFULL});
    rig.Chain({source, rig.Add<PassThrough>(), sink});
    // The third of three samples fails, so no later Receive() can hand the error upstream. The run
    // must still end with it.
    EXPECT_HR(rig.RunToCompletion(), STG_E_MEDIUMFULL);
}

TEST(QueuedFilter, TakesPlanarVideoWithAFrameTimeAndPassesItOn)
{
    GraphRig rig;
    const auto filter = rig.Add<PassThrough>();
    for (const PictureOptions& options :
         {PictureOptions{.frameTime = 0}, {.subtypes = {MEDIASUBTYPE_YUY2}}})
        EXPECT_HR(filter->CheckInputType(Pictures(options).types[0]), VFW_E_TYPE_NOT_ACCEPTED);

    // 100 pictures are more than the queue's 64 places, so places have to be reused.
    const Stream stream = Pictures({.count = 100, .subtypes = {kSubtypeI420}});
    const auto sink = rig.Add<RecordingSink>();
    rig.Chain({rig.Add<TestSource>(stream), filter, sink});
    EXPECT_TRUE(filter->IsI420());
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_EQ(sink->Packets(), stream.AllPackets());
}

} // namespace
} // namespace zelto::test
