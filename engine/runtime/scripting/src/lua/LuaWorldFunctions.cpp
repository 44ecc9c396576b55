// Engine functions over the world services: physics, characters, vehicles, ragdolls,
// audio, animation, particles, navigation and timelines.

#include <cstdint>

#include "lua/LuaEngineFunctions.h"

namespace orvane::lua_engine {

namespace {

// findPath answers with at most this many points.
constexpr int kLuaPathPoints = 256;
// animState's buffer: names up to 255 bytes.
constexpr int kLuaStateNameBuffer = 256;

// Slots 43 and 44 exist from version 4 on.
bool hasAnimatorSlots(const script::EngineApi& engine)
{
    return engine.version >= 4;
}

int luaGetVelocity(lua_State* state)
{
    float out[3] = {};
    if (api(state).getVelocity(user(state), entity(state, 1), out) == 0) {
        return 0;
    }
    return pushNumbers(state, out, 3);
}

int luaSetVelocity(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    float v[3];
    vector(state, 2, v);
    return pushBoolean(state, api(state).setVelocity(user(state), e, v));
}

int luaAddForce(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    float v[3];
    vector(state, 2, v);
    const int impulse = lua_toboolean(state, 5);
    return pushBoolean(state, api(state).addForce(user(state), e, v, impulse));
}

int luaRaycast(lua_State* state)
{
    float origin[3];
    float direction[3];
    vector(state, 1, origin);
    vector(state, 4, direction);
    const float maxDistance = number(state, 7, 100.0);
    script::RayHit hit;
    if (api(state).raycast(user(state), origin, direction, maxDistance, &hit) == 0) {
        lua_pushboolean(state, 0);
        return 1;
    }
    pushEntity(state, hit.entity);
    const float values[7] = {hit.point.x,  hit.point.y,  hit.point.z, hit.normal.x,
                             hit.normal.y, hit.normal.z, hit.distance};
    return 1 + pushNumbers(state, values, 7);
}

int luaCharacter(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    const int op = integer(state, 2);
    float v[3];
    optionalVector(state, 3, v, 0.0);
    return pushBoolean(state, api(state).character(user(state), e, op, v));
}

int luaVehicle(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    const float in[4] = {number(state, 2, 0.0), number(state, 3, 0.0), number(state, 4, 0.0), number(state, 5, 0.0)};
    return pushBoolean(state, api(state).vehicle(user(state), e, 0, in, nullptr));
}

int luaVehicleSpeed(lua_State* state)
{
    float speed = 0.0f;
    if (api(state).vehicle(user(state), entity(state, 1), 1, nullptr, &speed) == 0) {
        speed = 0.0f;
    }
    lua_pushnumber(state, speed);
    return 1;
}

int luaRagdoll(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    return pushBoolean(state, api(state).ragdoll(user(state), e, integer(state, 2)));
}

int luaSound(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    return pushBoolean(state, api(state).sound(user(state), e, integer(state, 2)));
}

int luaAnimation(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    const char* clip = luaL_optstring(state, 2, "");
    const int op = integer(state, 3);
    return pushBoolean(state, api(state).animation(user(state), e, clip, op));
}

int luaAnimationBlend(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    const char* clip = luaL_checkstring(state, 2);
    const float seconds = number(state, 3, 0.25);
    return pushBoolean(state, api(state).animationBlend(user(state), e, clip, seconds));
}

int luaAnimParam(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    const int kind = integer(state, 2);
    const char* name = luaL_checkstring(state, 3);
    const float value = number(state, 4);
    const script::EngineApi& engine = api(state);
    if (!hasAnimatorSlots(engine) || engine.animParam == nullptr) {
        lua_pushboolean(state, 0);
        return 1;
    }
    return pushBoolean(state, engine.animParam(user(state), e, kind, name, value));
}

int luaAnimState(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    const script::EngineApi& engine = api(state);
    if (!hasAnimatorSlots(engine) || engine.animState == nullptr) {
        return 0;
    }
    char name[kLuaStateNameBuffer] = {};
    const int length = engine.animState(user(state), e, name, kLuaStateNameBuffer);
    if (length < 0) {
        return 0;
    }
    lua_pushlstring(state, name,
                    static_cast<std::size_t>(length < kLuaStateNameBuffer ? length : kLuaStateNameBuffer - 1));
    return 1;
}

int luaParticles(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    const int op = integer(state, 2);
    const int count = integer(state, 3, 0);
    lua_pushinteger(state, api(state).particles(user(state), e, op, count));
    return 1;
}

int luaFindPath(lua_State* state)
{
    float from[3];
    float to[3];
    vector(state, 1, from);
    vector(state, 4, to);
    float points[kLuaPathPoints * 3];
    int count = api(state).navigation(user(state), script::kNoEntity, 0, from, to, points, kLuaPathPoints);
    count = count < 0 ? 0 : (count > kLuaPathPoints ? kLuaPathPoints : count);
    lua_createtable(state, count * 3, 0);
    for (int i = 0; i < count * 3; ++i) {
        lua_pushnumber(state, points[i]);
        lua_rawseti(state, -2, i + 1);
    }
    return 1;
}

int luaNavigation(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    const int op = integer(state, 2);
    float point[3];
    optionalVector(state, 3, point, 0.0);
    return pushBoolean(state, api(state).navigation(user(state), e, op, point, nullptr, nullptr, 0));
}

int luaTimeline(lua_State* state)
{
    const std::uint64_t e = entity(state, 1);
    const int op = integer(state, 2);
    const char* name = luaL_optstring(state, 3, "");
    float time = 0.0f;
    const int result = api(state).timeline(user(state), e, op, name, &time);
    lua_pushnumber(state, op == 3 ? time : static_cast<lua_Number>(result));
    return 1;
}

} // namespace

void addLuaWorldFunctions(lua_State* state)
{
    static constexpr luaL_Reg kFunctions[] = {
        {"getVelocity", luaGetVelocity},
        {"setVelocity", luaSetVelocity},
        {"addForce", luaAddForce},
        {"raycast", luaRaycast},
        {"character", luaCharacter},
        {"vehicle", luaVehicle},
        {"vehicleSpeed", luaVehicleSpeed},
        {"ragdoll", luaRagdoll},
        {"sound", luaSound},
        {"animation", luaAnimation},
        {"animationBlend", luaAnimationBlend},
        {"animParam", luaAnimParam},
        {"animState", luaAnimState},
        {"particles", luaParticles},
        {"findPath", luaFindPath},
        {"navigation", luaNavigation},
        {"timeline", luaTimeline},
        {nullptr, nullptr},
    };
    luaL_setfuncs(state, kFunctions, 0);
}

} // namespace orvane::lua_engine
