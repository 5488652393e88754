// Times our code against a peer in one run and prints "NAME ours peer ratio". Both figures are
// rates, in units of work a second, so a ratio above 1 means that ours is faster.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace zelto::bench {

// Two ways to do the same work. Either may throw to say that it failed.
struct Contest {
    std::function<void()> ours;
    std::function<void()> peer;
    double units = 1; // the work in one call: frames, megabytes
};

struct Case {
    std::string name;
    std::function<Contest()> prepare; // called only when the case is chosen
};

inline double SecondsFor(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The two take turns, so both meet the same load, and each is judged by its best call, since a
// busy machine only ever adds time.
inline void Race(benchmark::State& state, const Contest& contest)
{
    constexpr int kTurnsPerIteration = 5;
    double ours = std::numeric_limits<double>::infinity();
    double peer = ours;
    while (state.KeepRunning()) {
        for (int turn = 0; turn < kTurnsPerIteration; ++turn) {
            ours = std::min(ours, SecondsFor(contest.ours));
            peer = std::min(peer, SecondsFor(contest.peer));
        }
    }
    state.counters["ours"] = contest.units / ours;
    state.counters["peer"] = contest.units / peer;
}

class LineReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const double ours = run.counters.at("ours");
            const double peer = run.counters.at("peer");
            std::printf("%s %.1f %.1f %.2f\n", run.run_name.function_name.c_str(), ours, peer,
                        ours / peer);
            std::fflush(stdout);
        }
    }
};

// The body of a benchmark's main: runs the cases whose names start with the first argument.
inline int Compare(int argc, char** argv, const std::vector<Case>& cases)
{
    constexpr double kSecondsPerCase = 1.5;
    const std::string_view prefix = argc > 1 ? argv[1] : "";
    for (const Case& chosen : cases) {
        if (!chosen.name.starts_with(prefix))
            continue;
        try {
            const Contest contest = chosen.prepare();
            benchmark::RegisterBenchmark(chosen.name.c_str(), Race, std::cref(contest))
                ->MinTime(kSecondsPerCase)
                ->UseRealTime();
            LineReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            benchmark::ClearRegisteredBenchmarks();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", chosen.name.c_str(), error.what());
            return 1;
        }
    }
    return 0;
}

} // namespace zelto::bench
