// The sun's shadow bookkeeping on the CPU, per frame.
//
// VirtualShadowMap::update with 1,000, 10,000 and 40,000 box casters spread over a
// 200 x 200 field around a camera looking across it (shadow distance 50, page budget
// 256, each frame confirmed as submitted): a still scene, a scene where 1 % of the
// casters move every frame and one where all of them move, each against the still
// scene of the same size (the peer: what a frame costs when nothing changed).
//
// Cascade culling of the same casters into the four fitted cascades
// (cullSunCascadeCasters) on the job system against the same culling on the calling
// thread alone; the two sides' lists are compared before timing.
//
// Sides take turns, the order swapped every run; each run times kFramesPerRun frames
// per side. Prints per size the median milliseconds per frame of every side, then the
// per-run ratios (below 1: cheaper than the peer) as the last lines.
// Argument: the number of runs (default 9).

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <orvane/core/JobSystem.h>
#include <orvane/frame/DrawItem.h>
#include <orvane/frame/FrameConstants.h>
#include <orvane/frame/GpuMesh.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/CameraView.h>

#include "RatioSummary.h"
#include "shadows/ShadowCasterCulling.h"
#include "shadows/SunCascades.h"
#include "shadows/VirtualShadowMap.h"

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace orvane::render;

constexpr std::array<std::size_t, 3> kCasterCounts{1'000, 10'000, 40'000};
constexpr int kFramesPerRun = 10;
constexpr float kFieldHalfSide = 100.0f;
constexpr float kShadowDistance = 50.0f;
constexpr unsigned kPageBudget = 256;
constexpr std::uint32_t kCascadeTile = 2048;

const glm::vec3 kSun = glm::normalize(glm::vec3(0.4f, -1.0f, 0.3f));

CameraView benchCamera()
{
    const glm::mat4 world = glm::inverse(
        glm::lookAtRH(glm::vec3(0.0f, 3.0f, 10.0f), glm::vec3(0.0f, 0.0f, -10.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
    return makeCameraView(world, 60.0f, 0.1f, 16.0f / 9.0f);
}

// Boxes of four meshes on the ground, one caster each; consecutive objects share a
// mesh in runs, as sorted draw lists do.
std::vector<DrawItem> fieldOfCasters(std::size_t count, const std::array<GpuMesh, 4>& meshes)
{
    std::mt19937 random(77u + static_cast<unsigned>(count));
    std::uniform_real_distribution<float> across(-kFieldHalfSide, kFieldHalfSide);
    std::uniform_real_distribution<float> size(0.25f, 1.5f);
    std::vector<DrawItem> items(count);
    for (std::size_t i = 0; i < count; ++i) {
        DrawItem& item = items[i];
        item.mesh = &meshes[(i / 64) % meshes.size()];
        item.firstInstance = static_cast<std::uint32_t>(i);
        item.halfExtents = glm::vec3(size(random));
        item.centre = glm::vec3(across(random), item.halfExtents.y, across(random));
        item.casterId = i + 1;
        item.stateHash = 0x1234u + i;
    }
    return items;
}

std::vector<VsmCaster> castersOf(const std::vector<DrawItem>& items)
{
    std::vector<VsmCaster> casters;
    casters.reserve(items.size());
    for (const DrawItem& item : items) {
        casters.push_back(VsmCaster{item.casterId, item.centre, item.halfExtents, item.stateHash, false});
    }
    return casters;
}

// One map per scene kind, moving every `stride`-th caster each frame (0: still).
struct VsmScene {
    VirtualShadowMap map;
    std::vector<VsmCaster> casters;
    std::size_t stride = 0;
    std::uint64_t frame = 0;

    double msPerFrame(const CameraView& view)
    {
        std::size_t pages = 0;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kFramesPerRun; ++i) {
            ++frame;
            if (stride != 0) {
                const float step = (frame % 2 == 0) ? 0.25f : -0.25f;
                for (std::size_t c = frame % stride; c < casters.size(); c += stride) {
                    casters[c].centre.x += step;
                    casters[c].stateHash += 1;
                }
            }
            pages += map.update(view, kSun, kShadowDistance, casters, kPageBudget).pageDraws.size();
            map.confirmSubmitted();
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        pagesDrawn += pages;
        return ms / kFramesPerRun;
    }

    std::size_t pagesDrawn = 0;
};

std::vector<glm::mat4> cascadeMatrices(const CameraView& view)
{
    RenderSettings settings;
    settings.shadowDistance = kShadowDistance;
    FrameConstants constants;
    fillSunCascadeConstants(constants, view, kSun, settings, kCascadeTile);
    return {constants.cascadeViewProjection.begin(), constants.cascadeViewProjection.end()};
}

// Keeps the culled lists from being optimised away.
volatile std::uint64_t gCulledDraws = 0;

double msPerCull(const std::vector<DrawItem>& items, const std::vector<glm::mat4>& cascades, JobSystem* jobs)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kFramesPerRun; ++i) {
        gCulledDraws = gCulledDraws + shadowDrawCount(cullSunCascadeCasters(items, cascades, jobs));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kFramesPerRun;
}

bool sameLists(const ShadowDrawLists& a, const ShadowDrawLists& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t v = 0; v < a.size(); ++v) {
        if (a[v].size() != b[v].size()) {
            return false;
        }
        for (std::size_t i = 0; i < a[v].size(); ++i) {
            if (a[v][i].firstInstance != b[v][i].firstInstance || a[v][i].instanceCount != b[v][i].instanceCount ||
                a[v][i].mesh != b[v][i].mesh) {
                return false;
            }
        }
    }
    return true;
}

// One comparison in turns: its ratio line, with the two sides' median times.
template <typename Ours, typename Peer>
RatioLine compare(const std::string& label, int runs, Ours&& ours, Peer&& peer, double& oursMs, double& peerMs)
{
    TurnTimes times = timeInTurns(label, runs, ours, peer);
    oursMs = medianOf(times.ours);
    peerMs = medianOf(times.peer);
    return std::move(times.line);
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane::bench;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const orvane::CameraView view = benchCamera();
    const std::vector<glm::mat4> cascades = cascadeMatrices(view);
    const std::array<GpuMesh, 4> meshes{};
    orvane::JobSystem& jobs = orvane::JobSystem::global();

    std::vector<RatioLine> updateLines;
    std::vector<RatioLine> cullLines;
    for (const std::size_t count : kCasterCounts) {
        const std::vector<DrawItem> items = fieldOfCasters(count, meshes);
        const std::vector<VsmCaster> casters = castersOf(items);

        // Every scene starts from a map with all its pages drawn.
        VsmScene still{{}, casters, 0};
        VsmScene fewMoving{{}, casters, 100};
        VsmScene allMoving{{}, casters, 1};
        for (VsmScene* scene : {&still, &fewMoving, &allMoving}) {
            scene->map.update(view, kSun, kShadowDistance, scene->casters, 0);
            scene->map.confirmSubmitted();
        }
        double fewMs = 0.0;
        double allMs = 0.0;
        double stillMs = 0.0;
        updateLines.push_back(compare(
            std::to_string(count) + " casters, 1 % moving / still", runs, [&] { return fewMoving.msPerFrame(view); },
            [&] { return still.msPerFrame(view); }, fewMs, stillMs));
        updateLines.push_back(compare(
            std::to_string(count) + " casters, all moving / still", runs, [&] { return allMoving.msPerFrame(view); },
            [&] { return still.msPerFrame(view); }, allMs, stillMs));
        const double frames = static_cast<double>(runs) * kFramesPerRun;
        std::printf("update, %6zu casters: still %.3f ms (%.1f pages/frame), 1 %% moving %.3f ms (%.1f), all moving "
                    "%.3f ms (%.1f) (medians)\n",
                    count, stillMs, static_cast<double>(still.pagesDrawn) / (2.0 * frames), fewMs,
                    static_cast<double>(fewMoving.pagesDrawn) / frames, allMs,
                    static_cast<double>(allMoving.pagesDrawn) / frames);

        if (!sameLists(cullSunCascadeCasters(items, cascades, &jobs),
                       cullSunCascadeCasters(items, cascades, nullptr))) {
            std::fprintf(stderr, "%zu casters: the job system's cascade lists differ from one thread's\n", count);
            return 1;
        }
        double parallelMs = 0.0;
        double serialMs = 0.0;
        cullLines.push_back(compare(
            std::to_string(count) + " casters", runs, [&] { return msPerCull(items, cascades, &jobs); },
            [&] { return msPerCull(items, cascades, nullptr); }, parallelMs, serialMs));
        std::printf("cascade culling, %6zu casters: job system (%u workers) %.3f ms, one thread %.3f ms (medians)\n",
                    count, jobs.workerCount(), parallelMs, serialMs);
    }
    printRatioSummary(stdout,
                      "VirtualShadowMap::update time of a changing scene / the still scene per run:", updateLines);
    printRatioSummary(stdout,
                      "cascade culling on the job system / on one thread per run (below 1: faster):", cullLines);
    return 0;
}
