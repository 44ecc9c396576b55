// Compares JobSystem::parallelFor on a memory-bound loop (a triad over three
// large arrays) with the same loop on one thread and under OpenMP, then prints
// the speed-ups.

#include <orvane/core/JobSystem.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchmarkTimes.h"

namespace {

constexpr std::size_t elementCount = std::size_t{1} << 24; // 64 MiB per array
constexpr std::size_t grain = std::size_t{1} << 16;

struct Arrays {
    std::vector<float> a = std::vector<float>(elementCount, 0.0f);
    std::vector<float> b = std::vector<float>(elementCount, 1.0f);
    std::vector<float> c = std::vector<float>(elementCount, 2.0f);
};

Arrays& arrays()
{
    static Arrays instance;
    return instance;
}

void triad(Arrays& data, std::size_t begin, std::size_t end)
{
    float* a = data.a.data();
    const float* b = data.b.data();
    const float* c = data.c.data();
    for (std::size_t i = begin; i < end; ++i) {
        a[i] = b[i] + 3.0f * c[i];
    }
}

void finish(benchmark::State& state, Arrays& data)
{
    benchmark::DoNotOptimize(data.a.data());
    benchmark::ClobberMemory();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * elementCount * 3 * sizeof(float)));
}

void singleThread(benchmark::State& state)
{
    Arrays& data = arrays();
    for (auto _ : state) {
        triad(data, 0, elementCount);
        benchmark::ClobberMemory();
    }
    finish(state, data);
}

void jobSystem(benchmark::State& state)
{
    Arrays& data = arrays();
    orvane::JobSystem& pool = orvane::JobSystem::global();
    for (auto _ : state) {
        pool.parallelFor(elementCount, grain, [&data](std::size_t begin, std::size_t end) { triad(data, begin, end); });
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = pool.workerCount() + 1;
    finish(state, data);
}

void openMp(benchmark::State& state)
{
    Arrays& data = arrays();
    const auto count = static_cast<std::ptrdiff_t>(elementCount);
    for (auto _ : state) {
        float* a = data.a.data();
        const float* b = data.b.data();
        const float* c = data.c.data();
#pragma omp parallel for schedule(static)
        for (std::ptrdiff_t i = 0; i < count; ++i) {
            a[i] = b[i] + 3.0f * c[i];
        }
        benchmark::ClobberMemory();
    }
    finish(state, data);
}

// OpenMP runs last: its threads keep spinning for a while after a parallel region.
BENCHMARK(singleThread)->Name("triad/one_thread")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(jobSystem)->Name("triad/parallel_for")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openMp)->Name("triad/openmp")->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    arrays();
    const auto times = orvane::bench::runBenchmarks(argc, argv);
    if (!times) {
        return 1;
    }
    const auto& t = *times;
    const auto one = t.find("triad/one_thread/real_time");
    const auto jobs = t.find("triad/parallel_for/real_time");
    const auto omp = t.find("triad/openmp/real_time");
    if (one == t.end() || jobs == t.end() || omp == t.end()) {
        return 0; // a filter left out some of them
    }
    std::printf("\nspeed-up over one thread: parallel_for %.2fx, openmp %.2fx\n", one->second.realSeconds / jobs->second.realSeconds,
                one->second.realSeconds / omp->second.realSeconds);
    std::printf("parallel_for time / openmp time: %.2f\n", jobs->second.realSeconds / omp->second.realSeconds);
    return 0;
}
