// Measures scene documents: writing and reading a 10,000-entity scene (as text and
// as a file), and comparing two states of a scene with ScenePatch::between against
// the JSON library's own json::diff (RFC 6902) on the same two documents.
//
// Writing is compared with the JSON library printing the same document: toString
// against dump(2) of the document toJson builds (the same bytes), save against
// that dump written to the file the same atomic way.
//
// between works on indexes; json::diff takes the documents, so the headline is
// both indexes built from the documents plus between ("index+between"); between
// alone on prebuilt indexes is a detail row. Two edits: one sibling of many moved
// (between's case for its longest increasing subsequence; json::diff sees every
// later array element change) and one field changed (json::diff's best case: a
// single replace).

#include <orvane/scene/SceneIndex.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "BenchmarkTimes.h"
#include "LevelScene.h"

namespace orvane::bench {
namespace {

using Json = nlohmann::json;

constexpr std::int64_t kSceneSize = 10'000;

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

void dumpText(benchmark::State& state)
{
    const Json document = SceneSerializer::toJson(*levelScene(kSceneSize));
    for (auto _ : state) {
        benchmark::DoNotOptimize(document.dump(2));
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

void dumpAndWriteFile(benchmark::State& state)
{
    const Json document = SceneSerializer::toJson(*levelScene(kSceneSize));
    for (auto _ : state) {
        if (!fs::writeTextFileAtomic(benchFile(), document.dump(2) + '\n')) {
            state.SkipWithError("write failed");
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

enum Edit : std::int64_t { MoveOne = 0, ChangeOneField = 1, ReparentInLevel = 2 };

// The two documents of one comparison.
struct Pair {
    Json before;
    Json after;
};

Pair editedPair(std::int64_t count, std::int64_t edit)
{
    const auto scene = edit == ReparentInLevel ? levelScene(count) : siblings(count);
    Pair pair;
    pair.before = SceneSerializer::toJson(*scene);
    const Entity middle = scene->findByUuid(Uuid(static_cast<std::uint64_t>(count / 2)));
    if (edit == MoveOne) {
        scene->setParent(middle, nullEntity, 1);
    } else if (edit == ReparentInLevel) {
        scene->setParent(middle, scene->findByUuid(Uuid(1)), 0);
    } else {
        scene->registry().get<MeshRendererComponent>(middle).metallic = 0.5f;
    }
    pair.after = SceneSerializer::toJson(*scene);
    return pair;
}

void betweenOnIndexes(benchmark::State& state, const Pair& pair)
{
    const SceneIndex before = SceneIndex::fromDocument(pair.before).value();
    const SceneIndex after = SceneIndex::fromDocument(pair.after).value();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScenePatch::between(before, after));
    }
}

void indexAndBetween(benchmark::State& state, const Pair& pair)
{
    for (auto _ : state) {
        const SceneIndex before = SceneIndex::fromDocument(pair.before).value();
        const SceneIndex after = SceneIndex::fromDocument(pair.after).value();
        benchmark::DoNotOptimize(ScenePatch::between(before, after));
    }
}

void jsonDiff(benchmark::State& state, const Pair& pair)
{
    std::size_t operations = 0;
    for (auto _ : state) {
        const Json patch = Json::diff(pair.before, pair.after);
        operations = patch.size();
        benchmark::DoNotOptimize(patch);
    }
    state.counters["operations"] = static_cast<double>(operations);
}

struct Comparison {
    std::string name; // "<count>/<edit>"
    std::string label;
    std::int64_t count;
    Edit edit;
};

const std::vector<Comparison>& comparisons()
{
    static const std::vector<Comparison> list = {
        {"1000/moved", "1,000 siblings, one moved", 1'000, MoveOne},
        {"10000/moved", "10,000 siblings, one moved", 10'000, MoveOne},
        {"10000/field", "10,000 siblings, one field changed", 10'000, ChangeOneField},
        {"level10k/reparented", "10,000-entity level, one reparented", kSceneSize, ReparentInLevel},
    };
    return list;
}

// Each pair of sides is registered together, so that one round measures them back to back.
void registerAll()
{
    const auto file = [](const char* name, void (*run)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond);
    };
    file("scene10k/to_text", toText);
    file("scene10k/dump", dumpText);
    file("scene10k/save_file", saveFile);
    file("scene10k/dump_and_write", dumpAndWriteFile);
    file("scene10k/from_text", fromText);
    file("scene10k/load_file", loadFile);
    for (const Comparison& comparison : comparisons()) {
        // The documents are made once, outside the timed runs, and shared by the three.
        const auto pair = std::make_shared<const Pair>(editedPair(comparison.count, comparison.edit));
        const auto add = [&](const char* side, auto run) {
            benchmark::RegisterBenchmark(fmt::format("compare/{}/{}", side, comparison.name).c_str(),
                                         [pair, run](benchmark::State& state) { run(state, *pair); })
                ->Unit(benchmark::kMillisecond);
        };
        add("index+between", indexAndBetween);
        add("json_diff", jsonDiff);
        add("between", betweenOnIndexes);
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
    std::vector<RatioLine> details;
    std::vector<RatioLine> headline = {
        {"toString / dump(2), 10,000 entities", perRunRatios(*times, "scene10k/to_text", "scene10k/dump")},
        {"save / dump(2) + atomic write", perRunRatios(*times, "scene10k/save_file", "scene10k/dump_and_write")},
    };
    for (const Comparison& comparison : comparisons()) {
        const std::string peer = "compare/json_diff/" + comparison.name;
        headline.push_back({"index+between / json::diff, " + comparison.label,
                            perRunRatios(*times, "compare/index+between/" + comparison.name, peer)});
        details.push_back({"between alone / json::diff, " + comparison.label,
                           perRunRatios(*times, "compare/between/" + comparison.name, peer)});
    }
    printRatioSummary(stdout, "details, ours / peer per run (below 1: ours is faster):", details);
    printRatioSummary(stdout, "ours / peer per run (below 1: ours is faster):", headline);
    return 0;
}
