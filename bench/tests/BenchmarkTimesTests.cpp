// The summary code the benchmark programs share: names as recorded, per-run pairs,
// and the min and median they print last.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BenchmarkTimes.h"
#include "RatioSummary.h"

namespace orvane::bench {
namespace {

// Manual times make the recorded figures exact: `seconds` per iteration, plus a
// millisecond per earlier run of the same benchmark, so rounds differ.
void fixedTime(benchmark::State& state, double seconds, int* calls)
{
    // The count goes up once per call, before the timing loop, so with Iterations(1) every
    // repetition gets its own time: from 0.002 s, the successive calls report 2, 3 and 4 ms.
    const double time = seconds + 0.001 * (*calls)++;
    for (auto _ : state) {
        state.SetIterationTime(time);
    }
}

// One counter per benchmark, so that each series starts at its own base time whatever order the
// benchmarks run in. Nothing resets them: a further runBenchmarks over these benchmarks in the
// same process would continue from the earlier counts.
int oursCalls = 0;
int peerCalls = 0;
int repeatedCalls = 0;

// The initializer registers the benchmarks during static initialization, before any test body
// calls runBenchmarks.
const bool kRegistered = [] {
    // Settings that Google Benchmark adds to a run's name ("/manual_time", "/real_time",
    // "/repeats:2", "/iterations:1") must not reach the recorded key.
    benchmark::RegisterBenchmark("summary/ours", fixedTime, 0.002, &oursCalls)->Arg(7)->UseManualTime()->Iterations(1);
    benchmark::RegisterBenchmark("summary/peer", fixedTime, 0.004, &peerCalls)->Arg(7)->UseManualTime()->Iterations(1);
    benchmark::RegisterBenchmark("summary/repeated", fixedTime, 0.010, &repeatedCalls)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(2);
    return true;
}();

TEST(BenchmarkTimes, RecordsEveryRoundUnderTheRegisteredNameAndArguments)
{
    ASSERT_TRUE(kRegistered);
    std::vector<std::string> arguments = {"bench", "--benchmark_filter=^summary/", "--rounds=3"};
    // argv points into the strings of `arguments`, so that vector must stay alive and unchanged
    // until runBenchmarks returns.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    const auto times = runBenchmarks(static_cast<int>(argv.size()), argv.data());
    ASSERT_TRUE(times.has_value());

    ASSERT_TRUE(times->contains("summary/ours/7"));
    ASSERT_TRUE(times->contains("summary/peer/7"));
    ASSERT_TRUE(times->contains("summary/repeated"));
    EXPECT_EQ(times->size(), 3u);

    const BenchmarkTime& ours = times->at("summary/ours/7");
    ASSERT_EQ(ours.samples.size(), 3u);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ours.samples[round].round, round);
        EXPECT_NEAR(ours.samples[round].realSeconds, 0.002 + 0.001 * round, 1e-12);
    }
    // The three rounds took 2, 3 and 4 ms, whose middle value is 3 ms; their mean is the same, so
    // this check does not tell the two apart.
    EXPECT_NEAR(ours.realSeconds, 0.003, 1e-12);
    EXPECT_NEAR(ours.minRealSeconds, 0.002, 1e-12);
    EXPECT_EQ(times->at("summary/repeated").samples.size(), 6u) << "two repetitions in each of three rounds";

    // Both sides grow by 1 ms per round, which makes each round's ratio different and shows a
    // pairing across rounds at once.
    const std::vector<double> ratios = perRunRatios(*times, "summary/ours/7", "summary/peer/7");
    ASSERT_EQ(ratios.size(), 3u);
    EXPECT_NEAR(ratios[0], 2.0 / 4.0, 1e-9);
    EXPECT_NEAR(ratios[1], 3.0 / 5.0, 1e-9);
    EXPECT_NEAR(ratios[2], 4.0 / 6.0, 1e-9);
    // A name without recorded times yields an empty list instead of a failure.
    EXPECT_TRUE(perRunRatios(*times, "summary/ours/7", "summary/missing").empty());
}

TEST(BenchmarkTimes, PairsRunsOfTheSameRoundAndRepetitionOnly)
{
    BenchmarkTime ours;
    // The last two figures of a sample are its real and its CPU seconds.
    ours.samples = {{0, 0, 2.0, 1.0}, {1, 0, 3.0, 1.0}, {2, 0, 4.0, 1.0}};
    BenchmarkTime peer;
    peer.samples = {{2, 0, 8.0, 4.0}, {0, 0, 4.0, 2.0}}; // round 1 failed on the peer's side
    // Real times give 2/4 for round 0 and 4/8 for round 2. Pairing by position would start with
    // 2/8 instead.
    EXPECT_EQ(perRunRatios(ours, peer), (std::vector<double>{0.5, 0.5}));
    // CPU times give 1/2 and then 1/4, so the result follows the order of our samples, not the
    // peer's.
    EXPECT_EQ(perRunRatios(ours, peer, /*cpuTime=*/true), (std::vector<double>{0.5, 0.25}));
}

TEST(BenchmarkTimes, RoundsFlagIsTakenOutOfTheArguments)
{
    struct Case {
        std::vector<std::string> arguments;
        std::optional<int> rounds;
        int remaining;
    };
    // Without the flag the default applies. A zero, trailing characters or an empty value give no
    // count, yet the flag is still removed, leaving only the program name.
    const Case cases[] = {
        {{"bench"}, kDefaultRounds, 1},
        {{"bench", "--rounds=9", "--benchmark_filter=x"}, 9, 2},
        {{"bench", "--rounds=0"}, std::nullopt, 1},
        {{"bench", "--rounds=4x"}, std::nullopt, 1},
        {{"bench", "--rounds="}, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        std::vector<std::string> arguments = c.arguments;
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        // Not const, because takeRounds lowers it in place when it removes the flag.
        int argc = static_cast<int>(argv.size());
        EXPECT_EQ(takeRounds(argc, argv.data()), c.rounds);
        EXPECT_EQ(argc, c.remaining);
    }
}

TEST(RatioSummary, MedianAndMinimum)
{
    struct Case {
        std::vector<double> values;
        double median;
        double minimum;
    };
    // Values come unsorted. An empty list gives 0 for both figures, and an even count averages the
    // two middle values: 1, 2, 3, 4 gives 2.5.
    const Case cases[] = {
        {{}, 0.0, 0.0},
        {{3.0}, 3.0, 3.0},
        {{5.0, 1.0, 3.0}, 3.0, 1.0},
        {{4.0, 1.0, 3.0, 2.0}, 2.5, 1.0},
        {{0.7, 0.7, 0.9, 0.2, 5.0}, 0.7, 0.2},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(medianOf(c.values), c.median);
        EXPECT_DOUBLE_EQ(minOf(c.values), c.minimum);
    }
}

TEST(RatioSummary, PrintsMinAndMedianOfEachComparisonAsTheLastLines)
{
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    printRatioSummary(out,
                      "ours / peer:", {{"short", {0.5, 0.25, 1.0, 2.0}}, {"left out", {}}, {"a longer label", {0.75}}});
    // With no runs in any comparison, not even the heading is printed.
    printRatioSummary(out, "nothing ran:", {{"left out", {}}});
    // Closing flushes the stream and settles `text` and `size`, so it must come before they are
    // read; the buffer is then ours to free.
    std::fclose(out);
    const std::string printed(text, size);
    std::free(text);
    EXPECT_EQ(printed, "\nours / peer:\n"
                       "  short           min  0.250  median  0.750  (runs: 4)\n"
                       "  a longer label  min  0.750  median  0.750  (runs: 1)\n");
}

} // namespace
} // namespace orvane::bench
