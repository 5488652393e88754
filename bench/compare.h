// Times our code against a peer in one run and prints "NAME ours peer ratio", and after that, when
// the case has one, a note on how the two were matched. Both figures are rates, in units of work a
// second, so a ratio above 1 means that ours is faster.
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
    std::string note; // how the peer was matched to ours, or under what conditions both ran
    int turns = 0;    // for each side; without a number, as many as fill a second and a half
};

struct Case {
    std::string name;
    std::function<Contest()> prepare; // called only when the case is chosen
};

inline double SecondsFor(const std::function<void()>& work, int calls = 1)
{
    const auto start = std::chrono::steady_clock::now();
    for (int call = 0; call < calls; ++call)
        work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
}

// The two take turns, so both meet the same load, and each is judged by its best turn, since a
// busy machine only ever adds time. A turn is a run of calls to one side that lasts a while: a
// side that follows the other call by call would find the caches full of the other's data.
inline void Race(benchmark::State& state, const Contest& contest)
{
    constexpr double kSecondsPerTurn = 0.05;
    const auto callsFor = [](const std::function<void()>& work) {
        return std::max(1, static_cast<int>(kSecondsPerTurn / SecondsFor(work)));
    };
    const int oursCalls = callsFor(contest.ours);
    const int peerCalls = callsFor(contest.peer);
    double ours = std::numeric_limits<double>::infinity();
    double peer = ours;
    while (state.KeepRunning()) {
        ours = std::min(ours, SecondsFor(contest.ours, oursCalls));
        peer = std::min(peer, SecondsFor(contest.peer, peerCalls));
    }
    state.counters["ours"] = contest.units / ours;
    state.counters["peer"] = contest.units / peer;
}

inline void PrintLine(std::string_view name, double ours, double peer, double ratio,
                      std::string_view note)
{
    std::printf("%.*s %.1f %.1f %.2f%s%.*s\n", int(name.size()), name.data(), ours, peer, ratio,
                note.empty() ? "" : "  ", int(note.size()), note.data());
    std::fflush(stdout);
}

class LineReporter : public benchmark::BenchmarkReporter {
public:
    explicit LineReporter(std::string note) : m_note(std::move(note)) {}

    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const double ours = run.counters.at("ours");
            const double peer = run.counters.at("peer");
            PrintLine(run.run_name.function_name, ours, peer, ours / peer, m_note);
        }
    }

private:
    std::string m_note;
};

// The body of a benchmark's main: runs the cases whose names start with the first argument.
inline int Compare(int argc, char** argv, const std::vector<Case>& cases)
{
    const std::string_view prefix = argc > 1 ? argv[1] : "";
    for (const Case& chosen : cases) {
        if (!chosen.name.starts_with(prefix))
            continue;
        try {
            const Contest contest = chosen.prepare();
            constexpr double kSecondsPerCase = 1.5;
            benchmark::internal::Benchmark* race =
                benchmark::RegisterBenchmark(chosen.name.c_str(), Race, std::cref(contest));
            race->UseRealTime();
            if (contest.turns > 0)
                race->Iterations(contest.turns);
            else
                race->MinTime(kSecondsPerCase);
            LineReporter reporter{contest.note};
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
