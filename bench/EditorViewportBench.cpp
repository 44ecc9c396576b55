// Measures the editor viewport client's frame and click on scenes of 1,000 and 10,000
// entities, a tenth of them lights, cameras and particle emitters (each with an icon),
// and a selected entity with a light and a collider:
//   - a frame (viewportTick and viewportSettings) against Scene::updateWorldTransforms
//     alone, the part of the frame the tick must do anyway; goal: at most 1.5;
//   - a click (icon pick, then entity pick, then the selection) against pickEntity
//     alone on the same ray;
// and counts the heap allocations of a frame after warm-up (goal 0), beside those of
// updateWorldTransforms alone.
//
// Usage: bench_editor_viewport [runs per comparison, default 7]

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QByteArray>
#include <QGuiApplication>

#include <orvane/editor/EditorContext.h>
#include <orvane/input/InputState.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Picking.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "RatioSummary.h"
#include "WidgetBench.h"

extern std::atomic<long long> gAllocations;

namespace orvane::bench {
namespace {

constexpr int kSizes[] = {1'000, 10'000};
constexpr int kFramesPerRun = 40;
constexpr int kClicksPerRun = 40;

// A grid of cubes on the ground, every tenth entity a light, a camera or an emitter
// instead, some of them children; the one in the middle is selected and carries a
// light and a collider.
Entity fillScene(Scene& scene, int count)
{
    const int side = 100;
    Entity selected = nullEntity;
    Entity parent = nullEntity;
    for (int i = 0; i < count; ++i) {
        const bool child = i % 4 == 3 && !isNull(parent);
        const Entity entity = scene.createEntity("Entity " + std::to_string(i), Uuid(), child ? parent : nullEntity);
        TransformComponent& transform = scene.registry().get<TransformComponent>(entity);
        transform.position = child ? glm::vec3(0.0f, 1.0f, 0.0f)
                                   : glm::vec3(float(i % side - side / 2) * 2.0f, 0.0f, -float(i / side) * 2.0f);
        transform.rotation = {0.0f, float(i % 90), 0.0f};
        if (!child) {
            parent = entity;
        }
        switch (i % 30) {
        case 0:
            scene.registry().emplace<LightComponent>(entity).type = LightType::Point;
            break;
        case 10:
            scene.registry().emplace<CameraComponent>(entity);
            break;
        case 20:
            scene.registry().emplace<ParticleEmitterComponent>(entity);
            break;
        default:
            scene.registry().emplace<MeshRendererComponent>(entity);
            break;
        }
        if (i == count / 2 + 1) {
            selected = entity;
        }
    }
    scene.registry().emplace<LightComponent>(selected).type = LightType::Spot;
    scene.registry().emplace<ColliderComponent>(selected).shape = ColliderShape::Capsule;
    scene.updateWorldTransforms();
    return selected;
}

struct Figures {
    double allocationsPerFrame = 0.0;
    double peerAllocationsPerFrame = 0.0;
    std::size_t sprites = 0;
    std::size_t overlayVertices = 0;
};

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    preferOffscreenPlatform();
    QGuiApplication application(argc, argv);
    const int runs = runsArgument(argc, argv, 7);

    std::vector<RatioLine> lines;
    for (const int count : kSizes) {
        Scene scene("Bench");
        const Entity selected = fillScene(scene, count);
        editor::EditorContext model;
        model.setScene(&scene, false);
        model.select(scene.uuidOf(selected));
        editor::EditorViewportClient client(model);
        client.viewportSize = {1280.0f, 720.0f};
        client.viewportCamera(1280.0f / 720.0f);
        const InputState input;

        const auto frame = [&] {
            client.viewportTick(1.0f / 60.0f, input, true);
            const render::RenderSettings settings = client.viewportSettings();
            return settings.overlay != nullptr;
        };
        for (int warm = 0; warm < 3; ++warm) {
            frame();
        }

        Figures figures;
        const long long before = gAllocations.load();
        for (int i = 0; i < kFramesPerRun; ++i) {
            frame();
        }
        figures.allocationsPerFrame = double(gAllocations.load() - before) / kFramesPerRun;
        const long long peerBefore = gAllocations.load();
        for (int i = 0; i < kFramesPerRun; ++i) {
            scene.updateWorldTransforms();
        }
        figures.peerAllocationsPerFrame = double(gAllocations.load() - peerBefore) / kFramesPerRun;
        const render::RenderSettings settings = client.viewportSettings();
        figures.sprites = settings.sprites != nullptr ? settings.sprites->sprites.size() : 0;
        figures.overlayVertices = settings.overlay != nullptr ? settings.overlay->vertices.size() : 0;

        const std::string size = std::to_string(count) + " entities";
        lines.push_back(timeInTurns(
                            "frame (tick + settings) / updateWorldTransforms, " + size, runs,
                            [&] {
                                return millisecondsOf([&] {
                                    for (int i = 0; i < kFramesPerRun; ++i) {
                                        frame();
                                    }
                                });
                            },
                            [&] {
                                return millisecondsOf([&] {
                                    for (int i = 0; i < kFramesPerRun; ++i) {
                                        scene.updateWorldTransforms();
                                    }
                                });
                            })
                            .line);

        // A click on an entity under no icon: the icons are tried first, then the scene.
        const glm::vec2 point(0.1f, 0.3f);
        const Ray ray = client.rayAt(point);
        Entity sink = nullEntity;
        lines.push_back(timeInTurns(
                            "click / pickEntity, " + size, runs,
                            [&] {
                                return millisecondsOf([&] {
                                    for (int i = 0; i < kClicksPerRun; ++i) {
                                        client.viewportMousePressed(point, Qt::RightButton, {});
                                        client.viewportClicked(point);
                                    }
                                });
                            },
                            [&] {
                                return millisecondsOf([&] {
                                    for (int i = 0; i < kClicksPerRun; ++i) {
                                        sink = pickEntity(scene, ray, nullptr);
                                    }
                                });
                            })
                            .line);
        std::printf("%s: %zu sprites, %zu overlay vertices; heap allocations per frame after warm-up: %.2f "
                    "(updateWorldTransforms alone: %.2f)\n",
                    size.c_str(), figures.sprites, figures.overlayVertices, figures.allocationsPerFrame,
                    figures.peerAllocationsPerFrame);
        (void)sink;
    }
    printRatioSummary(stdout, "editor viewport / peer, per-run ratios (goal for frames: 1.5 at most):", lines);
    return 0;
}
