#pragma once

// What every engine callback shares: the context behind the user pointer, the check
// of entity arguments, the copy-out of texts and the guard that keeps exceptions
// (an allocation failing) from crossing into behaviour code.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <orvane/scene/Entity.h>
#include <orvane/scene/Scene.h>
#include <orvane/script/EngineApi.h>

#include "runner/ScriptContext.h"

namespace orvane::script {

using Context = ScriptRunner::Context;

inline Context* contextOf(void* user)
{
    return static_cast<Context*>(user);
}

// The live entity an argument names, or the null entity. Only values whose upper 32
// bits are zero are handles: narrowing first would let 0x1'0000'0005 act on entity 5.
inline Entity entityOf(const Context& context, std::uint64_t value)
{
    if (value > 0xFFFF'FFFFu) {
        return nullEntity;
    }
    const Entity entity{static_cast<std::uint32_t>(value)};
    return !isNull(entity) && context.scene->isValid(entity) ? entity : Entity(nullEntity);
}

inline std::uint64_t toScript(Entity entity)
{
    return isNull(entity) ? kNoEntity : std::uint64_t{toIntegral(entity)};
}

// Writes at most size - 1 bytes and a NUL when out is usable; returns the full length.
inline int copyOut(std::string_view text, char* out, int size)
{
    if (out != nullptr && size > 0) {
        const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(out, text.data(), count);
        out[count] = '\0';
    }
    return static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
}

inline std::string_view textOr(const char* text, std::string_view fallback)
{
    return text == nullptr ? fallback : std::string_view(text);
}

inline glm::vec3 vec3Of(const float* v)
{
    return {v[0], v[1], v[2]};
}

inline glm::vec4 vec4Of(const float* v)
{
    return {v[0], v[1], v[2], v[3]};
}

// Runs body and gives `failure` when it throws: callbacks report by their result only.
template <typename R, typename F>
R guarded(R failure, F&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

template <typename F>
void guarded(F&& body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

} // namespace orvane::script
