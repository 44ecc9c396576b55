#include <orvane/runtime/Simulation.h>

#include <algorithm>
#include <string>
#include <utility>

#include <orvane/core/Log.h>
#include <orvane/core/MathUtils.h>
#include <orvane/runtime/AnimationSystem.h>
#include <orvane/runtime/AudioWorld.h>
#include <orvane/runtime/Localization.h>
#include <orvane/runtime/NavigationWorld.h>
#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/runtime/SaveData.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/ParticleSimulation.h>
#include <orvane/scene/Scene.h>
#include <orvane/script/ScriptRunner.h>

#include "SimulationImpl.h"

namespace orvane {

namespace {

constexpr double kDefaultStep = 1.0 / 60.0;
// Lets an elapsed time of exactly one step run it despite rounding in the sum.
constexpr double kStepTolerance = 1e-9;

double stepLength(double step)
{
    return isFinite(step) && step > 0.0 ? step : kDefaultStep;
}

bool sceneHasScripts(const Scene& scene)
{
    const auto* storage = scene.registry().storage<ScriptComponent>();
    return storage != nullptr && storage->size() > 0;
}

// A scene request as behaviours give it: UTF-8 text.
std::filesystem::path pathFromUtf8(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace

// ----- Impl

Simulation::Impl::Impl(Scene& scene, double step)
    // The project folder is not known yet (and projectRoot is made after these).
    : scene(scene),
      fixedStep(stepLength(step)),
      navigation(std::make_unique<NavigationWorld>(scene)),
      localization(std::make_unique<Localization>()),
      timelines(std::make_unique<TimelineSystem>(scene, std::filesystem::path())),
      startSound([this](Entity entity) {
          if (audio != nullptr) {
              audio->play(entity);
          }
      })
{
    physics = makePhysicsIfNeeded();
}

Simulation::Impl::~Impl()
{
    // Behaviours may call the systems while they are destroyed, so they go first.
    scripts.reset();
}

std::unique_ptr<NavigationWorld> Simulation::Impl::makeNavigation() const
{
    auto world = std::make_unique<NavigationWorld>(scene);
    world->setProjectRoot(projectRoot);
    return world;
}

std::unique_ptr<PhysicsWorld> Simulation::Impl::makePhysicsIfNeeded() const
{
    if (!PhysicsWorld::sceneHasColliders(scene)) {
        return nullptr;
    }
    auto world = std::make_unique<PhysicsWorld>(scene);
    if (!projectRoot.empty()) {
        world->setProjectRoot(projectRoot);
    }
    return world;
}

std::unique_ptr<AnimationSystem> Simulation::Impl::makeAnimationIfNeeded() const
{
    if (projectRoot.empty() || !AnimationSystem::sceneHasAnimators(scene)) {
        return nullptr;
    }
    return std::make_unique<AnimationSystem>(scene, projectRoot);
}

void Simulation::Impl::step(bool afterStep)
{
    const float dt = static_cast<float>(fixedStep);
    const double startTime = static_cast<double>(steps) * fixedStep;

    if (scripts != nullptr) {
        hud.clear();
        debugDraw.clear();
        scripts->update(dt, startTime);
    }
    runRotators(scene, dt);
    runOscillators(scene, basePositions, startTime + static_cast<double>(dt));
    timelines->update(dt, animation.get(), startSound);
    if (animation != nullptr) {
        animation->update(dt);
    }
    // Right after a step of the same advance only the step's own systems ran, and
    // they change transforms through accesses the scene counts: while it still calls
    // its matrices current, a search for outdated ones (a read of every transform)
    // would find none. A first step always searches, since code outside may have
    // written through a reference it kept.
    if (!afterStep || !scene.worldTransformsCurrent()) {
        scene.updateWorldTransforms();
    }
    // Behaviours may have spawned the scene's first collider.
    if (physics == nullptr) {
        if (auto world = makePhysicsIfNeeded()) {
            install(physics, std::move(world), &ScriptRunner::setPhysics);
        }
    }
    navigation->update(dt, physics.get());
    if (physics != nullptr) {
        physics->step(dt);
        // Since the pass above only navigation and physics moved entities.
        movedSincePass.assign(navigation->movedEntities().begin(), navigation->movedEntities().end());
        movedSincePass.insert(movedSincePass.end(), physics->movedEntities().begin(), physics->movedEntities().end());
        scene.updateWorldTransformsOf(movedSincePass);
        if (scripts != nullptr) {
            scripts->dispatchCollisions(physics->takeContacts());
        }
    }
    // Contact handlers ran after the last pass: particles, audio and the frame drawn
    // after this step read the cached matrices. The scene's change count makes this
    // free when nothing moved since the pass.
    if (!scene.worldTransformsCurrent()) {
        scene.updateWorldTransforms();
    }
    if (saveData != nullptr) {
        saveData->flushIfDue();
    }
    updateParticles(scene, dt);
    if (audio != nullptr) {
        audio->update();
    }
    ++steps;

    if (scripts == nullptr) {
        return;
    }
    const std::string request = scripts->takeSceneRequest();
    if (request.empty()) {
        return;
    }
    if (auto loaded = loadScene(pathFromUtf8(request)); !loaded) {
        log::error("Simulation", "{}", loaded.error().message);
    }
}

// ----- Simulation

Simulation::Simulation(Scene& scene, double step) : impl_(std::make_unique<Impl>(scene, step)) {}

Simulation::~Simulation() = default;

int Simulation::advance(double elapsed)
{
    Impl& impl = *impl_;
    // Negative and NaN elapsed times add nothing.
    const double added = elapsed > 0.0 ? std::min(elapsed, kMaxStepsPerAdvance * impl.fixedStep) : 0.0;
    impl.accumulator += added;
    int ran = 0;
    while (ran < kMaxStepsPerAdvance && impl.accumulator + kStepTolerance >= impl.fixedStep) {
        impl.step(ran > 0);
        impl.accumulator = std::max(0.0, impl.accumulator - impl.fixedStep);
        ++ran;
    }
    return ran;
}

void Simulation::step()
{
    impl_->step(false);
}

Result<void> Simulation::loadScene(const std::filesystem::path& scene)
{
    return impl_->loadScene(scene);
}

void Simulation::setProjectRoot(std::filesystem::path root)
{
    Impl& impl = *impl_;
    impl.projectRoot = std::move(root);
    if (impl.scripts != nullptr) {
        impl.scripts->setProjectRoot(impl.projectRoot);
    }
    if (impl.physics != nullptr) {
        impl.physics->setProjectRoot(impl.projectRoot);
    }
    impl.navigation->setProjectRoot(impl.projectRoot);
    impl.localization->load(impl.projectRoot);
    impl.install(impl.timelines, std::make_unique<TimelineSystem>(impl.scene, impl.projectRoot),
                 &ScriptRunner::setTimelines);
    if (AnimationSystem::sceneHasAnimators(impl.scene)) {
        impl.install(impl.animation, std::make_unique<AnimationSystem>(impl.scene, impl.projectRoot),
                     &ScriptRunner::setAnimation);
    }
}

void Simulation::setSaveFile(std::filesystem::path root, std::filesystem::path file)
{
    impl_->install(impl_->saveData, std::make_unique<SaveData>(std::move(root), std::move(file)),
                   &ScriptRunner::setSaveData);
}

void Simulation::setScripts(std::shared_ptr<ScriptModule> library, const InputState* input)
{
    Impl& impl = *impl_;
    if (impl.scripts != nullptr) {
        impl.scripts->reload(std::move(library));
        return;
    }
    if (library == nullptr && !sceneHasScripts(impl.scene)) {
        return;
    }
    impl.scripts = std::make_unique<ScriptRunner>(impl.scene, std::move(library), input);
    ScriptRunner& runner = *impl.scripts;
    runner.setHud(&impl.hud);
    runner.setDebugDraw(&impl.debugDraw);
    runner.setPhysics(impl.physics.get());
    runner.setAudio(impl.audio.get());
    runner.setProjectRoot(impl.projectRoot);
    runner.setAnimation(impl.animation.get());
    runner.setSaveData(impl.saveData.get());
    runner.setNavigation(impl.navigation.get());
    runner.setLocalization(impl.localization.get());
    runner.setTimelines(impl.timelines.get());
}

void Simulation::setAudio(std::unique_ptr<AudioWorld> audio)
{
    Impl& impl = *impl_;
    if (audio != nullptr) {
        impl.audioUsesDevice = audio->usesDevice();
    }
    impl.install(impl.audio, std::move(audio), &ScriptRunner::setAudio);
}

void Simulation::setGameMenuOpen(bool open)
{
    if (impl_->scripts != nullptr) {
        impl_->scripts->setMenuOpen(open);
    }
}

int Simulation::takeGameMenuRequest()
{
    return impl_->scripts != nullptr ? impl_->scripts->takeMenuRequest() : 0;
}

std::size_t Simulation::scriptInstances() const
{
    return impl_->scripts != nullptr ? impl_->scripts->instanceCount() : 0;
}

double Simulation::simulatedSeconds() const
{
    return static_cast<double>(impl_->steps) * impl_->fixedStep;
}
double Simulation::fixedStep() const
{
    return impl_->fixedStep;
}
std::size_t Simulation::sceneLoads() const
{
    return static_cast<std::size_t>(impl_->sceneLoads);
}
const std::filesystem::path& Simulation::loadedScene() const
{
    return impl_->loadedScene;
}
HudCanvas& Simulation::hud()
{
    return impl_->hud;
}
DebugDraw& Simulation::debugDraw()
{
    return impl_->debugDraw;
}
AudioWorld* Simulation::audio()
{
    return impl_->audio.get();
}
Localization& Simulation::localization()
{
    return *impl_->localization;
}

} // namespace orvane
