// Slots that read and change entities: log, names, transforms, time, copies,
// removal, parameters and the mesh renderer's look.

#include <string>
#include <string_view>

#include <orvane/core/Log.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/RenderingComponents.h>

#include "api/CallbackSupport.h"
#include "api/Callbacks.h"
#include "api/ScriptParameters.h"

namespace orvane::script::callbacks {

namespace {

// Points into the component itself, so setTransform can write through the result and getTransform
// can read it. Null means either no transform or a which outside 0 to 2. Use the pointer at once:
// adding or removing components may move the storage.
glm::vec3* transformPart(Context& context, Entity entity, int which)
{
    auto* transform = context.scene->registry().tryGet<TransformComponent>(entity);
    if (transform == nullptr) {
        return nullptr;
    }
    switch (which) {
    case 0:
        return &transform->position;
    case 1:
        return &transform->rotation;
    case 2:
        return &transform->scale;
    default:
        return nullptr;
    }
}

// Calls f(entity) for every entity named `name`, in the order of the name storage's
// view, until f returns false.
template <typename F>
void eachNamed(Context& context, std::string_view name, F&& f)
{
    const auto names = context.scene->registry().view<const NameComponent>();
    for (const Entity entity : names) {
        // The name is compared first, so f runs for matches alone and its false result ends the
        // walk.
        if (names.get<NameComponent>(entity).name == name && !f(entity)) {
            return;
        }
    }
}

} // namespace

void log(void* user, int level, const char* text) noexcept
{
    if (contextOf(user) == nullptr) {
        return;
    }
    // Out-of-range levels are folded in rather than refused: -3 logs as Info, 1 as Warn and 7 as
    // Error.
    const LogLevel logLevel = level <= 0 ? LogLevel::Info : (level == 1 ? LogLevel::Warn : LogLevel::Error);
    // The text is passed as an argument, not as the format string, so braces in a script's message
    // are printed as they stand.
    guarded([&] { orvane::log::write(logLevel, "Script", "{}", textOr(text, "")); });
}

u64 find(void* user, const char* name) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || name == nullptr) {
        return kNoEntity;
    }
    u64 found = kNoEntity;
    // Returning false stops eachNamed at the first match. When several entities share the name,
    // the storage order decides which one is found, so scripts that need them all use findAll.
    eachNamed(*context, name, [&](Entity entity) {
        found = toScript(entity);
        return false;
    });
    return found;
}

const char* name(void* user, u64 e) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr) {
        return nullptr;
    }
    const Entity entity = entityOf(*context, e);
    if (isNull(entity)) {
        return nullptr;
    }
    // The text is kept in the context because the caller gets a bare pointer that must outlive
    // this call. The next call of name on the same context overwrites the buffer, so two results
    // cannot be held at once without copying the first.
    return guarded<const char*>(nullptr, [&] {
        context->nameBuffer = context->scene->nameOf(entity);
        return context->nameBuffer.c_str();
    });
}

int getTransform(void* user, u64 e, int which, float* out) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || out == nullptr) {
        return 0;
    }
    const glm::vec3* part = transformPart(*context, entityOf(*context, e), which);
    if (part == nullptr) {
        return 0;
    }
    out[0] = part->x;
    out[1] = part->y;
    out[2] = part->z;
    return 1;
}

// Writes the component directly and does not refresh world transforms, unlike clone and spawn,
// which do so before they return.
int setTransform(void* user, u64 e, int which, const float* in) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || in == nullptr) {
        return 0;
    }
    glm::vec3* part = transformPart(*context, entityOf(*context, e), which);
    if (part == nullptr) {
        return 0;
    }
    *part = vec3Of(in);
    return 1;
}

double time(void* user) noexcept
{
    const Context* context = contextOf(user);
    return context == nullptr ? 0.0 : context->time;
}

u64 clone(void* user, u64 e) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr) {
        return kNoEntity;
    }
    const Entity entity = entityOf(*context, e);
    if (isNull(entity)) {
        return kNoEntity;
    }
    return guarded(kNoEntity, [&] {
        const Entity copy = context->scene->duplicateEntity(entity);
        // The copy is new to the hierarchy, so its world transform is brought up to date before
        // the script receives the handle and can use it in the same step.
        context->scene->updateWorldTransforms();
        return toScript(copy);
    });
}

// Only queues the entity. It stays valid after the call, so a behaviour can destroy its own entity
// while it runs, and find or findAll still return it until the queue is worked off. A second call
// before then queues it again.
void destroy(void* user, u64 e) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr) {
        return;
    }
    const Entity entity = entityOf(*context, e);
    if (!isNull(entity)) {
        guarded([&] { context->pendingDestroy.push_back(entity); });
    }
}

// Returns the number of matches, not the number written. With five matches and a capacity of 3,
// three handles are stored and the result is 5, so a caller can ask with a null out first, size
// its array and call again.
int findAll(void* user, const char* name, u64* out, int capacity) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || name == nullptr) {
        return 0;
    }
    int count = 0;
    eachNamed(*context, name, [&](Entity entity) {
        if (out != nullptr && count < capacity) {
            out[count] = toScript(entity);
        }
        ++count;
        // Stops at the largest int, since one more increment would overflow the count.
        return count < INT_MAX;
    });
    return count;
}

// A missing context, key, script component or parameter all give the fallback, so a script cannot
// tell these cases apart by the result.
double parameter(void* user, u64 e, const char* key, double fallback) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || key == nullptr) {
        return fallback;
    }
    const auto* script = context->scene->registry().tryGet<ScriptComponent>(entityOf(*context, e));
    if (script == nullptr) {
        return fallback;
    }
    return scriptParameter(script->parameters, key).value_or(fallback);
}

int setMaterial(void* user, u64 e, const char* path) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || path == nullptr) {
        return 0;
    }
    auto* renderer = context->scene->registry().tryGet<MeshRendererComponent>(entityOf(*context, e));
    if (renderer == nullptr) {
        return 0;
    }
    const std::string_view material = path;
    return guarded(0, [&] {
        // An empty path is accepted and empties the renderer's material. Any other path must end
        // in exactly .omat, in lower case; a refused path leaves the old material in place.
        // Whether the file exists is not checked here.
        if (!material.empty() && !material.ends_with(".omat")) {
            orvane::log::warn("Script", "setMaterial: '{}' is not a .omat material", material);
            return 0;
        }
        renderer->material = material;
        return 1;
    });
}

// Reads three floats and replaces the base colour only; the renderer's material path stays as it
// was.
int setColor(void* user, u64 e, const float* rgb) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || rgb == nullptr) {
        return 0;
    }
    auto* renderer = context->scene->registry().tryGet<MeshRendererComponent>(entityOf(*context, e));
    if (renderer == nullptr) {
        return 0;
    }
    renderer->baseColor = vec3Of(rgb);
    return 1;
}

} // namespace orvane::script::callbacks
