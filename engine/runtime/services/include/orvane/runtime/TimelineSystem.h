#pragma once

// Plays the timelines of a running scene. Every entity with a TimelineComponent
// names a ".otimeline" file of the project; the system loads it, starts it when the
// scene starts (if the component asks to), advances it by the step times the
// component's speed, stops or wraps it at its ends, and applies its tracks: moves and
// turns entities, shows and hides meshes, starts animation clips and sounds, and
// records the events that fired so behaviours can ask for them in the next step.
//
// A negative speed plays backwards: a timeline stops at 0, or wraps to its end when
// it loops. Keys crossed backwards fire as forward ones do.
//
// Failures: a timeline path that is empty, absolute or climbs out of the project is
// refused with one warning, a file that cannot be loaded with one error (category
// "Timeline") per path; the entity then plays an empty 5-second timeline.
// Not thread-safe: the thread that steps the simulation drives it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <orvane/runtime/Export.h>
#include <orvane/runtime/Fwd.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

struct TimelineAsset;

class ORVANE_RUNTIME_API TimelineSystem {
public:
    // Starts the sound of an entity's audio source.
    using SoundStarter = std::function<void(Entity)>;

    TimelineSystem(Scene& scene, std::filesystem::path projectRoot);
    ~TimelineSystem();
    TimelineSystem(const TimelineSystem&) = delete;
    TimelineSystem& operator=(const TimelineSystem&) = delete;

    // One step. Without an animation system animation tracks do nothing, without a
    // sound starter sound tracks do nothing.
    void update(float dt, AnimationSystem* animation, const SoundStarter& startSound = {});

    // (Re)starts the entity's timeline at 0; false without a usable timeline.
    bool play(Entity entity);
    void stop(Entity entity);
    bool isPlaying(Entity entity) const;
    float time(Entity entity) const;
    // An event crossed since the start of the latest update (or by a play since).
    bool eventFired(std::string_view name) const;

    static bool sceneHasTimelines(const Scene& scene);

private:
    struct State {
        std::string path;
        std::shared_ptr<const TimelineAsset> asset;
        float time = 0.0f;
        bool playing = false;
        bool started = false;
    };

    bool bind(Entity entity, State& state);
    void apply(Entity entity, State& state, float from, float to, AnimationSystem* animation,
               const SoundStarter* startSound);
    Entity findTarget(Entity entity, const std::string& target) const;

    Scene& scene_;
    std::filesystem::path projectRoot_;
    std::unordered_map<Entity, State> states_;
    std::vector<std::string> firedEvents_;
};

} // namespace orvane
