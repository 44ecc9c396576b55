// Measures scene documents: writing and reading a 10,000-entity scene (as text and
// as a file), and comparing two states of a scene with ScenePatch::between against
// the JSON library's own json::diff (RFC 6902) on the same two documents.
//
// Writing is compared with the JSON library printing the same document: toString
// against dump(2) of the document toJson builds (the same bytes), save against
// that dump written to the file the same atomic way.
//
// Loading's memory at 10,000 and 100,000 entities, each measure in a fresh child
// process: what SceneSerializer::load holds at its peak and what stays resident once
// it returned (the scene included), against the scene's own memory, the resident
// growth of the same scene made in code. Goals: the peak at most 3 times the scene's
// own, what stays at most 1.3 times.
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
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "BenchmarkTimes.h"
#include "LevelScene.h"
#include "ResidentMemory.h"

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

// Kilobytes at the peak and resident at the end of some work, from a child process.
struct MemoryUse {
    std::int64_t peak = -1;
    std::int64_t resident = -1;
};

// Runs `work` in a forked child, whose peak starts at what it inherited, and returns
// its growth over that.
template <class Work>
MemoryUse inChild(Work&& work)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const std::int64_t before = resetPeakResident();
        work();
        const MemoryUse use{statusKilobytes("VmHWM:") - before, statusKilobytes("VmRSS:") - before};
        const bool sent = ::write(channel[1], &use, sizeof use) == static_cast<ssize_t>(sizeof use);
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    MemoryUse use;
    if (child < 0 || ::read(channel[0], &use, sizeof use) != static_cast<ssize_t>(sizeof use)) {
        use = {};
    }
    ::close(channel[0]);
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
    }
    return use;
}

// Loading's peak and what it keeps, against the scene's own memory.
void measureLoadingMemory(std::vector<RatioLine>& lines)
{
    constexpr int kMemoryRuns = 3;
    const auto folder = std::filesystem::temp_directory_path() / ("orvane-bench-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const std::int64_t size : {std::int64_t{10'000}, std::int64_t{100'000}}) {
        const auto file = folder / "Level.oscene";
        if (!SceneSerializer::save(*levelScene(size), file)) {
            std::fprintf(stderr, "cannot write the scene\n");
            std::exit(1);
        }
        const std::string label = fmt::format("{} entities, ", size);
        RatioLine peak{label + "peak while loading / the scene's own", {}};
        RatioLine resident{label + "resident after loading / the scene's own", {}};
        std::vector<double> peaks;
        std::vector<double> residents;
        std::vector<double> own;
        for (int run = 0; run < kMemoryRuns; ++run) {
            const auto load = [&] {
                return inChild([&] {
                    auto loaded = SceneSerializer::load(file);
                    if (!loaded) {
                        std::_Exit(1);
                    }
                    benchmark::DoNotOptimize(loaded->get());
                });
            };
            const auto made = [&] {
                return inChild([&] {
                    auto scene = levelScene(size);
                    ::malloc_trim(0);
                    benchmark::DoNotOptimize(scene.get());
                });
            };
            MemoryUse ours;
            MemoryUse scene;
            if (run % 2 == 0) {
                ours = load();
                scene = made();
            } else {
                scene = made();
                ours = load();
            }
            if (ours.peak < 0 || scene.resident <= 0) {
                std::fprintf(stderr, "%s: no memory figures\n", label.c_str());
                std::exit(1);
            }
            peaks.push_back(double(ours.peak) / 1024.0);
            residents.push_back(double(ours.resident) / 1024.0);
            own.push_back(double(scene.resident) / 1024.0);
            peak.ratios.push_back(double(ours.peak) / double(scene.resident));
            resident.ratios.push_back(double(ours.resident) / double(scene.resident));
        }
        std::printf("%lld entities (file %.1f MB): loading peaks at %.1f MB and keeps %.1f MB; the scene made in code "
                    "keeps %.1f MB (medians)\n",
                    static_cast<long long>(size), double(std::filesystem::file_size(file)) / 1e6, medianOf(peaks),
                    medianOf(residents), medianOf(own));
        lines.push_back(std::move(peak));
        lines.push_back(std::move(resident));
    }
    std::filesystem::remove_all(folder);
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
    std::vector<RatioLine> memory;
    measureLoadingMemory(memory);
    printRatioSummary(stdout, "details, ours / peer per run (below 1: ours is faster):", details);
    printRatioSummary(stdout, "ours / peer per run (below 1: ours is faster):", headline);
    printRatioSummary(stdout, "loading's memory / the same scene made in code, per run:", memory);
    return 0;
}
