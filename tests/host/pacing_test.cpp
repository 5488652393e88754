#include "host/pacing.h"
#include "tests/support/deadline.h"

#include <gtest/gtest.h>

#include <future>

namespace zelto::test {
namespace {

using host::Pacer;
using namespace std::chrono_literals;

constexpr REFERENCE_TIME kMs = kUnitsPerSecond / 1000;
// Long enough for a thread let go to have gone, were it wrongly let go.
constexpr auto kMoment = 200ms;

// A stream's thread with its next sample in hand.
class Waiting {
public:
    Waiting(Pacer& pacer, Pacer::Stream stream, REFERENCE_TIME start)
        : m_pacer(pacer), m_stream(stream),
          m_verdict(std::async(std::launch::async, [&pacer, stream, start] {
              return pacer.Await(stream, start, start + 20 * kMs);
          }))
    {
    }
    // A test that fails leaves no thread waiting.
    ~Waiting() { m_pacer.Leave(m_stream); }

    bool Gone(std::chrono::milliseconds within = kMoment)
    {
        return m_verdict.wait_for(within) == std::future_status::ready;
    }

private:
    Pacer& m_pacer;
    const Pacer::Stream m_stream;
    std::future<Pacer::Verdict> m_verdict;
};

// Two streams started at 0: the one behind, of the kind given, and the one ahead, of sound.
struct Pair {
    explicit Pair(Pacer::Kind kind) : behind(pacer.Add(kind)), ahead(pacer.Add(Pacer::Kind::Sound))
    {
        pacer.Begin();
        pacer.Start(behind, 0);
        pacer.Start(ahead, 0);
    }

    // The stream behind delivers up to `stop`.
    void Deliver(REFERENCE_TIME stop)
    {
        ASSERT_EQ(pacer.Await(behind, 0, stop), Pacer::Verdict::Deliver);
    }

    Pacer pacer;
    const Pacer::Stream behind;
    const Pacer::Stream ahead;
};

TEST(Pacer, AStreamRunsASecondAheadOfSoundAndAQuarterOfASecondAheadOfPictures)
{
    const struct {
        Pacer::Kind behind;
        REFERENCE_TIME start;
        bool goes;
    } cases[] = {{Pacer::Kind::Sound, 1000 * kMs, true},
                 {Pacer::Kind::Sound, 1020 * kMs, false},
                 {Pacer::Kind::Pictures, 250 * kMs, true},
                 {Pacer::Kind::Pictures, 270 * kMs, false}};
    for (const auto& [behind, start, goes] : cases) {
        SCOPED_TRACE(std::to_string(start / kMs) + " ms ahead of " +
                     (behind == Pacer::Kind::Sound ? "sound" : "pictures"));
        Pair pair(behind);
        Waiting next(pair.pacer, pair.ahead, start);
        EXPECT_EQ(next.Gone(goes ? 5s : kMoment), goes);
        // Whatever holds it back holds it no longer once the other stream has ended.
        pair.pacer.Leave(pair.behind);
        EXPECT_TRUE(next.Gone(5s));
    }
}

TEST(Pacer, AStreamHeldBackGoesOnOnlyOnceItHasHalfItsLeadToRun)
{
    Pair pair(Pacer::Kind::Sound);
    Waiting next(pair.pacer, pair.ahead, 1100 * kMs);
    ASSERT_TRUE(WaitUntil([&] { return pair.pacer.Holds(pair.ahead); }));
    // Within its lead again, but with less than half of it to run.
    pair.Deliver(400 * kMs);
    EXPECT_FALSE(next.Gone());
    pair.Deliver(600 * kMs);
    EXPECT_TRUE(next.Gone(5s));
}

} // namespace
} // namespace zelto::test
