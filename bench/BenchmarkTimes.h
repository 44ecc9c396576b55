#pragma once

// Runs the registered Google Benchmarks with the usual console output and keeps
// each benchmark's time per iteration, so a program can print ratios at the end.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace orvane::bench {

struct BenchmarkTime {
    double realSeconds = 0.0;
    double cpuSeconds = 0.0;
};

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With --benchmark_repetitions the median, reported last, replaces single runs.
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")) {
                times[run.run_name.str()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            }
        }
    }

    // Keyed by run name, e.g. "triad/openmp/real_time".
    std::map<std::string, BenchmarkTime> times;
};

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
