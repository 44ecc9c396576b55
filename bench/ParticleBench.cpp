// Measures one particle update of 100,000 live particles spread over the job system
// against the same update on the calling thread alone, for three splits of the
// particles over emitters (the work is spread four emitters per job, so few large
// emitters parallelise worse than many small ones). Each run starts from a scene
// warmed to its steady state: every emitter full, with particles dying and
// respawning each step. Prints the speed-up per split at the end.

#include <orvane/core/JobSystem.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/ParticleSimulation.h>
#include <orvane/scene/Scene.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchmarkTimes.h"

namespace orvane::bench {
namespace {

constexpr std::int64_t kTotalParticles = 100'000;
constexpr float kStep = 1.0f / 60.0f;

std::unique_ptr<Scene> particleScene(std::int64_t emitters)
{
    const auto perEmitter = static_cast<std::int32_t>(kTotalParticles / emitters);
    auto scene = std::make_unique<Scene>("Particles");
    for (std::int64_t i = 0; i < emitters; ++i) {
        const Entity entity = scene->createEntity("emitter");
        scene->registry().get<TransformComponent>(entity).position = {static_cast<float>(i), 0.0f, 0.0f};
        ParticleEmitterComponent emitter;
        emitter.maxParticles = perEmitter;
        emitter.rate = static_cast<float>(perEmitter); // refills faster than particles die
        emitter.shape = ParticleShape::Sphere;
        emitter.gravity = 1.0f;
        emitter.drag = 0.1f;
        scene->registry().emplace<ParticleEmitterComponent>(entity, emitter);
    }
    scene->updateWorldTransforms();
    for (int step = 0; step < 180; ++step) {
        updateParticles(*scene, kStep, nullptr);
    }
    return scene;
}

void update(benchmark::State& state, JobSystem* jobs)
{
    const std::unique_ptr<Scene> scene = particleScene(state.range(0));
    for (auto _ : state) {
        updateParticles(*scene, kStep, jobs);
    }
    state.counters["particles"] = static_cast<double>(particleCount(*scene));
    state.counters["threads"] = jobs == nullptr ? 1.0 : jobs->workerCount() + 1.0;
    state.SetItemsProcessed(state.iterations() * kTotalParticles);
}

void oneThread(benchmark::State& state)
{
    update(state, nullptr);
}

void jobSystem(benchmark::State& state)
{
    update(state, &JobSystem::global());
}

// Emitters holding the 100,000 particles: 25 × 4,000, 250 × 400, 2,500 × 40.
BENCHMARK(oneThread)->Name("particles/one_thread")->Arg(25)->Arg(250)->Arg(2500)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(jobSystem)->Name("particles/job_system")->Arg(25)->Arg(250)->Arg(2500)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    const auto times = orvane::bench::runBenchmarks(argc, argv);
    if (!times) {
        return 1;
    }
    bool headed = false;
    for (const char* emitters : {"25", "250", "2500"}) {
        const auto one = times->find(std::string("particles/one_thread/") + emitters + "/real_time");
        const auto jobs = times->find(std::string("particles/job_system/") + emitters + "/real_time");
        if (one == times->end() || jobs == times->end()) {
            continue; // a filter left out one of them
        }
        if (!headed) {
            std::printf("\nspeed-up of the job system over one thread (100,000 particles):\n");
            headed = true;
        }
        std::printf("  %5s emitters: %.2fx\n", emitters, one->second.realSeconds / jobs->second.realSeconds);
    }
    return 0;
}
