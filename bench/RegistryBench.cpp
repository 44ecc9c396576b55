// Measures the entity registry: walking a view of two components over a million
// entities against the same update on a plain std::vector of structs (the bound
// that memory bandwidth sets), and creating and destroying a million entities.
// Prints the view's time relative to the vector's at the end.

#include <orvane/scene/Registry.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchmarkTimes.h"

namespace orvane::bench {

constexpr std::size_t kEntityCount = 1'000'000;

struct Position {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Velocity {
    float dx = 0.0f;
    float dy = 0.0f;
    float dz = 0.0f;
};

struct Body {
    Position position;
    Velocity velocity;
};

void step(Position& position, const Velocity& velocity)
{
    position.x += velocity.dx;
    position.y += velocity.dy;
    position.z += velocity.dz;
}

void viewOfTwo(benchmark::State& state)
{
    Registry registry;
    for (std::size_t i = 0; i < kEntityCount; ++i) {
        const Entity entity = registry.create();
        registry.emplace<Position>(entity);
        registry.emplace<Velocity>(entity, 1.0f, 2.0f, static_cast<float>(i));
    }
    for (auto _ : state) {
        registry.view<Position, const Velocity>().each(
            [](Position& position, const Velocity& velocity) { step(position, velocity); });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntityCount));
}

void vectorOfStructs(benchmark::State& state)
{
    std::vector<Body> bodies(kEntityCount);
    for (std::size_t i = 0; i < kEntityCount; ++i) {
        bodies[i].velocity = {1.0f, 2.0f, static_cast<float>(i)};
    }
    for (auto _ : state) {
        for (Body& body : bodies) {
            step(body.position, body.velocity);
        }
        benchmark::DoNotOptimize(bodies.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntityCount));
}

void createDestroy(benchmark::State& state)
{
    Registry registry;
    std::vector<Entity> entities(kEntityCount);
    for (auto _ : state) {
        for (Entity& entity : entities) {
            entity = registry.create();
        }
        for (const Entity entity : entities) {
            registry.destroy(entity);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntityCount));
}

void createDestroyWithTwoComponents(benchmark::State& state)
{
    Registry registry;
    std::vector<Entity> entities(kEntityCount);
    for (auto _ : state) {
        for (Entity& entity : entities) {
            entity = registry.create();
            registry.emplace<Position>(entity);
            registry.emplace<Velocity>(entity);
        }
        for (const Entity entity : entities) {
            registry.destroy(entity);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntityCount));
}

BENCHMARK(viewOfTwo)->Name("update/view_of_two")->Unit(benchmark::kMillisecond);
BENCHMARK(vectorOfStructs)->Name("update/vector_of_structs")->Unit(benchmark::kMillisecond);
BENCHMARK(createDestroy)->Name("entities/create_destroy")->Unit(benchmark::kMillisecond);
BENCHMARK(createDestroyWithTwoComponents)->Name("entities/create_destroy_two_components")->Unit(benchmark::kMillisecond);

} // namespace orvane::bench

int main(int argc, char** argv)
{
    const auto times = orvane::bench::runBenchmarks(argc, argv);
    if (!times) {
        return 1;
    }
    const auto& t = *times;
    const auto view = t.find("update/view_of_two");
    const auto vector = t.find("update/vector_of_structs");
    if (view == t.end() || vector == t.end()) {
        return 0; // a filter left out one of them
    }
    std::printf("\nview of two components / vector of structs: %.2fx the time\n", view->second.cpuSeconds / vector->second.cpuSeconds);
    return 0;
}
