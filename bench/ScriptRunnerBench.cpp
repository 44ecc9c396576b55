// Times ScriptRunner::update over native behaviours that move their entity through
// the engine table (read the position, slot 3; write it moved, slot 4) against the
// same update entry point called on the same instances in a plain loop. Both sides
// run the same behaviour code and the same callbacks, so the ratio is what the
// runner adds per step: the instance walk with its entity checks, the input and UI
// step and the end-of-step work. Sizes: 100, 1,000 and 10,000 instances; each run
// times a batch of steps of both sides back to back and yields one ratio.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <orvane/core/Logger.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/script/EngineApi.h>
#include <orvane/script/ScriptModule.h>
#include <orvane/script/ScriptRunner.h>

#include "RatioSummary.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kStepsPerRun = 200;
constexpr int kRuns = 15;

struct Mover {
    const orvane::script::EngineApi* api;
    std::uint64_t entity;
};

// Every instance made, so the peer can drive the same ones.
std::vector<void*> gInstances;

void* createMover(int, const orvane::script::EngineApi* api, std::uint64_t entity)
{
    gInstances.push_back(new Mover{api, entity});
    return gInstances.back();
}

int startMover(void*)
{
    return 0;
}

int updateMover(void* instance, float dt)
{
    const Mover& mover = *static_cast<Mover*>(instance);
    float position[3];
    if (mover.api->getTransform(mover.api->user, mover.entity, 0, position) == 0) {
        return 1;
    }
    position[0] += dt;
    return mover.api->setTransform(mover.api->user, mover.entity, 0, position) == 1 ? 0 : 1;
}

void destroyMover(void* instance)
{
    delete static_cast<Mover*>(instance);
}
int collideMover(void*, std::uint64_t)
{
    return 0;
}
const char* moverError()
{
    return "mover failed";
}

template <typename F>
double secondsFor(F&& step)
{
    const auto begin = Clock::now();
    for (int i = 0; i < kStepsPerRun; ++i) {
        step();
    }
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

} // namespace

int main()
{
    orvane::Logger::instance().setMinLevel(orvane::LogLevel::Error);
    auto module = orvane::ScriptModule::fromFunctions(
        {&createMover, &startMover, &updateMover, &destroyMover, &collideMover, &moverError}, {"Mover"});
    if (!module) {
        std::fprintf(stderr, "%s\n", module.error().message.c_str());
        return 1;
    }

    std::vector<orvane::bench::RatioLine> lines;
    std::printf("instances | runner min (us per step) | plain loop min (us per step)\n");
    for (const int count : {100, 1000, 10000}) {
        orvane::Scene scene("movers");
        for (int i = 0; i < count; ++i) {
            const orvane::Entity entity = scene.createEntity("mover " + std::to_string(i));
            scene.registry().emplace<orvane::ScriptComponent>(entity, orvane::ScriptComponent{"Mover", ""});
        }
        gInstances.clear();
        orvane::ScriptRunner runner(scene, *module, nullptr);
        double time = 0.0;
        runner.update(kStep, time); // makes and starts the instances
        const std::vector<void*> instances = gInstances;
        const auto update = (*module)->entryPoints().update;

        orvane::bench::RatioLine line{std::to_string(count) + " instances", {}};
        double oursMin = 1e30;
        double peerMin = 1e30;
        for (int run = 0; run < kRuns; ++run) {
            const double ours = secondsFor([&] { runner.update(kStep, time += kStep); });
            const double peer = secondsFor([&] {
                for (void* instance : instances) {
                    update(instance, kStep);
                }
            });
            line.ratios.push_back(ours / peer);
            oursMin = std::min(oursMin, ours);
            peerMin = std::min(peerMin, peer);
        }
        std::printf("%9d | %23.2f | %28.2f\n", count, oursMin / kStepsPerRun * 1e6, peerMin / kStepsPerRun * 1e6);
        lines.push_back(std::move(line));
    }
    orvane::bench::printRatioSummary(stdout, "ScriptRunner::update / the update entry point in a plain loop", lines);
    return 0;
}
