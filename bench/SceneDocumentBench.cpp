// Measures scene documents: writing and reading a 10,000-entity scene (as text and
// as a file), and comparing two states of a scene with ScenePatch::between against
// the JSON library's own json::diff (RFC 6902) on the same two documents.
//
// between works on indexes; building both indexes from the documents is counted
// in "index+between", which is what json::diff, taking the documents, is compared
// with. Two edits: one sibling of many moved (between's case for its longest
// increasing subsequence; json::diff sees every later array element change) and one
// field changed (json::diff's best case: a single replace).

#include <orvane/scene/SceneIndex.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "BenchmarkTimes.h"

namespace orvane::bench {

using Json = nlohmann::json;

constexpr std::int64_t kSceneSize = 10'000;

// A level-like scene: groups of ten under a hundred parents, every entity with a
// mesh, every tenth with a light.
std::unique_ptr<Scene> levelScene(std::int64_t count)
{
    auto scene = std::make_unique<Scene>("Level");
    Entity group = nullEntity;
    for (std::int64_t i = 0; i < count; ++i) {
        const Entity entity = scene->createEntity("Prop " + std::to_string(i), Uuid(static_cast<std::uint64_t>(i + 1)),
                                                  i % 10 == 0 ? Entity(nullEntity) : group);
        if (i % 10 == 0) {
            group = entity;
        }
        scene->registry().get<TransformComponent>(entity).position = {0.5f * float(i), 0.25f, -0.1f * float(i)};
        auto& mesh = scene->registry().emplace<MeshRendererComponent>(entity);
        mesh.baseColor = {0.1f, 0.7f, 0.3f};
        mesh.roughness = 0.35f;
        if (i % 10 == 5) {
            scene->registry().emplace<LightComponent>(entity).intensity = 4.5f;
        }
    }
    return scene;
}

// `count` siblings under the roots.
std::unique_ptr<Scene> siblings(std::int64_t count)
{
    auto scene = std::make_unique<Scene>("Siblings");
    for (std::int64_t i = 0; i < count; ++i) {
        const Entity entity = scene->createEntity("S", Uuid(static_cast<std::uint64_t>(i + 1)));
        scene->registry().emplace<MeshRendererComponent>(entity);
    }
    return scene;
}

void toText(benchmark::State& state)
{
    const auto scene = levelScene(kSceneSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SceneSerializer::toString(*scene));
    }
    state.SetItemsProcessed(state.iterations() * kSceneSize);
}

void fromText(benchmark::State& state)
{
    const std::string text = SceneSerializer::toString(*levelScene(kSceneSize));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SceneSerializer::fromString(text));
    }
    state.SetItemsProcessed(state.iterations() * kSceneSize);
}

std::filesystem::path benchFile()
{
    return std::filesystem::temp_directory_path() / "orvane-bench-scene.oscene";
}

void saveFile(benchmark::State& state)
{
    const auto scene = levelScene(kSceneSize);
    for (auto _ : state) {
        if (!SceneSerializer::save(*scene, benchFile())) {
            state.SkipWithError("save failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kSceneSize);
}

void loadFile(benchmark::State& state)
{
    if (!SceneSerializer::save(*levelScene(kSceneSize), benchFile())) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(SceneSerializer::load(benchFile()));
    }
    state.SetItemsProcessed(state.iterations() * kSceneSize);
    std::filesystem::remove(benchFile());
}

enum Edit : std::int64_t { MoveOne = 0, ChangeOneField = 1 };

// The two documents of one comparison.
struct Pair {
    Json before;
    Json after;
};

Pair editedPair(std::int64_t count, std::int64_t edit)
{
    const auto scene = siblings(count);
    Pair pair;
    pair.before = SceneSerializer::toJson(*scene);
    const Entity middle = scene->findByUuid(Uuid(static_cast<std::uint64_t>(count / 2)));
    if (edit == MoveOne) {
        scene->setParent(middle, nullEntity, 1);
    } else {
        scene->registry().get<MeshRendererComponent>(middle).metallic = 0.5f;
    }
    pair.after = SceneSerializer::toJson(*scene);
    return pair;
}

void betweenOnIndexes(benchmark::State& state)
{
    const Pair pair = editedPair(state.range(0), state.range(1));
    const SceneIndex before = SceneIndex::fromDocument(pair.before);
    const SceneIndex after = SceneIndex::fromDocument(pair.after);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScenePatch::between(before, after));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void indexAndBetween(benchmark::State& state)
{
    const Pair pair = editedPair(state.range(0), state.range(1));
    for (auto _ : state) {
        const SceneIndex before = SceneIndex::fromDocument(pair.before);
        const SceneIndex after = SceneIndex::fromDocument(pair.after);
        benchmark::DoNotOptimize(ScenePatch::between(before, after));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void jsonDiff(benchmark::State& state)
{
    const Pair pair = editedPair(state.range(0), state.range(1));
    std::size_t operations = 0;
    for (auto _ : state) {
        const Json patch = Json::diff(pair.before, pair.after);
        operations = patch.size();
        benchmark::DoNotOptimize(patch);
    }
    state.counters["operations"] = static_cast<double>(operations);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void comparisonArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"siblings", "edit"});
    for (const std::int64_t count : {1'000, 10'000}) {
        benchmark->Args({count, MoveOne});
    }
    benchmark->Args({10'000, ChangeOneField});
    repeated(benchmark->Unit(benchmark::kMillisecond));
}

void fileArguments(benchmark::internal::Benchmark* benchmark)
{
    repeated(benchmark->Unit(benchmark::kMillisecond));
}

BENCHMARK(toText)->Name("scene10k/to_text")->Apply(fileArguments);
BENCHMARK(fromText)->Name("scene10k/from_text")->Apply(fileArguments);
BENCHMARK(saveFile)->Name("scene10k/save_file")->Apply(fileArguments);
BENCHMARK(loadFile)->Name("scene10k/load_file")->Apply(fileArguments);
BENCHMARK(betweenOnIndexes)->Name("compare/between")->Apply(comparisonArguments);
BENCHMARK(indexAndBetween)->Name("compare/index+between")->Apply(comparisonArguments);
BENCHMARK(jsonDiff)->Name("compare/json_diff")->Apply(comparisonArguments);

} // namespace orvane::bench

int main(int argc, char** argv)
{
    const auto times = orvane::bench::runBenchmarks(argc, argv);
    if (!times) {
        return 1;
    }
    std::printf("\ntime against json::diff on the same documents, median and fastest of 5 repetitions:\n");
    for (const char* args : {"siblings:1000/edit:0", "siblings:10000/edit:0", "siblings:10000/edit:1"}) {
        const auto peer = times->find(std::string("compare/json_diff/") + args);
        for (const char* ours : {"between", "index+between"}) {
            const auto time = times->find(fmt::format("compare/{}/{}", ours, args));
            if (time != times->end() && peer != times->end()) {
                std::printf("  %-22s %-14s %5.2fx %5.2fx\n", args, ours,
                            time->second.realSeconds / peer->second.realSeconds,
                            time->second.minRealSeconds / peer->second.minRealSeconds);
            }
        }
    }
    return 0;
}
