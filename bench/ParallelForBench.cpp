// Compares JobSystem::parallelFor with the same loops on one thread and under
// OpenMP, then prints the ratios.
//
// Loops: a memory-bound triad over three float arrays and a compute-bound chain of
// multiply-adds per element, each at 1e4 to 1e7 elements; an empty call (one index
// per thread, nothing to do); and the 1e4 triad after the workers have gone idle.
// Every runner calls the same kernel function on its index ranges. OpenMP runs with
// a static schedule of one range per thread, its usual form, on as many threads as
// the pool has (workers plus the caller); parallelFor gets four chunks per thread.
//
// OpenMP's default wait policy keeps its threads spinning between regions, and on a
// loaded machine it then competes for cores with everything else; with
// OMP_WAIT_POLICY=passive its threads sleep at once. The policy is read when the
// OpenMP runtime starts, so the program runs itself a second time with the passive
// policy for those measurements, and reports both.

#include <orvane/core/JobSystem.h>
#include <orvane/core/Platform.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <omp.h>

#include "BenchmarkTimes.h"

namespace {

using orvane::bench::BenchmarkTime;

constexpr std::size_t kSizes[] = {10'000, 100'000, 1'000'000, 10'000'000};
constexpr std::size_t kLargest = 10'000'000;
constexpr auto kIdleGap = std::chrono::milliseconds(2);
constexpr const char* kPassiveChildFlag = "--openmp-passive-child";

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
};

std::vector<Workload> workloads()
{
    const std::size_t threads = threadCount();
    return {
        {"triad", triad, {std::begin(kSizes), std::end(kSizes)}, false},
        {"compute", compute, {std::begin(kSizes), std::end(kSizes)}, false},
        {"empty_call", nothing, {threads}, false},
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
    orvane::bench::repeated(benchmark);
}

// OpenMP comes last in the parent: its spinning threads would slow whatever follows.
void registerAll(bool passiveChild)
{
    for (const Workload& workload : workloads()) {
        for (const std::size_t size : workload.sizes) {
            if (passiveChild) {
                registerRunner(workload, size, "openmp_passive", runOpenMp);
            } else {
                registerRunner(workload, size, "one_thread", runSerial);
                registerRunner(workload, size, "parallel_for", runParallelFor);
            }
        }
    }
    if (!passiveChild) {
        for (const Workload& workload : workloads()) {
            for (const std::size_t size : workload.sizes) {
                registerRunner(workload, size, "openmp", runOpenMp);
            }
        }
    }
}

// Prints each time as a line the parent reads back.
void printForParent(const std::map<std::string, BenchmarkTime>& times)
{
    for (const auto& [name, time] : times) {
        std::printf("@time %s %.9e %.9e\n", name.c_str(), time.realSeconds, time.minRealSeconds);
    }
}

// Runs this program again with the passive wait policy; echoes its output and
// collects its times.
std::map<std::string, BenchmarkTime> runPassiveChild(int argc, char** argv)
{
    std::map<std::string, BenchmarkTime> times;
    std::string command = "OMP_WAIT_POLICY=passive '" + orvane::platform::executablePath().string() + "' " +
                          kPassiveChildFlag;
    for (int i = 1; i < argc; ++i) {
        command += " '" + std::string(argv[i]) + "'";
    }
    std::FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) {
        std::fprintf(stderr, "cannot start the passive OpenMP run\n");
        return times;
    }
    char line[1024];
    while (std::fgets(line, sizeof line, child) != nullptr) {
        char name[512];
        double median = 0.0;
        double minimum = 0.0;
        if (std::sscanf(line, "@time %511s %lf %lf", name, &median, &minimum) == 3) {
            times[name] = {median, 0.0, minimum, 0.0};
        } else {
            std::fputs(line, stdout);
        }
    }
    pclose(child);
    return times;
}

void printRatios(const std::map<std::string, BenchmarkTime>& times)
{
    const auto find = [&times](const Workload& workload, std::size_t size, const char* runner) -> const BenchmarkTime* {
        const auto found = times.find(benchmarkName(workload, size, runner));
        return found == times.end() ? nullptr : &found->second;
    };
    std::printf("\nparallel_for time / peer time, median of the repetitions (fastest repetitions in brackets);\n"
                "below 1 means parallel_for is faster. %u threads.\n\n",
                threadCount());
    std::printf("%-18s %10s %12s %12s %12s %22s %22s %22s\n", "loop", "elements", "one thread", "parallel_for",
                "openmp", "vs one thread", "vs openmp", "vs openmp passive");
    const auto ratio = [](const BenchmarkTime* ours, const BenchmarkTime* peer) {
        char text[64] = "-";
        if (ours != nullptr && peer != nullptr && peer->realSeconds > 0.0 && peer->minRealSeconds > 0.0) {
            std::snprintf(text, sizeof text, "%.2f (%.2f)", ours->realSeconds / peer->realSeconds,
                          ours->minRealSeconds / peer->minRealSeconds);
        }
        return std::string(text);
    };
    const auto micros = [](const BenchmarkTime* time) {
        char text[32] = "-";
        if (time != nullptr) {
            std::snprintf(text, sizeof text, "%.2f us", time->realSeconds * 1e6);
        }
        return std::string(text);
    };
    for (const Workload& workload : workloads()) {
        for (const std::size_t size : workload.sizes) {
            const BenchmarkTime* ours = find(workload, size, "parallel_for");
            const BenchmarkTime* serial = find(workload, size, "one_thread");
            const BenchmarkTime* omp = find(workload, size, "openmp");
            std::printf("%-18s %10zu %12s %12s %12s %22s %22s %22s\n", workload.name, size, micros(serial).c_str(),
                        micros(ours).c_str(), micros(omp).c_str(), ratio(ours, serial).c_str(),
                        ratio(ours, omp).c_str(), ratio(ours, find(workload, size, "openmp_passive")).c_str());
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

} // namespace

int main(int argc, char** argv)
{
    const bool passiveChild = argc > 1 && std::strcmp(argv[1], kPassiveChildFlag) == 0;
    if (passiveChild) {
        --argc;
        ++argv;
        argv[0] = argv[-1];
    }
    arrays();
    omp_set_num_threads(static_cast<int>(threadCount()));
    registerAll(passiveChild);
    auto times = orvane::bench::runBenchmarks(argc, argv);
    if (!times) {
        return 1;
    }
    if (passiveChild) {
        printForParent(*times);
        return 0;
    }
    std::printf("\nOpenMP with OMP_WAIT_POLICY=passive:\n");
    std::fflush(stdout);
    times->merge(runPassiveChild(argc, argv));
    printRatios(*times);
    return 0;
}
