/*
 * Plays imported skeletal clips on entities that carry an AnimatorComponent and writes the result
 * into the TransformComponents of their model nodes. update() runs once per step: it loads the
 * controller, binds clip and node entities when the names change, advances time, samples and
 * blends a pose, then asks the state machine for a change. Those changes are queued and carried
 * out after the loop through the same play() and crossfade() that callers use. Playback data lives
 * per entity in Impl::states, while the component holds the wanted clip, speed and loop flag.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include <orvane/assets/AnimationSampling.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/EulerAngles.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/assets/Quaternions.h>
#include <orvane/core/Log.h>
#include <orvane/runtime/AnimationSystem.h>
#include <orvane/runtime/AnimatorStateMachine.h>
#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneMirror.h>

namespace orvane {

namespace {

// markAnimated() builds a mask as 1 << channel.path, so path values 0, 1 and 2 have to mean
// translation, rotation and scale for apply() to write the right fields.
constexpr std::uint8_t kTranslationBit = 1;
constexpr std::uint8_t kRotationBit = 2;
constexpr std::uint8_t kScaleBit = 4;

} // namespace

struct AnimationSystem::Impl {
    // Playback record of one entity. model, clip and previousClip are borrowed pointers reached
    // through the asset library; they have to stay valid between binds, because update() samples
    // through them without a new lookup.
    struct State {
        const ImportedModel* model = nullptr;
        const ImportedAnimation* clip = nullptr;
        // boundClip and boundModel hold the names of the last bind attempt, failed ones included.
        // update() compares them with the component to notice that someone edited it.
        std::string boundClip;
        std::string boundModel;
        float time = 0.0f;
        bool playing = false;
        // Set by the first successful bind in update() or by start(), so playOnStart is consulted
        // at most once and cannot undo a later stop().
        bool autoplayApplied = false;
        bool bindFailed = false;
        // nodeEntities, pose and channelMask run in parallel, indexed by the model's node index,
        // and are sized together in bind().
        std::vector<Entity> nodeEntities;
        std::vector<NodePose> pose;
        std::vector<std::uint8_t> channelMask;
        // A non-null previousClip means a crossfade is running; the fields below it describe the
        // clip that is fading out.
        const ImportedAnimation* previousClip = nullptr;
        float previousTime = 0.0f;
        bool previousLoop = true;
        float fadeDuration = 0.0f;
        float fadeElapsed = 0.0f;
        std::vector<NodePose> previousPose;
        std::optional<AnimatorStateMachine> machine;
        std::string controllerPath;
    };

    // The change holds a pointer into the state list of the entity's machine, so the machine must
    // not be replaced between queueing and the end of update().
    struct QueuedChange {
        Entity entity;
        AnimatorStateMachine::Change change;
    };

    Impl(Scene& s, std::filesystem::path root) : scene(s), library(std::move(root)) {}

    bool bind(Entity entity, const AnimatorComponent& animator, State& state);
    void collectNodes(State& state, Entity entity);
    static void markAnimated(State& state, const ImportedAnimation& clip);
    void samplePose(const State& state, const ImportedAnimation& clip, float time, std::vector<NodePose>& out) const;
    void apply(State& state);
    void loadController(AnimatorComponent& animator, State& state);

    State* find(Entity entity)
    {
        const auto found = states.find(entity);
        return found == states.end() ? nullptr : &found->second;
    }
    const State* find(Entity entity) const
    {
        const auto found = states.find(entity);
        return found == states.end() ? nullptr : &found->second;
    }

    Scene& scene;
    AssetLibrary library;
    std::unordered_map<Entity, State> states;
    std::vector<QueuedChange> changes;   // reused between steps
    std::vector<Entity> walk;            // reused by collectNodes
};

// Resolves the component's model and clip names into pointers and rebuilds the per-node arrays.
// Returns false when the model or clip cannot be found. An empty clip name selects the model's
// first animation; a model without animations fails either way.
bool AnimationSystem::Impl::bind(Entity entity, const AnimatorComponent& animator, State& state)
{
    // A failed pair of names is not tried again until one of them changes, which keeps a missing
    // file from being looked up and logged on each step.
    if (state.bindFailed && animator.model == state.boundModel && animator.clip == state.boundClip) {
        return false;
    }
    // Assume failure up front: each early return below then leaves the flag set, and the last
    // lines clear it once the bind has succeeded.
    state.bindFailed = true;
    state.boundModel = animator.model;
    state.boundClip = animator.clip;

    Result<std::filesystem::path> file = library.resolveRelative(animator.model, animator.model);
    if (!file) {
        return false;
    }
    Result<const ImportedModel*> model = library.model(*file);
    if (!model) {
        log::warn("Animation", "{}", model.error().message);
        return false;
    }
    state.model = *model;
    const auto& animations = state.model->animations;
    const auto clip = animator.clip.empty()
                          ? animations.begin()
                          : std::find_if(animations.begin(), animations.end(),
                                         [&](const ImportedAnimation& a) { return a.name == animator.clip; });
    if (clip == animations.end()) {
        state.clip = nullptr;
        log::warn("Animation", "'{}' has no animation named '{}'", animator.model, animator.clip);
        return false;
    }
    state.clip = &*clip;

    const std::size_t nodes = state.model->nodes.size();
    state.nodeEntities.assign(nodes, nullEntity);
    collectNodes(state, entity);
    state.pose.assign(nodes, NodePose{});
    // The mask starts empty and gathers the channels of both clips during a crossfade. A node
    // moved by the outgoing clip alone still needs writing, or it would freeze instead of blending
    // towards its rest transform.
    state.channelMask.assign(nodes, 0);
    markAnimated(state, *state.clip);
    if (state.previousClip != nullptr) {
        markAnimated(state, *state.previousClip);
    }
    state.bindFailed = false;
    return true;
}

// Maps model node indices to the scene entities below the given one; the entity itself is not
// tested. Indices outside the model are ignored, indices with no entity stay nullEntity, and when
// two descendants carry the same index the later one in the walk wins.
void AnimationSystem::Impl::collectNodes(State& state, Entity entity)
{
    // Depth first, pre-order, on an explicit stack: children pushed in reverse.
    std::vector<Entity>& stack = walk;
    stack.clear();
    const auto pushChildren = [&](Entity parent) {
        const auto& children = scene.childrenOf(parent);
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            stack.push_back(*child);
        }
    };
    pushChildren(entity);
    const Registry& registry = scene.registry();
    while (!stack.empty()) {
        const Entity current = stack.back();
        stack.pop_back();
        if (const auto* node = registry.tryGet<ModelNodeComponent>(current);
            node != nullptr && node->node >= 0 && static_cast<std::size_t>(node->node) < state.nodeEntities.size()) {
            state.nodeEntities[static_cast<std::size_t>(node->node)] = current;
        }
        pushChildren(current);
    }
}

// Adds to the mask without clearing it, so it can be called once per clip. A node with translation
// (path 0) and scale (path 2) channels ends up with 1 | 4 = 5.
void AnimationSystem::Impl::markAnimated(State& state, const ImportedAnimation& clip)
{
    for (const AnimationChannel& channel : clip.channels) {
        if (channel.node >= 0 && static_cast<std::size_t>(channel.node) < state.channelMask.size()) {
            state.channelMask[static_cast<std::size_t>(channel.node)] |=
                static_cast<std::uint8_t>(1u << static_cast<unsigned>(channel.path));
        }
    }
}

// Fills the output with the model's own node transforms before sampling, so that values the
// sampling leaves alone are rest values and not leftovers from the previous step. The output
// always ends up with one entry per model node, which lets apply() index both poses with the same
// counter.
void AnimationSystem::Impl::samplePose(const State& state, const ImportedAnimation& clip, float time,
                                       std::vector<NodePose>& out) const
{
    const auto& nodes = state.model->nodes;
    out.resize(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        out[i].translation = nodes[i].translation;
        out[i].rotation = nodes[i].rotation;
        out[i].scale = nodes[i].scale;
    }
    sampleAnimation(clip, time, out);
}

// Samples the current clip, mixes in the outgoing one while a fade runs, and writes the result to
// the scene. It does not advance time, so start() and crossfade() can call it to show a new pose
// at once.
void AnimationSystem::Impl::apply(State& state)
{
    if (state.model == nullptr || state.clip == nullptr) {
        return;
    }
    samplePose(state, *state.clip, state.time, state.pose);
    if (state.previousClip != nullptr && state.fadeDuration > 0.0f) {
        samplePose(state, *state.previousClip, state.previousTime, state.previousPose);
        // Weight of the incoming clip: 0.05 into a fade of 0.2 gives 0.25, so the outgoing pose
        // still counts for 0.75.
        const float w = std::clamp(state.fadeElapsed / state.fadeDuration, 0.0f, 1.0f);
        for (std::size_t i = 0; i < state.pose.size(); ++i) {
            NodePose& current = state.pose[i];
            const NodePose& previous = state.previousPose[i];
            current.translation = previous.translation * (1.0f - w) + current.translation * w;
            current.scale = previous.scale * (1.0f - w) + current.scale * w;
            // Rotations are interpolated on the sphere along the shorter way round; a plain
            // weighted sum as used for translation would not keep unit length.
            current.rotation = slerpShortestArc(previous.rotation, current.rotation, w);
        }
    }
    Registry& registry = scene.registry();
    for (std::size_t i = 0; i < state.pose.size(); ++i) {
        const std::uint8_t mask = state.channelMask[i];
        // Components that no bound clip animates are left as the scene has them, so other code can
        // drive those nodes.
        if (mask == 0) {
            continue;
        }
        // The entity may have been destroyed since the bind, or the node may never have had one,
        // so validity is checked on each write.
        auto* transform = registry.valid(state.nodeEntities[i])
                              ? registry.tryGet<TransformComponent>(state.nodeEntities[i])
                              : nullptr;
        if (transform == nullptr) {
            continue;
        }
        if ((mask & kTranslationBit) != 0) {
            transform->position = state.pose[i].translation;
        }
        if ((mask & kRotationBit) != 0) {
            transform->rotation = eulerDegreesFromQuat(state.pose[i].rotation);
        }
        if ((mask & kScaleBit) != 0) {
            transform->scale = state.pose[i].scale;
        }
    }
}

// Keeps the state machine in step with the controller path. The path is stored before loading, so
// a broken file is reported once and not retried until the path changes. Clearing the path drops
// the machine and leaves clip, loop and speed as they were.
void AnimationSystem::Impl::loadController(AnimatorComponent& animator, State& state)
{
    if (animator.controller == state.controllerPath) {
        return;
    }
    state.controllerPath = animator.controller;
    state.machine.reset();
    if (animator.controller.empty()) {
        return;
    }
    Result<std::filesystem::path> file = library.resolveRelative(animator.controller, animator.controller);
    // A path that fails to resolve is turned into a failed load, so both kinds of error share the
    // warning below.
    Result<AnimatorStateMachine> machine =
        file ? AnimatorStateMachine::load(*file) : Result<AnimatorStateMachine>(std::unexpected(file.error()));
    if (!machine) {
        log::warn("Animation", "{}", machine.error().message);
        return;
    }
    state.machine = std::move(*machine);
    // entry() cannot be null here, because parsing rejects a controller without states. Writing
    // the entry clip into the component makes update() bind it right afterwards.
    const AnimatorStateMachine::State* entry = state.machine->entry();
    animator.clip = entry->clip;
    animator.loop = entry->loop;
    animator.speed = entry->speed;
}

AnimationSystem::AnimationSystem(Scene& scene, std::filesystem::path projectRoot)
    : impl_(std::make_unique<Impl>(scene, std::move(projectRoot)))
{
}

// Defined here because destroying impl_ needs the complete Impl type.
AnimationSystem::~AnimationSystem() = default;

void AnimationSystem::update(float dt)
{
    Impl& impl = *impl_;
    Registry& registry = impl.scene.registry();

    SceneMirror<AnimatorComponent>(registry).dropStale(impl.states);

    impl.changes.clear();
    for (const Entity entity : registry.view<AnimatorComponent>()) {
        AnimatorComponent& animator = registry.get<AnimatorComponent>(entity);
        Impl::State& state = impl.states[entity];
        impl.loadController(animator, state);

        // A rebind caused by an edited component keeps the current time and playing flag; start()
        // is the path that rewinds.
        if (state.clip == nullptr || animator.model != state.boundModel || animator.clip != state.boundClip) {
            if (!impl.bind(entity, animator, state)) {
                continue;
            }
            if (!state.autoplayApplied) {
                state.autoplayApplied = true;
                state.playing = animator.playOnStart;
            }
        }
        if (!state.playing) {
            continue;
        }
        // While the ragdoll is active neither time nor the state machine advances and no transform
        // is written, so the clip later resumes where it stood.
        if (const auto* ragdoll = registry.tryGet<RagdollComponent>(entity); ragdoll != nullptr && ragdoll->active) {
            continue;
        }

        if (state.previousClip != nullptr) {
            state.fadeElapsed += dt;
            // The outgoing clip keeps running during the fade, at the component's present speed,
            // which after a state change is already the incoming state's speed.
            state.previousTime += dt * animator.speed;
            const float d = state.previousClip->duration;
            if (d > 0.0f) {
                // A looping outgoing clip wraps: with a duration of 2, time 2.5 becomes 0.5. Time
                // below zero is held at 0 in both cases.
                state.previousTime = state.previousLoop ? std::fmod(std::max(state.previousTime, 0.0f), d)
                                                        : std::clamp(state.previousTime, 0.0f, d);
            }
            if (state.fadeElapsed >= state.fadeDuration) {
                // The fade is over, but the channel mask stays merged until the next bind, so
                // nodes only the old clip moved keep being written from the current clip's pose.
                state.previousClip = nullptr;
            }
        }

        state.time += dt * animator.speed;
        const float d = state.clip->duration;
        if (d > 0.0f) {
            if (animator.loop) {
                state.time = std::fmod(state.time, d);
                // fmod keeps the sign of its first argument, so reverse playback needs this step:
                // with a duration of 2, a time of -0.5 becomes 1.5.
                if (state.time < 0.0f) {
                    state.time += d;
                }
            } else if (state.time >= d || state.time <= 0.0f) {
                // A clip that does not loop stops at either end, which covers negative speed too.
                // apply() still runs below, so the final pose is shown.
                state.time = std::clamp(state.time, 0.0f, d);
                state.playing = false;
            }
        }
        impl.apply(state);

        if (state.machine) {
            // The machine works with the played fraction of the clip, 0 to 1; a clip without
            // length counts as fully played.
            const float t = d > 0.0f ? state.time / d : 1.0f;
            if (const auto change = state.machine->update(t, !state.playing)) {
                impl.changes.push_back({entity, *change});
            }
        }
    }

    for (const Impl::QueuedChange& queued : impl.changes) {
        auto* animator = registry.tryGet<AnimatorComponent>(queued.entity);
        if (animator == nullptr) {
            continue;
        }
        const AnimatorStateMachine::State& target = *queued.change.state;
        // Speed has to be set before the clip starts, because start() reads its sign to choose the
        // end to begin from.
        animator->speed = target.speed;
        if (queued.change.duration > 0.0f) {
            crossfade(queued.entity, target.clip, queued.change.duration);
        } else {
            play(queued.entity, target.clip);
        }
        // Loop is set last: crossfade() reads the component's flag as that of the outgoing clip,
        // and setting it earlier would make that clip wrap or stop by the new state's rule.
        animator->loop = target.loop;
    }
}

// Shared by play() and crossfade(): binds, rewinds and poses the entity at once. An empty clip
// name keeps the component's current one. Returns false without an AnimatorComponent or when the
// bind fails.
bool AnimationSystem::start(Entity entity, std::string_view clip)
{
    Impl& impl = *impl_;
    Registry& registry = impl.scene.registry();
    auto* animator = registry.valid(entity) ? registry.tryGet<AnimatorComponent>(entity) : nullptr;
    if (animator == nullptr) {
        return false;
    }
    if (!clip.empty()) {
        animator->clip.assign(clip);
    }
    Impl::State& state = impl.states[entity];
    // Forgetting the bound name lets a named clip that failed earlier be tried again, instead of
    // being refused by the remembered failure in bind().
    state.boundClip.clear();
    if (!impl.bind(entity, *animator, state)) {
        return false;
    }
    state.playing = true;
    state.autoplayApplied = true;
    // Reverse playback starts at the end of the clip; starting at 0 would finish a clip that does
    // not loop on its first step.
    state.time = animator->speed < 0.0f ? state.clip->duration : 0.0f;
    impl.apply(state);
    return true;
}

// A hard cut. Any running fade is dropped before start(), so the outgoing clip neither enters the
// new channel mask nor blends into the first pose.
bool AnimationSystem::play(Entity entity, std::string_view clip)
{
    if (Impl::State* state = impl_->find(entity)) {
        state->previousClip = nullptr;
    }
    return start(entity, clip);
}

// Starts a clip while the one now playing fades out over the given time. Without a playing clip,
// or with a time of zero or less, it acts as a plain start.
bool AnimationSystem::crossfade(Entity entity, std::string_view clip, float seconds)
{
    Impl& impl = *impl_;
    const ImportedAnimation* outgoing = nullptr;
    float outgoingTime = 0.0f;
    // The outgoing clip and its time are copied first, since start() overwrites both.
    if (const Impl::State* state = impl.find(entity);
        seconds > 0.0f && state != nullptr && state->clip != nullptr && state->playing) {
        outgoing = state->clip;
        outgoingTime = state->time;
    }
    Registry& registry = impl.scene.registry();
    const auto* animator = registry.valid(entity) ? registry.tryGet<AnimatorComponent>(entity) : nullptr;
    const bool outgoingLoop = animator == nullptr || animator->loop;

    if (outgoing != nullptr) {
        // Has to be in place before start(), because bind() merges the outgoing clip's channels
        // into the mask when it sees previousClip.
        impl.states[entity].previousClip = outgoing;
    }
    if (!start(entity, clip)) {
        if (Impl::State* state = impl.find(entity); state != nullptr && outgoing != nullptr) {
            state->previousClip = nullptr;
        }
        return false;
    }
    Impl::State& state = *impl.find(entity);
    state.previousTime = outgoingTime;
    // Crossfading a clip into itself restarts it without a blend.
    state.previousClip = outgoing == state.clip ? nullptr : outgoing;
    state.previousLoop = outgoingLoop;
    state.fadeDuration = outgoing != nullptr ? seconds : 0.0f;
    state.fadeElapsed = 0.0f;
    // start() has already posed the entity with the old fade values, so the pose is written again.
    // With no time elapsed the weight is 0 and the first blended pose is entirely the outgoing
    // one.
    impl.apply(state);
    return true;
}

// Halts time but keeps clip and pose, so the entity stays as last posed.
void AnimationSystem::stop(Entity entity)
{
    if (Impl::State* state = impl_->find(entity)) {
        state->playing = false;
    }
}

bool AnimationSystem::isPlaying(Entity entity) const
{
    const Impl::State* state = impl_->find(entity);
    return state != nullptr && state->playing;
}

float AnimationSystem::time(Entity entity) const
{
    const Impl::State* state = impl_->find(entity);
    return state == nullptr ? 0.0f : state->time;
}

// Weight of the current clip, computed as in apply(); 1 means no fade is running or the entity is
// unknown.
float AnimationSystem::blendWeight(Entity entity) const
{
    const Impl::State* state = impl_->find(entity);
    if (state == nullptr || state->previousClip == nullptr || state->fadeDuration <= 0.0f) {
        return 1.0f;
    }
    return std::clamp(state->fadeElapsed / state->fadeDuration, 0.0f, 1.0f);
}

// The machine is loaded by update(), so this returns false until the entity has been through a
// step with a valid controller.
bool AnimationSystem::setParameter(Entity entity, int kind, std::string_view name, float value)
{
    Impl::State* state = impl_->find(entity);
    return state != nullptr && state->machine && state->machine->setParameter(name, kind, value);
}

std::string AnimationSystem::currentState(Entity entity) const
{
    const Impl::State* state = impl_->find(entity);
    return state == nullptr || !state->machine ? std::string() : state->machine->current()->name;
}

bool AnimationSystem::sceneHasAnimators(const Scene& scene)
{
    const auto* animators = scene.registry().storage<AnimatorComponent>();
    return animators != nullptr && animators->size() != 0;
}

} // namespace orvane
