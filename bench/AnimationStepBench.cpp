// Times AnimationSystem::update against a hand-written peer doing the same work on
// the same scene: for every animator, fill the rest pose, sampleAnimation at the
// advanced time, and write translation and Euler rotation into pre-resolved node
// entities. The peer has no bookkeeping at all (no state lookup, no controller, bind
// or ragdoll checks), so the ratio is the system's overhead over the bare sampling
// and writing. Sizes: 10, 50 and 200 animators of a 60-node model whose every
// non-root node has a linear translation and rotation channel of 16 keys.
//
// Every heap allocation is counted (global operator new); the system must make none
// in its steps after the first bind. The two sides take turns, the order swapped
// every run; prints min and median per step of both and the min and median of the
// per-run ratios (above 1 means the system is slower), the ratios again as the last
// lines, one line per size.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <orvane/assets/AnimationSampling.h>
#include <orvane/assets/EulerAngles.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/assets/GltfImport.h>
#include <orvane/core/Logger.h>
#include <orvane/runtime/AnimationSystem.h>
#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/Scene.h>

#include "RatioSummary.h"

// Counted by the replaced global operator new (AllocationCounter.cpp).
extern std::atomic<long long> gAllocations;

namespace {

using Clock = std::chrono::steady_clock;
using orvane::bench::medianOf;
using orvane::bench::minOf;
using orvane::bench::printRatioSummary;
using orvane::bench::RatioLine;
using orvane::bench::timeInTurns;
using orvane::bench::TurnTimes;
constexpr int kNodes = 60;
constexpr int kKeys = 16;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kSteps = 240;
constexpr int kRuns = 7;

// A 60-node model: node 0 the root, the others its children, each animated.
void writeModel(const std::filesystem::path& folder)
{
    std::vector<float> data;
    for (int k = 0; k < kKeys; ++k) {
        data.push_back(static_cast<float>(k) * 0.1f);
    }
    nlohmann::json accessors = nlohmann::json::array();
    nlohmann::json views = nlohmann::json::array();
    const auto addAccessor = [&](std::size_t offsetFloats, std::size_t floats, int count, const char* type) {
        views.push_back({{"buffer", 0}, {"byteOffset", offsetFloats * 4}, {"byteLength", floats * 4}});
        nlohmann::json accessor = {
            {"bufferView", views.size() - 1}, {"componentType", 5126}, {"count", count}, {"type", type}};
        if (std::string(type) == "SCALAR") {
            accessor["min"] = {0.0};
            accessor["max"] = {static_cast<double>(kKeys - 1) * 0.1};
        }
        accessors.push_back(accessor);
        return static_cast<int>(accessors.size() - 1);
    };
    const int times = addAccessor(0, kKeys, kKeys, "SCALAR");
    nlohmann::json samplers = nlohmann::json::array();
    nlohmann::json channels = nlohmann::json::array();
    nlohmann::json nodes = nlohmann::json::array();
    nlohmann::json children = nlohmann::json::array();
    for (int node = 1; node < kNodes; ++node) {
        children.push_back(node);
    }
    nodes.push_back({{"name", "root"}, {"children", children}});
    for (int node = 1; node < kNodes; ++node) {
        nodes.push_back({{"name", "n" + std::to_string(node)}});
        const std::size_t translationAt = data.size();
        for (int k = 0; k < kKeys; ++k) {
            data.insert(data.end(), {std::sin(0.3f * k + node), 0.1f * k, std::cos(0.2f * k * node)});
        }
        const std::size_t rotationAt = data.size();
        for (int k = 0; k < kKeys; ++k) {
            const float half = 0.05f * static_cast<float>(k * node);
            data.insert(data.end(), {0.0f, std::sin(half), 0.0f, std::cos(half)});
        }
        const int translation = addAccessor(translationAt, kKeys * 3, kKeys, "VEC3");
        const int rotation = addAccessor(rotationAt, kKeys * 4, kKeys, "VEC4");
        samplers.push_back({{"input", times}, {"output", translation}});
        channels.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", node}, {"path", "translation"}}}});
        samplers.push_back({{"input", times}, {"output", rotation}});
        channels.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", node}, {"path", "rotation"}}}});
    }
    std::ofstream(folder / "rig.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * 4));
    const nlohmann::json document = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes", nodes},
        {"buffers", {{{"uri", "rig.bin"}, {"byteLength", data.size() * 4}}}},
        {"bufferViews", views},
        {"accessors", accessors},
        {"animations", {{{"name", "wave"}, {"samplers", samplers}, {"channels", channels}}}},
    };
    std::ofstream(folder / "rig.gltf") << document.dump();
}

struct Rig {
    orvane::Entity actor;
    std::vector<orvane::Entity> nodes; // per model node
};

std::vector<Rig> populate(orvane::Scene& scene, int animators)
{
    std::vector<Rig> rigs;
    for (int a = 0; a < animators; ++a) {
        Rig rig;
        rig.actor = scene.createEntity("actor");
        orvane::AnimatorComponent animator;
        animator.model = "rig.gltf";
        scene.registry().emplace<orvane::AnimatorComponent>(rig.actor, animator);
        for (int node = 0; node < kNodes; ++node) {
            const orvane::Entity entity = scene.createEntity("node", orvane::Uuid(), rig.actor);
            scene.registry().emplace<orvane::ModelNodeComponent>(entity, orvane::ModelNodeComponent{node});
            rig.nodes.push_back(entity);
        }
        rigs.push_back(std::move(rig));
    }
    return rigs;
}

// Microseconds per step over one run of kSteps steps; counts the heap allocations.
template <typename Step>
double timeRun(Step&& step, long long& allocations)
{
    const long long before = gAllocations.load();
    const auto start = Clock::now();
    for (int i = 0; i < kSteps; ++i) {
        step();
    }
    const auto elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    allocations += gAllocations.load() - before;
    return elapsed / kSteps;
}

} // namespace

int main()
{
    orvane::Logger::instance().setMinLevel(orvane::LogLevel::Error);
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvane-bench-animation-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    writeModel(folder);
    auto imported = orvane::importGltf(folder / "rig.gltf");
    if (!imported || imported->animations.empty() || imported->nodes.size() != kNodes) {
        std::fprintf(stderr, "cannot import the benchmark model\n");
        return 1;
    }
    const orvane::ImportedModel& model = *imported;
    const orvane::ImportedAnimation& clip = model.animations.front();

    std::printf("animators x nodes | system min / median (us per step) | peer min / median | ratio min / median | "
                "allocations after bind\n");
    std::vector<RatioLine> lines;
    for (const int animators : {10, 50, 200}) {
        orvane::Scene systemScene("system");
        populate(systemScene, animators);
        orvane::AnimationSystem system(systemScene, folder);
        system.update(kStep); // the first step binds

        orvane::Scene peerScene("peer");
        const std::vector<Rig> rigs = populate(peerScene, animators);
        std::vector<std::vector<orvane::NodePose>> poses(rigs.size(), std::vector<orvane::NodePose>(kNodes));
        std::vector<float> times(rigs.size(), 0.0f);
        auto& registry = peerScene.registry();
        const auto peerStep = [&] {
            for (std::size_t r = 0; r < rigs.size(); ++r) {
                times[r] = std::fmod(times[r] + kStep, clip.duration);
                auto& pose = poses[r];
                for (std::size_t n = 0; n < pose.size(); ++n) {
                    pose[n] = {model.nodes[n].translation, model.nodes[n].rotation, model.nodes[n].scale};
                }
                orvane::sampleAnimation(clip, times[r], pose);
                for (std::size_t n = 1; n < pose.size(); ++n) {
                    auto& transform = registry.get<orvane::TransformComponent>(rigs[r].nodes[n]);
                    transform.position = pose[n].translation;
                    transform.rotation = orvane::eulerDegreesFromQuat(pose[n].rotation);
                }
            }
        };
        long long allocations = 0;
        long long peerAllocations = 0;
        const TurnTimes turns = timeInTurns(
            std::to_string(animators) + " animators, system / peer", kRuns,
            [&] { return timeRun([&] { system.update(kStep); }, allocations); },
            [&] { return timeRun(peerStep, peerAllocations); });
        std::printf("%4d x %d | %9.1f / %9.1f | %9.1f / %9.1f | %.2f / %.2f | %lld\n", animators, kNodes,
                    minOf(turns.ours), medianOf(turns.ours), minOf(turns.peer), medianOf(turns.peer),
                    minOf(turns.line.ratios), medianOf(turns.line.ratios), allocations);
        lines.push_back(turns.line);
    }
    std::filesystem::remove_all(folder);
    printRatioSummary(stdout, "system / peer, per-run ratios:", lines);
    return 0;
}
