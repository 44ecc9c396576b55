// Measures the editing model's history on the level scene at several sizes: the push
// of a rename (a structural step: the scene indexed before and after, the two patches
// between them kept), its undo and its redo, and the memory one such step keeps.
//
// Peers, on the same scene in the same run: for the push, the floor of a step that
// keeps the whole documents, two toJson of the scene; for undo and redo, reloading
// the scene from its document before the edit (SceneSerializer::loadInto and a world
// update), what an undo without patches would do. Goals: undo and redo at most 0.25
// of the reload, the push at most 3 times the floor, at most 1 MB kept per step.
//
// Usage: bench_editor_undo [runs per comparison, default 7]

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/editor/EditorContext.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "LevelScene.h"
#include "RatioSummary.h"

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kSceneSizes[] = {1'000, 3'000, 10'000};

// Keeps the peer's documents from being optimised away.
volatile std::size_t gDocumentEntities = 0;

template <class Work>
double millisecondsOf(Work&& work)
{
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Bytes the heap holds now (small blocks and mapped ones): what is made and kept
// between two readings costs their difference.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    std::vector<RatioLine> lines;
    for (const std::int64_t size : kSceneSizes) {
        const auto scene = levelScene(size);
        scene->updateWorldTransforms();
        editor::EditorContext context;
        context.undoStack().setUndoLimit(0); // the runs' steps stay for the undo and redo runs
        context.setScene(scene.get(), false);
        const Uuid renamed(static_cast<std::uint64_t>(size / 2));
        int nameCount = 0;
        const auto rename = [&] { context.renameEntity(renamed, QStringLiteral("Renamed %1").arg(++nameCount)); };

        // Memory: one step of ours, and the two documents a whole-document step keeps.
        const std::size_t heapBefore = heapInUse();
        rename();
        const std::size_t stepBytes = heapInUse() - heapBefore;
        std::size_t documentBytes = 0;
        {
            const std::size_t heapBeforeDocuments = heapInUse();
            const nlohmann::json before = SceneSerializer::toJson(*scene);
            const nlohmann::json after = SceneSerializer::toJson(*scene);
            documentBytes = heapInUse() - heapBeforeDocuments;
            gDocumentEntities = before.size() + after.size();
        }
        context.undoStack().undo();
        context.undoStack().redo();

        // The peer of undo and redo reloads this document into a scene of its own.
        const nlohmann::json reloadDocument = SceneSerializer::toJson(*scene);
        Scene reloaded("Reloaded");
        const auto reload = [&] {
            if (!SceneSerializer::loadInto(reloaded, reloadDocument)) {
                std::fprintf(stderr, "the level scene did not load\n");
                std::exit(1);
            }
            reloaded.updateWorldTransforms();
        };
        const auto twoDocuments = [&] {
            const nlohmann::json before = SceneSerializer::toJson(*scene);
            const nlohmann::json after = SceneSerializer::toJson(*scene);
            gDocumentEntities = before.size() + after.size();
        };

        const std::string entities = std::to_string(size) + " entities";
        TurnTimes push = timeInTurns(
            entities + ": rename push / two toJson", runs, [&] { return millisecondsOf(rename); },
            [&] { return millisecondsOf(twoDocuments); });
        TurnTimes undo = timeInTurns(
            entities + ": undo / reload", runs, [&] { return millisecondsOf([&] { context.undoStack().undo(); }); },
            [&] { return millisecondsOf(reload); });
        TurnTimes redo = timeInTurns(
            entities + ": redo / reload", runs, [&] { return millisecondsOf([&] { context.undoStack().redo(); }); },
            [&] { return millisecondsOf(reload); });
        std::printf("%s: push %.2f ms, two toJson %.2f ms; undo %.3f ms, redo %.3f ms, reload %.2f ms (medians); "
                    "one rename step keeps %zu bytes, two whole documents %.1f MB\n",
                    entities.c_str(), medianOf(push.ours), medianOf(push.peer), medianOf(undo.ours),
                    medianOf(redo.ours), medianOf(undo.peer), stepBytes, double(documentBytes) / (1024.0 * 1024.0));
        lines.push_back(std::move(push.line));
        lines.push_back(std::move(undo.line));
        lines.push_back(std::move(redo.line));
    }
    printRatioSummary(stdout, "editing model time / peer time per run (below 1: ours is faster):", lines);
    return 0;
}
