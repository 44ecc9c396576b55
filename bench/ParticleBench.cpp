// Measures one particle update of 100,000 live particles spread over the job system
// against the same update on the calling thread alone, for three splits of the
// particles over emitters (the work is spread four emitters per job, so few large
// emitters parallelise worse than many small ones) and two workloads:
// - steady: every emitter full, a few particles dying and respawning each step, so
//   the update is mostly ageing and moving (memory-bound);
// - turnover: every particle expires each step and is replaced, so the update is
//   mostly spawning (random draws, trigonometry; compute-bound).
// Each run starts from a scene warmed for three seconds of steps. Prints the time
// of the job system over that of one thread per split and workload at the end.

#include <orvane/core/JobSystem.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/ParticleSimulation.h>
#include <orvane/scene/Scene.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchmarkTimes.h"

namespace orvane::bench {
namespace {

constexpr std::int64_t kTotalParticles = 100'000;
constexpr float kStep = 1.0f / 60.0f;

enum class Workload { Steady, Turnover };

std::unique_ptr<Scene> particleScene(std::int64_t emitters, Workload workload)
{
    const auto perEmitter = static_cast<std::int32_t>(kTotalParticles / emitters);
    auto scene = std::make_unique<Scene>("Particles");
    for (std::int64_t i = 0; i < emitters; ++i) {
        const Entity entity = scene->createEntity("emitter");
        scene->registry().get<TransformComponent>(entity).position = {static_cast<float>(i), 0.0f, 0.0f};
        ParticleEmitterComponent emitter;
        emitter.maxParticles = perEmitter;
        emitter.shape = ParticleShape::Sphere;
        emitter.gravity = 1.0f;
        emitter.drag = 0.1f;
        if (workload == Workload::Steady) {
            emitter.rate = static_cast<float>(perEmitter); // refills faster than particles die
        } else {
            emitter.lifetime = 0.001f; // raised to 0.01 s: shorter than a step
            emitter.lifetimeVariation = 0.0f;
            emitter.rate = 1e9f; // the budget refills whole every step
        }
        scene->registry().emplace<ParticleEmitterComponent>(entity, emitter);
    }
    scene->updateWorldTransforms();
    for (int step = 0; step < 180; ++step) {
        updateParticles(*scene, kStep, nullptr);
    }
    return scene;
}

void update(benchmark::State& state, Workload workload, JobSystem* jobs)
{
    const std::unique_ptr<Scene> scene = particleScene(state.range(0), workload);
    for (auto _ : state) {
        updateParticles(*scene, kStep, jobs);
    }
    state.counters["particles"] = static_cast<double>(particleCount(*scene));
    state.counters["threads"] = jobs == nullptr ? 1.0 : jobs->workerCount() + 1.0;
    state.SetItemsProcessed(state.iterations() * kTotalParticles);
}

struct Side {
    const char* name;
    JobSystem* jobs;
};

constexpr const char* kWorkloadNames[] = {"steady", "turnover"};
constexpr std::int64_t kSplits[] = {25, 250, 2500};

// Emitters holding the 100,000 particles: 25 × 4,000, 250 × 400, 2,500 × 40. The
// two sides of one split and workload are registered together, so that each round
// measures them back to back.
void registerAll()
{
    for (const Workload workload : {Workload::Steady, Workload::Turnover}) {
        for (const std::int64_t emitters : kSplits) {
            for (const Side side : {Side{"job_system", &JobSystem::global()}, Side{"one_thread", nullptr}}) {
                const std::string name = std::string(kWorkloadNames[static_cast<int>(workload)]) + "/" + side.name;
                benchmark::RegisterBenchmark(name.c_str(), update, workload, side.jobs)
                    ->Arg(emitters)
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane::bench;
    registerAll();
    const auto times = runBenchmarks(argc, argv);
    if (!times) {
        return 1;
    }
    std::vector<RatioLine> lines;
    for (const char* workload : kWorkloadNames) {
        for (const std::int64_t emitters : kSplits) {
            const std::string suffix = "/" + std::to_string(emitters);
            lines.push_back({std::string(workload) + ", " + std::to_string(emitters) + " emitters",
                             perRunRatios(*times, std::string(workload) + "/job_system" + suffix,
                                          std::string(workload) + "/one_thread" + suffix)});
        }
    }
    printRatioSummary(
        stdout,
        "job system time / one thread's time per run, 100,000 particles (below 1: the jobs are faster):", lines);
    return 0;
}
