// Measures one tick of a live session's change detection: SceneSync::takeLocalChanges
// on scenes of 1,000 and 10,000 entities, once with no edit since the last tick and
// once after one field edit (whose echo is counted back outside the clock), against
// SceneIndex::fromScene of the same scene alone, the index every tick must build. The
// two sides of a run are measured back to back; each run averages several ticks.
//
// Prints milliseconds per tick of the three and the ratios of ours to the peer; the
// figure at 10,000 entities is what a session costs the editor's frame.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include <orvane/collab/SceneSync.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneIndex.h>

#include "RatioSummary.h"

namespace {

constexpr int kRuns = 7;

// Roots with a mesh each, every fourth entity a child of the root before it, a light on
// every tenth and a rotator on every seventh: the mix of a level.
std::unique_ptr<orvane::Scene> makeScene(int entities)
{
    auto scene = std::make_unique<orvane::Scene>("Bench");
    orvane::Entity root = orvane::nullEntity;
    for (int i = 0; i < entities; ++i) {
        const bool child = i % 4 == 3;
        const orvane::Entity entity =
            scene->createEntity("Entity " + std::to_string(i), orvane::Uuid(static_cast<std::uint64_t>(i) + 1),
                                child ? root : orvane::nullEntity);
        if (!child) {
            root = entity;
        }
        auto& mesh = scene->registry().emplace<orvane::MeshRendererComponent>(entity);
        mesh.metallic = static_cast<float>(i % 10) / 10.0f;
        if (i % 10 == 0) {
            scene->registry().emplace<orvane::LightComponent>(entity);
        }
        if (i % 7 == 0) {
            scene->registry().emplace<orvane::RotatorComponent>(entity);
        }
    }
    return scene;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Times {
    std::vector<double> peer;    // seconds per tick, one value per run
    std::vector<double> idle;    // takeLocalChanges, nothing edited
    std::vector<double> edited;  // takeLocalChanges after one field edit
};

Times measure(int entities, int ticks)
{
    const auto scene = makeScene(entities);
    orvane::collab::SceneSync sync(*scene, nullptr);
    const orvane::Entity edited = scene->findByUuid(orvane::Uuid(static_cast<std::uint64_t>(entities / 2)));
    auto& transform = scene->registry().get<orvane::TransformComponent>(edited);
    Times times;
    std::size_t sink = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        for (int tick = 0; tick < ticks; ++tick) {
            sink += orvane::SceneIndex::fromScene(*scene).entries().size();
        }
        times.peer.push_back(secondsSince(start) / ticks);

        start = std::chrono::steady_clock::now();
        for (int tick = 0; tick < ticks; ++tick) {
            if (sync.takeLocalChanges()) {
                std::fprintf(stderr, "a change was found where none was made\n");
                std::exit(1);
            }
        }
        times.idle.push_back(secondsSince(start) / ticks);

        double editedSeconds = 0.0;
        for (int tick = 0; tick < ticks; ++tick) {
            transform.position.x += 0.5f;
            start = std::chrono::steady_clock::now();
            const auto patch = sync.takeLocalChanges();
            editedSeconds += secondsSince(start);
            if (!patch || patch->upserts.size() != 1) {
                std::fprintf(stderr, "the edit was not found as one changed entity\n");
                std::exit(1);
            }
            sync.receive(*patch, true);
        }
        times.edited.push_back(editedSeconds / ticks);
    }
    if (sink == 0) {
        std::exit(1);
    }
    return times;
}

std::vector<double> ratios(const std::vector<double>& ours, const std::vector<double>& peer)
{
    std::vector<double> result;
    for (std::size_t i = 0; i < ours.size() && i < peer.size(); ++i) {
        result.push_back(ours[i] / peer[i]);
    }
    return result;
}

} // namespace

int main()
{
    using orvane::bench::medianOf;
    using orvane::bench::minOf;
    std::vector<orvane::bench::RatioLine> lines;
    std::printf("%-9s | %-22s | %-22s | %-22s\n", "entities", "fromScene ms min/med", "take, no edit ms",
                "take, one edit ms");
    for (const auto& [entities, ticks] : {std::pair{1'000, 40}, std::pair{10'000, 8}}) {
        const Times times = measure(entities, ticks);
        std::printf("%9d | %9.3f / %9.3f  | %9.3f / %9.3f  | %9.3f / %9.3f\n", entities, minOf(times.peer) * 1e3,
                    medianOf(times.peer) * 1e3, minOf(times.idle) * 1e3, medianOf(times.idle) * 1e3,
                    minOf(times.edited) * 1e3, medianOf(times.edited) * 1e3);
        std::fflush(stdout);
        const std::string size = std::to_string(entities) + " entities";
        lines.push_back({"no edit / fromScene, " + size, ratios(times.idle, times.peer)});
        lines.push_back({"one edit / fromScene, " + size, ratios(times.edited, times.peer)});
    }
    orvane::bench::printRatioSummary(stdout, "SceneSync::takeLocalChanges per tick / SceneIndex::fromScene", lines);
    return 0;
}
