// The scene renderer's draw gathering (sources, parallel preparation, ordering, object
// records, draw lists, instance merging) of scenes of mesh renderers, with the
// preparation spread over the job system (as frames do it) against the same work on
// the calling thread alone. Both sides gather the same scene into the same kind of
// lists, and the lists are compared before timing. Meshes come from stand-ins without
// GPU buffers (bounds and index counts only), so no GPU is needed: the figures are
// the CPU's. 1,000, 10,000 and 40,000 renderers of the four primitives on a grid seen
// from above, most of them in view.
//
// Sides take turns, the order swapped every run; each run gathers kFramesPerRun frames
// per side. Heap allocations of the parallel side's frames after the first are
// counted (global operator new). Prints per size the median milliseconds per frame of
// both sides, the speed-up and the allocations per frame, then the ratio parallel /
// one thread per run (below 1: the job system is faster) as the last lines.
// Argument: the number of runs (default 9).

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include <orvane/core/JobSystem.h>
#include <orvane/frame/GpuMesh.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "RatioSummary.h"
#include "scene/DrawGathering.h"
#include "scene/LandscapeCache.h"

// Counted by the replaced global operator new (AllocationCounter.cpp).
extern std::atomic<long long> gAllocations;

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace orvane::render;

constexpr std::array<int, 3> kRendererCounts{1'000, 10'000, 40'000};
constexpr int kFramesPerRun = 10;

// The four primitives as bounds and triangle counts.
class PrimitiveStandIns final : public DrawResources {
public:
    PrimitiveStandIns()
    {
        const std::uint32_t triangles[] = {12, 960, 2, 128};
        for (int i = 0; i < 4; ++i) {
            meshes_[i].indexCount = triangles[i] * 3;
            meshes_[i].bounds = Aabb{glm::vec3(-0.5f), glm::vec3(0.5f)};
        }
    }
    const GpuMesh* meshFor(const MeshRendererComponent& c, AssetLibrary*, bool) override
    {
        return &meshes_[static_cast<int>(c.mesh) & 3];
    }
    const GpuMesh* procedural(const std::string&, std::uint64_t, const std::function<MeshData()>&) override
    {
        return nullptr;
    }
    std::uint32_t textureIndex(AssetLibrary&, const std::string&, bool, bool) override { return kInvalidBindlessIndex; }
    ModelSurface modelSurface(AssetLibrary&, const std::string&) override { return {}; }

private:
    GpuMesh meshes_[4];
};

struct Gatherer {
    const Scene& scene;
    CameraView camera;
    RenderSettings settings;
    PrimitiveStandIns resources;
    LandscapeCache landscape;
    DrawLists lists;
    std::uint64_t frame = 0;

    SceneDrawStats gather(JobSystem* jobs)
    {
        DrawGatherInputs inputs;
        inputs.scene = &scene;
        inputs.camera = &camera;
        inputs.settings = &settings;
        inputs.frustum = Frustum::fromViewProjection(camera.projection * camera.view);
        inputs.frame = ++frame;
        inputs.jobs = jobs;
        SceneDrawStats stats;
        gatherDraws(inputs, resources, landscape, lists, stats);
        return stats;
    }
};

void fillScene(Scene& scene, int count)
{
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
        const Entity entity = scene.createEntity("Mesh");
        scene.registry().emplace<MeshRendererComponent>(entity).mesh = static_cast<MeshPrimitive>(i % 4);
        auto& transform = scene.registry().get<TransformComponent>(entity);
        transform.position = {2.0f * static_cast<float>(i % side - side / 2), 0.0f,
                              2.0f * static_cast<float>(i / side - side / 2)};
        transform.rotation = {0.0f, static_cast<float>(i % 360), 0.0f};
    }
    scene.updateWorldTransforms();
}

double millisecondsPerFrame(Gatherer& gatherer, JobSystem* jobs, long long* allocations)
{
    const long long before = gAllocations.load();
    const auto start = Clock::now();
    for (int f = 0; f < kFramesPerRun; ++f) {
        gatherer.gather(jobs);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kFramesPerRun;
    if (allocations != nullptr) {
        *allocations += gAllocations.load() - before;
    }
    return ms;
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane::bench;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    orvane::JobSystem& jobs = orvane::JobSystem::global();
    std::printf("job system: %u workers and the calling thread\n", jobs.workerCount());

    std::vector<RatioLine> lines;
    for (const int count : kRendererCounts) {
        orvane::Scene scene("Bench");
        fillScene(scene, count);
        Gatherer parallel{scene, {}, {}, {}, {}, {}, 0};
        // High above the grid's near edge, looking at its middle: most renderers in view.
        const float side = std::sqrt(static_cast<float>(count));
        const glm::vec3 eye(0.0f, 1.2f * side, 1.6f * side);
        parallel.camera.view = glm::lookAt(eye, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        parallel.camera.position = eye;
        parallel.camera.projection = orvane::perspectiveReverseZ(1.0f, 16.0f / 9.0f, 0.1f);
        Gatherer alone{scene, parallel.camera, {}, {}, {}, {}, 0};

        const orvane::render::SceneDrawStats a = parallel.gather(&jobs); // the first frame sizes the lists
        const orvane::render::SceneDrawStats b = alone.gather(nullptr);
        if (parallel.lists.objects.size() != alone.lists.objects.size() || a.culledObjects != b.culledObjects ||
            std::memcmp(parallel.lists.objects.data(), alone.lists.objects.data(),
                        alone.lists.objects.size() * sizeof(orvane::render::GpuObject)) != 0) {
            std::fprintf(stderr, "%d renderers: the two sides gathered different lists\n", count);
            return 1;
        }

        RatioLine line{std::to_string(count) + " renderers", {}};
        std::vector<double> oursMs;
        std::vector<double> peerMs;
        long long allocations = 0;
        for (int run = 0; run < runs; ++run) {
            double mine = 0.0;
            double theirs = 0.0;
            if (run % 2 == 0) {
                mine = millisecondsPerFrame(parallel, &jobs, &allocations);
                theirs = millisecondsPerFrame(alone, nullptr, nullptr);
            } else {
                theirs = millisecondsPerFrame(alone, nullptr, nullptr);
                mine = millisecondsPerFrame(parallel, &jobs, &allocations);
            }
            oursMs.push_back(mine);
            peerMs.push_back(theirs);
            line.ratios.push_back(mine / theirs);
        }
        const double oursMedian = medianOf(oursMs);
        const double peerMedian = medianOf(peerMs);
        std::printf("%6d renderers (%u visible draws, %u culled): job system %.3f ms, one thread %.3f ms, "
                    "speed-up %.2f, %.1f allocations per frame\n",
                    count, a.visibleObjects, a.culledObjects, oursMedian, peerMedian, peerMedian / oursMedian,
                    static_cast<double>(allocations) / (static_cast<double>(runs) * kFramesPerRun));
        lines.push_back(std::move(line));
    }
    printRatioSummary(stdout, "Gathering on the job system / on one thread (below 1: faster)", lines);
    return 0;
}
