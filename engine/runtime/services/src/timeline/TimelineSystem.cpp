/*
 * Plays timelines on scene entities: a playhead moves per entity, and its tracks act on the
 * stretch of time it passed over. In a step, update clears the fired events, binds each playing
 * timeline's asset, advances and wraps the time, then hands the interval to apply. Event,
 * animation and sound tracks react to keys crossed in that interval, while transform and
 * visibility tracks are sampled at its end. Outside the step, play starts a timeline from 0. The
 * playheads and assets live in states_ by entity.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include <orvane/core/Log.h>
#include <orvane/core/ProjectPath.h>
#include <orvane/runtime/AnimationSystem.h>
#include <orvane/runtime/TimelineSystem.h>
#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneMirror.h>
#include <orvane/scene/TimelineAsset.h>
#include <orvane/scene/TimelineEvaluation.h>
#include <orvane/scene/TimelineFile.h>

namespace orvane {

namespace {

// Keeps the divisor of the fmod calls in update above zero; fmod by 0 would turn the time into
// NaN.
constexpr float kMinDuration = 0.01f;
// "Before the start" for a forward interval, so keys at time 0 fire.
constexpr float kBeforeStart = -1.0f;
// "After the end" for a backward interval, so keys at the duration fire.
constexpr float kAfterEnd = std::numeric_limits<float>::infinity();

// The keys crossed going from `from` to `to`, in the order they are crossed: forward
// from < time <= to, backward to <= time < from.
std::vector<const TimelineAsset::Key*> keysCrossed(const TimelineAsset::Track& track, float from, float to)
{
    // Equal ends go forward, where the interval is then empty, so a playhead that stands still
    // crosses no keys.
    if (from <= to) {
        return keysBetween(track, from, to);
    }
    // Going from 3 to 1 over keys at 1, 2 and 3 gives 2, then 1; the key at 3 was crossed on the
    // way there. The pointers lead into the track, so the asset must outlive them.
    std::vector<const TimelineAsset::Key*> keys;
    for (auto key = track.keys.rbegin(); key != track.keys.rend(); ++key) {
        if (key->time >= to && key->time < from) {
            keys.push_back(&*key);
        }
    }
    return keys;
}

} // namespace

TimelineSystem::TimelineSystem(Scene& scene, std::filesystem::path projectRoot)
    : scene_(scene),
      projectRoot_(std::move(projectRoot))
{
}

TimelineSystem::~TimelineSystem() = default;

// Makes the state's asset match the component's path, loading only when the path changed or
// nothing was tried yet. False means that the component is gone, names no timeline, or has just
// failed to load.
bool TimelineSystem::bind(Entity entity, State& state)
{
    const auto* component = scene_.registry().tryGet<TimelineComponent>(entity);
    if (component == nullptr || component->timeline.empty()) {
        return false;
    }
    if (state.asset != nullptr && state.path == component->timeline) {
        return true;
    }
    state.path = component->timeline;
    Result<std::filesystem::path> file = resolveProjectPath(projectRoot_, component->timeline);
    Result<TimelineAsset> asset = file ? loadTimeline(*file) : Result<TimelineAsset>(std::unexpected(file.error()));
    if (asset) {
        state.asset = std::make_shared<const TimelineAsset>(std::move(*asset));
        return true;
    }
    if (file) {
        log::error("Timeline", "{}", asset.error().message);
    } else {
        log::warn("Timeline", "{}", asset.error().message);
    }
    // An empty asset stands in for the failed load. With the path already stored, the next bind
    // returns early, so a bad file is not opened and logged again at every step.
    state.asset = std::make_shared<const TimelineAsset>();
    return false;
}

// An empty target means the timeline's own entity. Other names are searched for among the entities
// with a transform, so one without a transform is not found.
Entity TimelineSystem::findTarget(Entity entity, const std::string& target) const
{
    if (target.empty()) {
        return entity;
    }
    const auto* transforms = scene_.registry().storage<TransformComponent>();
    if (transforms == nullptr) {
        return nullEntity;
    }
    const auto entities = transforms->entities();
    // Goes from the end of the storage, so of several entities with the same name the last stored
    // one wins.
    for (auto candidate = entities.rbegin(); candidate != entities.rend(); ++candidate) {
        if (scene_.nameOf(*candidate) == target) {
            return *candidate;
        }
    }
    return nullEntity;
}

void TimelineSystem::apply(Entity entity, State& state, float from, float to, AnimationSystem* animation,
                           const SoundStarter* startSound)
{
    // Keep the asset alive even if a callee rebinds the state.
    const std::shared_ptr<const TimelineAsset> asset = state.asset;
    Registry& registry = scene_.registry();
    for (const TimelineAsset::Track& track : asset->tracks) {
        const Entity target = findTarget(entity, track.target);
        switch (track.kind) {
        case TimelineAsset::TrackKind::Event:
            // The target is not checked here, so an event fires even when no entity has the
            // track's target name.
            for (const TimelineAsset::Key* key : keysCrossed(track, from, to)) {
                firedEvents_.push_back(key->text);
            }
            break;
        case TimelineAsset::TrackKind::Transform:
            if (auto* transform = registry.valid(target) ? registry.tryGet<TransformComponent>(target) : nullptr) {
                if (const auto pose = evaluateTransform(track, to)) {
                    transform->position = pose->position;
                    transform->rotation = pose->rotation;
                }
            }
            break;
        case TimelineAsset::TrackKind::Visible:
            if (auto* mesh = registry.valid(target) ? registry.tryGet<MeshRendererComponent>(target) : nullptr) {
                if (const auto visible = evaluateVisible(track, to)) {
                    mesh->visible = *visible;
                }
            }
            break;
        case TimelineAsset::TrackKind::Animation:
            if (animation != nullptr && registry.valid(target)) {
                for (const TimelineAsset::Key* key : keysCrossed(track, from, to)) {
                    animation->play(target, key->text);
                }
            }
            break;
        case TimelineAsset::TrackKind::Sound:
            // One start for the interval, however many keys it crosses.
            if (startSound != nullptr && *startSound && registry.valid(target) &&
                !keysCrossed(track, from, to).empty()) {
                (*startSound)(target);
            }
            break;
        }
    }
}

void TimelineSystem::update(float dt, AnimationSystem* animation, const SoundStarter& startSound)
{
    // This also drops events fired by play since the last update, so those have to be asked for
    // before this call.
    firedEvents_.clear();
    Registry& registry = scene_.registry();
    SceneMirror<TimelineComponent>(registry).dropStale(states_);
    const auto* components = registry.storage<TimelineComponent>();
    if (components == nullptr) {
        return;
    }
    // Tracks never add or remove timeline components, so the stored order holds.
    const std::vector<Entity> entities(components->entities().rbegin(), components->entities().rend());
    for (const Entity entity : entities) {
        State& state = states_[entity];
        // The flag is set even when playOnStart is off or the load fails, so starting by itself is
        // tried once per state. Since play sets it too, a timeline started by a call is not
        // restarted here.
        if (!state.started) {
            state.started = true;
            if (registry.get<TimelineComponent>(entity).playOnStart && bind(entity, state)) {
                state.playing = true;
                state.time = 0.0f;
                apply(entity, state, kBeforeStart, 0.0f, animation, &startSound);
            }
        }
        if (!state.playing || !bind(entity, state)) {
            continue;
        }
        const TimelineComponent& component = registry.get<TimelineComponent>(entity);
        float previous = state.time;
        const float duration = std::max(state.asset->duration, kMinDuration);
        float t = previous + dt * component.speed;
        // With a duration of 2, going from 1.8 to 2.5 runs 1.8 to 2, then -1 to 0.5, so keys at
        // the end and at the start both fire. Without loop, t stops at 2 and the last stretch is
        // applied below.
        if (t >= duration) {
            if (component.loop) {
                apply(entity, state, previous, duration, animation, &startSound);
                t = std::fmod(t, duration);
                previous = kBeforeStart;
            } else {
                state.playing = false;
                t = duration;
            }
        } else if (t <= 0.0f && t < previous) {
            // Going back from 0.3 to -0.5 with a duration of 2 runs 0.3 to 0, then from past the
            // end down to 1.5. The t < previous test keeps a timeline resting at 0 with no speed
            // from ending here.
            if (component.loop) {
                apply(entity, state, previous, 0.0f, animation, &startSound);
                t = std::fmod(t, duration) + duration;
                previous = kAfterEnd;
            } else {
                state.playing = false;
                t = 0.0f;
            }
        }
        apply(entity, state, previous, t, animation, &startSound);
        state.time = t;
    }
}

// Restarts from 0 even while already playing, and sets the pose and visibility for time 0 before
// returning instead of waiting for the next update.
bool TimelineSystem::play(Entity entity)
{
    if (!scene_.isValid(entity)) {
        return false;
    }
    State& state = states_[entity];
    if (!bind(entity, state)) {
        return false;
    }
    state.playing = true;
    state.started = true;
    state.time = 0.0f;
    apply(entity, state, kBeforeStart, 0.0f, nullptr, nullptr);
    return true;
}

// Keeps the time and the last pose, so time() goes on reporting where it halted; play begins at 0
// again.
void TimelineSystem::stop(Entity entity)
{
    if (const auto found = states_.find(entity); found != states_.end()) {
        found->second.playing = false;
    }
}

// Looks up with find, so asking about an entity without a state does not create one.
bool TimelineSystem::isPlaying(Entity entity) const
{
    const auto found = states_.find(entity);
    return found != states_.end() && found->second.playing;
}

float TimelineSystem::time(Entity entity) const
{
    const auto found = states_.find(entity);
    return found == states_.end() ? 0.0f : found->second.time;
}

// Matches by name alone, whichever entity's timeline fired the event.
bool TimelineSystem::eventFired(std::string_view name) const
{
    return std::find(firedEvents_.begin(), firedEvents_.end(), name) != firedEvents_.end();
}

bool TimelineSystem::sceneHasTimelines(const Scene& scene)
{
    const auto* components = scene.registry().storage<TimelineComponent>();
    return components != nullptr && !components->empty();
}

} // namespace orvane
