// Measures the entity registry: walking a view of two components (position +=
// velocity) against the same update on plain arrays, and creating and destroying
// entities.
//
// Two registries per size: every entity has both components ("all"), or every
// entity has a position and every second one a velocity ("half"). The baselines do
// the same updates, on as many elements as the view visits:
//   - structs: one std::vector of {position, velocity} structs. No lookups, no
//     indirection: the bound set by the arithmetic and the memory traffic alone.
//   - arrays: one std::vector of positions and one of velocities, the layout a
//     view reads when its storages line up.
// The summary prints the view's time over each baseline (CPU time, median of the
// repetitions, the fastest repetitions in brackets).

#include <orvane/scene/Registry.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchmarkTimes.h"

namespace orvane::bench {

// Every member of Position and Velocity defaults to zero, so emplacing either without arguments
// gives a defined value. Each is three floats.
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

} // namespace orvane::bench

namespace {

using namespace orvane::bench;
using orvane::bench::BenchmarkTime;

// With two components of three 4-byte floats, a fully filled size takes 24 bytes per element: 240
// KB at 10,000 and 24 MB at 1,000,000, so the ratios can be seen both for small working sets and
// for large ones.
constexpr std::size_t kSizes[] = {10'000, 100'000, 1'000'000};
constexpr std::size_t kEntityCount = 1'000'000;

enum class Fill { all, half };

// The returned word becomes part of the benchmark names and of the printed tables, so changing it
// also changes which names a filter matches.
const char* fillName(Fill fill)
{
    return fill == Fill::all ? "all" : "half";
}

// How many entities have both components.
std::size_t visited(Fill fill, std::size_t count)
{
    // Velocities go to the even indices, so an odd count rounds up: of 5 entities, 0, 2 and 4 have
    // one, and (5 + 1) / 2 is 3. This must agree with the condition in view(), or the baselines
    // would update a different number of elements.
    return fill == Fill::all ? count : (count + 1) / 2;
}

// The z part differs per element; a float holds every whole number up to the largest size here
// exactly.
Velocity velocityOf(std::size_t i)
{
    return {1.0f, 2.0f, static_cast<float>(i)};
}

// All three update benchmarks call this one function, so their arithmetic is the same and only the
// way to the elements differs.
inline void step(Position& position, const Velocity& velocity)
{
    position.x += velocity.dx;
    position.y += velocity.dy;
    position.z += velocity.dz;
}

// The registry is filled before the timed loop, so creating entities and adding components does
// not count. Positions keep accumulating from one iteration to the next.
void view(benchmark::State& state, Fill fill, std::size_t count)
{
    orvane::Registry registry;
    for (std::size_t i = 0; i < count; ++i) {
        const orvane::Entity entity = registry.create();
        registry.emplace<Position>(entity);
        if (fill == Fill::all || i % 2 == 0) {
            registry.emplace<Velocity>(entity, velocityOf(i));
        }
    }
    for (auto _ : state) {
        // The view is built anew in every iteration, so the cost of obtaining it is part of the
        // measured time.
        registry.view<Position, const Velocity>().each(
            [](Position& position, const Velocity& velocity) { step(position, velocity); });
        benchmark::ClobberMemory();
    }
    // An item is one updated element, not one entity: half of 1,000,000 entities counts as 500,000
    // per iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * visited(fill, count)));
}

void structs(benchmark::State& state, Fill fill, std::size_t count)
{
    // The vector holds just the elements the view would visit, packed without gaps, also for the
    // half fill.
    std::vector<Body> bodies(visited(fill, count));
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        bodies[i].velocity = velocityOf(i);
    }
    for (auto _ : state) {
        for (Body& body : bodies) {
            step(body.position, body.velocity);
        }
        // Passing the pointer out makes the compiler assume the buffer can be seen elsewhere;
        // together with the clobber after it, the position writes of each iteration have to be
        // carried out.
        benchmark::DoNotOptimize(bodies.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bodies.size()));
}

void arrays(benchmark::State& state, Fill fill, std::size_t count)
{
    std::vector<Position> positions(visited(fill, count));
    // Sized from positions, so the one index in the timed loop is valid for both arrays.
    std::vector<Velocity> velocities(positions.size());
    for (std::size_t i = 0; i < velocities.size(); ++i) {
        velocities[i] = velocityOf(i);
    }
    for (auto _ : state) {
        Position* position = positions.data();
        const Velocity* velocity = velocities.data();
        for (std::size_t i = 0; i < positions.size(); ++i) {
            step(position[i], velocity[i]);
        }
        benchmark::DoNotOptimize(position);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * positions.size()));
}

// Creates all entities, then destroys them in creation order. The registry outlives the
// iterations, so each one after the first starts from a registry that has already been filled and
// emptied.
void createDestroy(benchmark::State& state)
{
    orvane::Registry registry;
    // The handles are allocated before timing starts; the loop only overwrites them.
    std::vector<orvane::Entity> entities(kEntityCount);
    for (auto _ : state) {
        for (orvane::Entity& entity : entities) {
            entity = registry.create();
        }
        for (const orvane::Entity entity : entities) {
            registry.destroy(entity);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntityCount));
}

// The same cycle as createDestroy with two emplaces per entity. The difference between the two
// times is what adding the components and destroying entities that own them cost.
void createDestroyWithTwoComponents(benchmark::State& state)
{
    orvane::Registry registry;
    std::vector<orvane::Entity> entities(kEntityCount);
    for (auto _ : state) {
        for (orvane::Entity& entity : entities) {
            entity = registry.create();
            registry.emplace<Position>(entity);
            registry.emplace<Velocity>(entity);
        }
        for (const orvane::Entity entity : entities) {
            registry.destroy(entity);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEntityCount));
}

using Update = void (*)(benchmark::State&, Fill, std::size_t);

struct Runner {
    const char* name;
    Update update;
};

// The names are also the lookup keys in printRatios and main. A baseline renamed only here would
// no longer be found, and its table column would show "-".
constexpr Runner kRunners[] = {{"view", view}, {"structs", structs}, {"arrays", arrays}};

// Builds the name for registration and for every later lookup, so the two cannot drift apart:
// view, half and 10,000 give "update/half/10000/view".
std::string updateName(const char* runner, Fill fill, std::size_t count)
{
    return std::string("update/") + fillName(fill) + "/" + std::to_string(count) + "/" + runner;
}

void registerAll()
{
    for (const Fill fill : {Fill::all, Fill::half}) {
        for (const std::size_t count : kSizes) {
            for (const Runner& runner : kRunners) {
                // Fill and count are handed on to the runner after the state. Two fills, three
                // sizes and three runners make 18 update benchmarks.
                auto* benchmark = benchmark::RegisterBenchmark(updateName(runner.name, fill, count).c_str(),
                                                               runner.update, fill, count);
                benchmark->Unit(benchmark::kMicrosecond)->MinTime(0.2);
            }
        }
    }
    // These two have no baseline, so neither ratio table looks them up.
    benchmark::RegisterBenchmark("entities/create_destroy", createDestroy)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("entities/create_destroy_two_components", createDestroyWithTwoComponents)
        ->Unit(benchmark::kMillisecond);
}

void printRatios(const std::map<std::string, BenchmarkTime>& times)
{
    std::printf("\nview time / baseline time (CPU time; median of the rounds, fastest in brackets).\n"
                "structs: one vector of {position, velocity}, the bound set by the arithmetic and the memory\n"
                "traffic alone; arrays: a vector of positions and one of velocities, the layout a view reads.\n"
                "Both update as many elements as the view visits.\n\n");
    std::printf("%-6s %10s %12s %22s %22s\n", "fill", "entities", "view", "vs structs", "vs arrays");
    for (const Fill fill : {Fill::all, Fill::half}) {
        for (const std::size_t count : kSizes) {
            // Returns a pointer into times, or null when that benchmark has no result.
            const auto find = [&](const char* runner) -> const BenchmarkTime* {
                const auto found = times.find(updateName(runner, fill, count));
                return found == times.end() ? nullptr : &found->second;
            };
            const BenchmarkTime* ours = find("view");
            if (ours == nullptr) {
                continue; // left out by a filter
            }
            // Divides median by median and fastest by fastest: 300 us against 200 us, with fastest
            // times of 280 and 200, prints "1.50 (1.40)". A missing baseline or a zero time leaves
            // the "-", which also avoids dividing by zero.
            const auto ratio = [ours](const BenchmarkTime* peer) {
                char text[48] = "-";
                if (peer != nullptr && peer->cpuSeconds > 0.0 && peer->minCpuSeconds > 0.0) {
                    std::snprintf(text, sizeof text, "%.2f (%.2f)", ours->cpuSeconds / peer->cpuSeconds,
                                  ours->minCpuSeconds / peer->minCpuSeconds);
                }
                return std::string(text);
            };
            // The strings returned by ratio live until the end of this statement, so their c_str()
            // pointers stay valid during the call.
            std::printf("%-6s %10zu %9.1f us %22s %22s\n", fillName(fill), count, ours->cpuSeconds * 1e6,
                        ratio(find("structs")).c_str(), ratio(find("arrays")).c_str());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    const auto times = orvane::bench::runBenchmarks(argc, argv);
    if (!times) {
        return 1;
    }
    printRatios(*times);
    std::vector<orvane::bench::RatioLine> lines;
    // Makes twelve lines, one per fill, size and baseline. These ratios are taken run by run,
    // unlike the table above, which divides already summarised times, so the two medians can
    // differ slightly.
    for (const Fill fill : {Fill::all, Fill::half}) {
        for (const std::size_t count : kSizes) {
            for (const char* peer : {"structs", "arrays"}) {
                lines.push_back({std::string(fillName(fill)) + ", " + std::to_string(count) + " entities, vs " + peer,
                                 orvane::bench::perRunRatios(*times, updateName("view", fill, count),
                                                             updateName(peer, fill, count), /*cpuTime=*/true)});
            }
        }
    }
    orvane::bench::printRatioSummary(stdout,
                                     "view CPU time / baseline CPU time per run (below 1: the view is faster):", lines);
    return 0;
}
