#pragma once

// Runs the registered Google Benchmarks with the usual console output and keeps
// each benchmark's time per iteration, so a program can print ratios at the end.
// Benchmarks declared through repeated() report the median and the minimum of their
// repetitions; the others report their single run as both.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace orvane::bench {

struct BenchmarkTime {
    double realSeconds = 0.0; // median of the repetitions
    double cpuSeconds = 0.0;
    double minRealSeconds = 0.0; // fastest repetition
    double minCpuSeconds = 0.0;
};

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const auto& name = run.run_name;
            BenchmarkTime& time = times[name.args.empty() ? name.function_name : name.function_name + "/" + name.args];
            // Adjusted times are in the benchmark's display unit.
            const double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const double real = run.GetAdjustedRealTime() / perSecond;
            const double cpu = run.GetAdjustedCPUTime() / perSecond;
            if (run.run_type == Run::RT_Iteration) {
                time = {real, cpu, real, cpu};
            } else if (run.aggregate_name == "median") {
                time.realSeconds = real;
                time.cpuSeconds = cpu;
            } else if (run.aggregate_name == "min") {
                time.minRealSeconds = real;
                time.minCpuSeconds = cpu;
            }
        }
    }

    // Keyed by the registered name and the arguments, e.g. "triad/openmp" or "view/1000"
    // (without Google Benchmark's settings such as "/real_time").
    std::map<std::string, BenchmarkTime> times;
};

// Repeats a benchmark and reports only the median and the minimum (besides Google
// Benchmark's mean and deviation): on a shared machine single runs are too noisy.
inline benchmark::internal::Benchmark* repeated(benchmark::internal::Benchmark* benchmark, int repetitions = 5)
{
    return benchmark->Repetitions(repetitions)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", [](const std::vector<double>& values) {
            return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
        });
}

// Runs every benchmark the command line selects; nullopt on unrecognised arguments.
inline std::optional<std::map<std::string, BenchmarkTime>> runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return std::nullopt;
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return std::move(reporter.times);
}

} // namespace orvane::bench
