// Slots over the game services that act on one entity or on the world: sound and
// mixer buses, animation, particles, navigation and timelines.

#include <algorithm>
#include <string>
#include <vector>

#include <orvane/runtime/AnimationSystem.h>
#include <orvane/runtime/AudioWorld.h>
#include <orvane/runtime/NavigationWorld.h>
#include <orvane/runtime/TimelineSystem.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/ParticleSimulation.h>

#include "api/CallbackSupport.h"
#include "api/Callbacks.h"

namespace orvane::script::callbacks {

namespace {

// The service a call needs and the live entity it names, or null when either is missing.
template <typename Service>
Service* serviceFor(void* user, Service* Context::*member, u64 e, Entity& entity)
{
    // The member pointer lets one helper serve every service type in Context while the null checks
    // stay in one place.
    Context* context = contextOf(user);
    if (context == nullptr || context->*member == nullptr) {
        return nullptr;
    }
    // The entity is written before it is tested, so callers may use it only when the returned
    // service is not null.
    entity = entityOf(*context, e);
    return isNull(entity) ? nullptr : context->*member;
}

} // namespace

// Op 0 stops, 1 plays and any other value asks whether the entity is playing. A missing service or
// dead entity also gives 0, so the script cannot tell that apart from a plain "no".
int sound(void* user, u64 e, int op) noexcept
{
    Entity entity;
    AudioWorld* audio = serviceFor(user, &Context::audio, e, entity);
    if (audio == nullptr) {
        return 0;
    }
    // The slot is noexcept, so an exception leaving it would end the program; the service call
    // therefore runs inside guarded, with the slot's own failure value as its first argument.
    return guarded(0, [&] {
        switch (op) {
        case 0:
            return audio->stop(entity) ? 1 : 0;
        case 1:
            return audio->play(entity) ? 1 : 0;
        default:
            return audio->isPlaying(entity) ? 1 : 0;
        }
    });
}

// Buses are addressed by name and need no entity. Op 0 sets the volume, 1 reads it, 2 sets the
// mute (any non-zero value mutes) and every other op reads the mute.
float audioBus(void* user, const char* bus, int op, float value) noexcept
{
    const Context* context = contextOf(user);
    if (context == nullptr || context->audio == nullptr || bus == nullptr) {
        // Without audio or a bus name, a volume read answers 1 while the other ops answer 0.
        return op == 1 ? 1.0f : 0.0f;
    }
    AudioWorld& audio = *context->audio;
    switch (op) {
    case 0:
        // Reads the volume back after setting it, so the script gets what the bus now holds rather
        // than its own argument; a refused set gives 0.
        return audio.setBusVolume(bus, value) ? audio.busVolume(bus) : 0.0f;
    case 1:
        return audio.busVolume(bus);
    case 2:
        return audio.setBusMuted(bus, value != 0.0f) ? 1.0f : 0.0f;
    default:
        return audio.busMuted(bus) ? 1.0f : 0.0f;
    }
}

int animation(void* user, u64 e, const char* clip, int op) noexcept
{
    Entity entity;
    AnimationSystem* animation = serviceFor(user, &Context::animation, e, entity);
    if (animation == nullptr) {
        return 0;
    }
    return guarded(0, [&] {
        switch (op) {
        case 0:
            // Reports 1 for any live entity, whether or not something was playing.
            animation->stop(entity);
            return 1;
        case 1:
            // A null clip is accepted here and replaced through textOr, whereas animationBlend
            // refuses one.
            return animation->play(entity, textOr(clip, "")) ? 1 : 0;
        default:
            return animation->isPlaying(entity) ? 1 : 0;
        }
    });
}

int animationBlend(void* user, u64 e, const char* clip, float seconds) noexcept
{
    Entity entity;
    AnimationSystem* animation = serviceFor(user, &Context::animation, e, entity);
    if (animation == nullptr || clip == nullptr) {
        return 0;
    }
    return guarded(0, [&] { return animation->crossfade(entity, clip, seconds) ? 1 : 0; });
}

int animParam(void* user, u64 e, int kind, const char* name, float value) noexcept
{
    Entity entity;
    AnimationSystem* animation = serviceFor(user, &Context::animation, e, entity);
    if (animation == nullptr || name == nullptr) {
        return 0;
    }
    return guarded(0, [&] { return animation->setParameter(entity, kind, name, value) ? 1 : 0; });
}

// Failure is -1 here, not 0 as in the neighbouring slots: no animation service, a dead entity and
// an empty state name all end that way. Otherwise the result is whatever copyOut reports.
int animState(void* user, u64 e, char* out, int size) noexcept
{
    Entity entity;
    AnimationSystem* animation = serviceFor(user, &Context::animation, e, entity);
    if (animation == nullptr) {
        return -1;
    }
    return guarded(-1, [&] {
        const std::string state = animation->currentState(entity);
        return state.empty() ? -1 : copyOut(state, out, size);
    });
}

int particles(void* user, u64 e, int op, int count) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr) {
        return 0;
    }
    const Entity entity = entityOf(*context, e);
    // The component lookup doubles as the entity check: without an emitter no op does anything,
    // not even the count.
    auto* emitter = context->scene->registry().tryGet<ParticleEmitterComponent>(entity);
    if (emitter == nullptr) {
        return 0;
    }
    switch (op) {
    case 0:
    case 1:
        // Ops 0 and 1 share this line: 0 stores false, 1 stores true.
        emitter->playing = op == 1;
        return 1;
    case 2:
        return guarded(0, [&] {
            requestParticles(*context->scene, entity, count);
            return 1;
        });
    default: {
        const auto* state = context->scene->registry().tryGet<ParticleStateComponent>(entity);
        // An emitter without a state component counts as zero particles. The size is capped at
        // INT_MAX before the cast, which could otherwise yield a negative count.
        return state == nullptr ? 0 : static_cast<int>(std::min<std::size_t>(state->particles.size(), INT_MAX));
    }
    }
}

// Op 0 finds a path between two points, 1 sends an entity towards a, 2 stops it and the rest ask
// whether it moves. Points are passed as three consecutive floats.
int navigation(void* user, u64 e, int op, const float* a, const float* b, float* out, int capacity) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || context->navigation == nullptr) {
        return 0;
    }
    NavigationWorld& navigation = *context->navigation;
    // A path query concerns the world, not an entity, so it is answered before e is looked at.
    if (op == 0) {
        if (a == nullptr || b == nullptr) {
            return 0;
        }
        return guarded(0, [&] {
            const std::vector<glm::vec3> path = navigation.findPath(vec3Of(a), vec3Of(b));
            // Capacity counts points, so out needs room for three floats per point. A path of 5
            // points with capacity 3 writes 9 floats and returns 3; a negative capacity counts as
            // 0.
            const std::size_t count = std::min(path.size(), static_cast<std::size_t>(std::max(capacity, 0)));
            // With a null out nothing is written, yet the capped count is still returned.
            for (std::size_t point = 0; out != nullptr && point < count; ++point) {
                out[point * 3 + 0] = path[point].x;
                out[point * 3 + 1] = path[point].y;
                out[point * 3 + 2] = path[point].z;
            }
            return static_cast<int>(count);
        });
    }
    const Entity entity = entityOf(*context, e);
    if (isNull(entity)) {
        return 0;
    }
    return guarded(0, [&] {
        switch (op) {
        case 1:
            return a != nullptr && navigation.moveTo(entity, vec3Of(a)) ? 1 : 0;
        case 2:
            navigation.stop(entity);
            return 1;
        default:
            return navigation.isMoving(entity) ? 1 : 0;
        }
    });
}

int timeline(void* user, u64 e, int op, const char* name, float* timeOut) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || context->timelines == nullptr) {
        return 0;
    }
    TimelineSystem& timelines = *context->timelines;
    // Events are asked for by name alone, so this op ignores e and must come before the entity
    // check.
    if (op == 4) {
        return name != nullptr && guarded(false, [&] { return timelines.eventFired(name); }) ? 1 : 0;
    }
    const Entity entity = entityOf(*context, e);
    if (isNull(entity)) {
        return 0;
    }
    return guarded(0, [&] {
        switch (op) {
        case 0:
            return timelines.play(entity) ? 1 : 0;
        case 1:
            timelines.stop(entity);
            return 1;
        case 2:
            return timelines.isPlaying(entity) ? 1 : 0;
        case 3:
            // The time leaves through the pointer because the return value only says that the
            // entity was valid; a null pointer still returns 1.
            if (timeOut != nullptr) {
                *timeOut = timelines.time(entity);
            }
            return 1;
        default:
            // Unknown ops do nothing here, while in the other slots they fall through to a query.
            return 0;
        }
    });
}

} // namespace orvane::script::callbacks
