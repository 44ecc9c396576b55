#pragma once

// Runs the registered Google Benchmarks in rounds and keeps the time per iteration
// of every run, so that a program can print per-run ratios at the end.
//
// One round runs every selected benchmark once, in registration order; the program
// runs several rounds (--rounds=N, default 5). A comparison registers its two sides
// next to each other, so the two runs of one round are measured back to back under
// the same load, and perRunRatios() pairs them round by round. Google Benchmark's
// own flags work as usual (a filter, --benchmark_repetitions, which then repeats
// within each round).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "RatioSummary.h"

namespace orvane::bench {

inline constexpr int kDefaultRounds = 5;

// One run of a benchmark: its round, its repetition within the round and its time
// per iteration.
struct Sample {
    int round = 0;
    std::int64_t repetition = 0;
    double realSeconds = 0.0;
    double cpuSeconds = 0.0;
};

struct BenchmarkTime {
    std::vector<Sample> samples; // in the order they ran
    double realSeconds = 0.0;    // median over the samples
    double cpuSeconds = 0.0;
    double minRealSeconds = 0.0; // fastest sample
    double minCpuSeconds = 0.0;
};

// Our time over the peer's for every run that both sides made (same round and
// repetition), in run order.
inline std::vector<double> perRunRatios(const BenchmarkTime& ours, const BenchmarkTime& peer, bool cpuTime = false)
{
    std::vector<double> ratios;
    for (const Sample& mine : ours.samples) {
        for (const Sample& theirs : peer.samples) {
            if (theirs.round == mine.round && theirs.repetition == mine.repetition) {
                const double denominator = cpuTime ? theirs.cpuSeconds : theirs.realSeconds;
                if (denominator > 0.0) {
                    ratios.push_back((cpuTime ? mine.cpuSeconds : mine.realSeconds) / denominator);
                }
                break;
            }
        }
    }
    return ratios;
}

// The ratios of two recorded benchmarks by name; empty when either did not run.
inline std::vector<double> perRunRatios(const std::map<std::string, BenchmarkTime>& times, const std::string& ours,
                                        const std::string& peer, bool cpuTime = false)
{
    const auto mine = times.find(ours);
    const auto theirs = times.find(peer);
    if (mine == times.end() || theirs == times.end()) {
        return {};
    }
    return perRunRatios(mine->second, theirs->second, cpuTime);
}

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}

    // The machine description once, not every round.
    bool ReportContext(const Context& context) override
    {
        if (!contextPrinted_) {
            contextPrinted_ = true;
            return ConsoleReporter::ReportContext(context);
        }
        return true;
    }

    // Records every run; prints only the aggregates of repeated benchmarks.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> printed;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) {
                printed.push_back(run);
            }
            if (run.error_occurred || run.run_type != Run::RT_Iteration) {
                continue;
            }
            // Adjusted times are in the benchmark's display unit.
            const double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::int64_t repetition = run.repetition_index < 0 ? 0 : run.repetition_index;
            times[keyOf(run)].samples.push_back(
                {round, repetition, run.GetAdjustedRealTime() / perSecond, run.GetAdjustedCPUTime() / perSecond});
        }
        if (!printed.empty()) {
            ConsoleReporter::ReportRuns(printed);
        }
    }

    // The registered name and the arguments, e.g. "triad/openmp" or "view/1000",
    // without Google Benchmark's settings such as "/real_time" or "/repeats:5".
    static std::string keyOf(const Run& run)
    {
        const auto& name = run.run_name;
        return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
    }

    int round = 0;
    std::map<std::string, BenchmarkTime> times;

private:
    bool contextPrinted_ = false;
};

// Fills each time's median and minimum from its samples.
inline void summariseSamples(std::map<std::string, BenchmarkTime>& times)
{
    for (auto& [name, time] : times) {
        std::vector<double> real;
        std::vector<double> cpu;
        for (const Sample& sample : time.samples) {
            real.push_back(sample.realSeconds);
            cpu.push_back(sample.cpuSeconds);
        }
        time.realSeconds = medianOf(real);
        time.cpuSeconds = medianOf(cpu);
        time.minRealSeconds = minOf(real);
        time.minCpuSeconds = minOf(cpu);
    }
}

// Takes "--rounds=N" out of the arguments; nullopt when N is not a positive number.
inline std::optional<int> takeRounds(int& argc, char** argv, int rounds = kDefaultRounds)
{
    constexpr const char* kFlag = "--rounds=";
    int kept = 1;
    bool valid = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0) {
            char* end = nullptr;
            const long value = std::strtol(argv[i] + std::strlen(kFlag), &end, 10);
            valid = end != argv[i] + std::strlen(kFlag) && *end == '\0' && value > 0 && value <= 1000;
            rounds = static_cast<int>(value);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return valid ? std::optional<int>(rounds) : std::nullopt;
}

// Runs every benchmark the command line selects in rounds; nullopt on unrecognised
// arguments.
inline std::optional<std::map<std::string, BenchmarkTime>> runBenchmarks(int argc, char** argv,
                                                                         int defaultRounds = kDefaultRounds)
{
    const std::optional<int> rounds = takeRounds(argc, argv, defaultRounds);
    benchmark::Initialize(&argc, argv);
    if (!rounds) {
        std::fprintf(stderr, "--rounds needs a number from 1 to 1000\n");
        return std::nullopt;
    }
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return std::nullopt;
    }
    RecordingReporter reporter;
    for (int round = 0; round < *rounds; ++round) {
        std::printf("\nround %d of %d\n", round + 1, *rounds);
        std::fflush(stdout);
        reporter.round = round;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    summariseSamples(reporter.times);
    return std::move(reporter.times);
}

} // namespace orvane::bench
