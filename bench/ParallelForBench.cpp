// Compares JobSystem::parallelFor with the same loops on one thread and under
// OpenMP, then prints the ratios.
//
// Loops: a memory-bound triad over three float arrays and a compute-bound chain of
// multiply-adds per element, each at 1e4 to 1e7 elements; an empty call (one index
// per thread, nothing to do: compared with OpenMP only, as one thread has no call to
// make); and the 1e4 triad after the workers have gone idle.
// Every runner calls the same kernel function on its index ranges. OpenMP runs with
// a static schedule of one range per thread, its usual form, on as many threads as
// the pool has (workers plus the caller); parallelFor gets four chunks per thread.
//
// OpenMP's default wait policy keeps its threads spinning between regions, and on a
// loaded machine it then competes for cores with everything else, ours included;
// with OMP_WAIT_POLICY=passive its threads sleep at once, as the job system's
// workers soon do. OpenMP runs with the passive policy unless the environment sets
// one (OMP_WAIT_POLICY=active measures the spinning form). The runtime reads the
// policy when it is loaded, before main, so the program sets it and starts itself
// over (exec, same process) before anything runs. The three runners of one loop are
// registered together, so that each round measures them back to back.

#include <orvane/core/JobSystem.h>
#include <orvane/core/Platform.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include "BenchmarkTimes.h"

namespace {

using orvane::bench::BenchmarkTime;

constexpr std::size_t kSizes[] = {10'000, 100'000, 1'000'000, 10'000'000};
constexpr std::size_t kLargest = 10'000'000;
constexpr auto kIdleGap = std::chrono::milliseconds(2);
constexpr const char* kWaitPolicy = "OMP_WAIT_POLICY";

struct Arrays {
    std::vector<float> a = std::vector<float>(kLargest, 0.0f);
    std::vector<float> b = std::vector<float>(kLargest, 1.0f);
    std::vector<float> c = std::vector<float>(kLargest, 2.0f);
};

Arrays& arrays()
{
    static Arrays instance;
    return instance;
}

// Memory-bound: 12 bytes moved per element.
[[gnu::noinline]] void triad(std::size_t begin, std::size_t end)
{
    Arrays& data = arrays();
    float* a = data.a.data();
    const float* b = data.b.data();
    const float* c = data.c.data();
    for (std::size_t i = begin; i < end; ++i) {
        a[i] = b[i] + 3.0f * c[i];
    }
}

// Compute-bound: 32 dependent multiply-adds per element, 8 bytes moved.
[[gnu::noinline]] void compute(std::size_t begin, std::size_t end)
{
    Arrays& data = arrays();
    float* a = data.a.data();
    const float* b = data.b.data();
    for (std::size_t i = begin; i < end; ++i) {
        float x = b[i];
        for (int k = 0; k < 32; ++k) {
            x = x * 0.999f + 0.001f;
        }
        a[i] = x;
    }
}

[[gnu::noinline]] void nothing(std::size_t, std::size_t) {}

using Kernel = void (*)(std::size_t, std::size_t);

unsigned threadCount()
{
    return orvane::JobSystem::global().workerCount() + 1;
}

void runSerial(Kernel kernel, std::size_t count)
{
    kernel(0, count);
}

void runParallelFor(Kernel kernel, std::size_t count)
{
    const std::size_t chunks = std::size_t{4} * threadCount();
    const std::size_t grain = std::max<std::size_t>(1, (count + chunks - 1) / chunks);
    orvane::JobSystem::global().parallelFor(count, grain, kernel);
}

void runOpenMp(Kernel kernel, std::size_t count)
{
#pragma omp parallel
    {
        const auto thread = static_cast<std::size_t>(omp_get_thread_num());
        const auto threads = static_cast<std::size_t>(omp_get_num_threads());
        kernel(count * thread / threads, count * (thread + 1) / threads);
    }
}

using Runner = void (*)(Kernel, std::size_t);

void loop(benchmark::State& state, Runner runner, Kernel kernel, std::size_t count)
{
    for (auto _ : state) {
        runner(kernel, count);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = runner == runSerial ? 1 : threadCount();
}

// Each call starts after the workers have been idle for longer than they spin.
void loopAfterIdle(benchmark::State& state, Runner runner, Kernel kernel, std::size_t count)
{
    for (auto _ : state) {
        std::this_thread::sleep_for(kIdleGap);
        const auto start = std::chrono::steady_clock::now();
        runner(kernel, count);
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        benchmark::ClobberMemory();
    }
}

struct Workload {
    const char* name;
    Kernel kernel;
    std::vector<std::size_t> sizes;
    bool afterIdle;
    // Whether one thread doing the loop is a peer: for the empty call it does
    // nothing at all, so the call's cost is only printed, and compared with OpenMP's.
    bool oneThreadPeer = true;
};

std::vector<Workload> workloads()
{
    const std::size_t threads = threadCount();
    return {
        {"triad", triad, {std::begin(kSizes), std::end(kSizes)}, false},
        {"compute", compute, {std::begin(kSizes), std::end(kSizes)}, false},
        {"empty_call", nothing, {threads}, false, false},
        {"triad_after_idle", triad, {kSizes[0]}, true},
    };
}

std::string benchmarkName(const Workload& workload, std::size_t size, const char* runner)
{
    return std::string(workload.name) + "/" + std::to_string(size) + "/" + runner;
}

void registerRunner(const Workload& workload, std::size_t size, const char* runnerName, Runner runner)
{
    const auto body = workload.afterIdle ? loopAfterIdle : loop;
    auto* benchmark = benchmark::RegisterBenchmark(benchmarkName(workload, size, runnerName).c_str(), body, runner,
                                                   workload.kernel, size);
    benchmark->Unit(benchmark::kMicrosecond);
    if (workload.afterIdle) {
        // A fixed count: the idle gaps are not timed, so a minimum time would take minutes.
        benchmark->UseManualTime()->Iterations(200);
    } else {
        benchmark->UseRealTime()->MinTime(0.2);
    }
}

void registerAll()
{
    for (const Workload& workload : workloads()) {
        for (const std::size_t size : workload.sizes) {
            registerRunner(workload, size, "parallel_for", runParallelFor);
            registerRunner(workload, size, "openmp", runOpenMp);
            registerRunner(workload, size, "one_thread", runSerial);
        }
    }
}

void printTable(const std::map<std::string, BenchmarkTime>& times)
{
    const auto find = [&times](const Workload& workload, std::size_t size, const char* runner) -> const BenchmarkTime* {
        const auto found = times.find(benchmarkName(workload, size, runner));
        return found == times.end() ? nullptr : &found->second;
    };
    const auto micros = [](const BenchmarkTime* time) {
        char text[32] = "-";
        if (time != nullptr) {
            std::snprintf(text, sizeof text, "%.2f us", time->realSeconds * 1e6);
        }
        return std::string(text);
    };
    std::printf("\nmedian time of the rounds; %u threads; OpenMP with %s=%s\n\n", threadCount(), kWaitPolicy,
                std::getenv(kWaitPolicy));
    std::printf("%-18s %10s %12s %12s %12s\n", "loop", "elements", "one thread", "parallel_for", "openmp");
    for (const Workload& workload : workloads()) {
        for (const std::size_t size : workload.sizes) {
            std::printf(
                "%-18s %10zu %12s %12s %12s\n", workload.name, size, micros(find(workload, size, "one_thread")).c_str(),
                micros(find(workload, size, "parallel_for")).c_str(), micros(find(workload, size, "openmp")).c_str());
        }
    }
    std::printf("\nparallel_for minus one thread, 1e4-element loops (median): ");
    for (const Workload& workload : workloads()) {
        const BenchmarkTime* ours = find(workload, kSizes[0], "parallel_for");
        const BenchmarkTime* serial = find(workload, kSizes[0], "one_thread");
        if (ours != nullptr && serial != nullptr) {
            std::printf("%s %+.2f us  ", workload.name, (ours->realSeconds - serial->realSeconds) * 1e6);
        }
    }
    std::printf("\n");
}

void printSummary(const std::map<std::string, BenchmarkTime>& times)
{
    std::vector<orvane::bench::RatioLine> lines;
    for (const char* peer : {"openmp", "one_thread"}) {
        for (const Workload& workload : workloads()) {
            if (std::string_view(peer) == "one_thread" && !workload.oneThreadPeer) {
                continue;
            }
            for (const std::size_t size : workload.sizes) {
                lines.push_back({std::string(workload.name) + " " + std::to_string(size) + " vs " + peer,
                                 orvane::bench::perRunRatios(times, benchmarkName(workload, size, "parallel_for"),
                                                             benchmarkName(workload, size, peer))});
            }
        }
    }
    const std::string title = std::string("parallel_for time / peer time per run (below 1: parallel_for is faster); ") +
                              "OpenMP with " + kWaitPolicy + "=" + std::getenv(kWaitPolicy) + ":";
    orvane::bench::printRatioSummary(stdout, title, lines);
}

} // namespace

int main(int argc, char** argv)
{
    // The OpenMP runtime reads its wait policy when it is loaded: set it, then start
    // over with it in place.
    if (std::getenv(kWaitPolicy) == nullptr) {
        setenv(kWaitPolicy, "passive", 1);
        execv(orvane::platform::executablePath().c_str(), argv);
        std::fprintf(stderr, "cannot restart with %s=passive\n", kWaitPolicy);
        return 1;
    }
    arrays();
    omp_set_num_threads(static_cast<int>(threadCount()));
    registerAll();
    const auto times = orvane::bench::runBenchmarks(argc, argv);
    if (!times) {
        return 1;
    }
    printTable(*times);
    printSummary(*times);
    return 0;
}
