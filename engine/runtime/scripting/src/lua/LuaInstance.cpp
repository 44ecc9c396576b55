#include <orvane/script/LuaHost.h>

#include "lua/LuaHostImpl.h"

namespace orvane {

namespace {

struct LuaMethodCall {
    enum class Argument { None, Number, Entity };
    int ref;
    const char* method;
    // Whether "_tick" (the timers) runs first, with its own deadline.
    bool tickFirst;
    Argument argument;
    double number;
    std::uint64_t entity;
};

// instance:method(argument), when the instance has such a function.
void callLuaMethod(lua_State* state, const LuaMethodCall& call, const char* method)
{
    lua_rawgeti(state, LUA_REGISTRYINDEX, call.ref);
    if (lua_getfield(state, -1, method) != LUA_TFUNCTION) {
        lua_pop(state, 2);
        return;
    }
    lua_insert(state, -2);
    switch (call.argument) {
    case LuaMethodCall::Argument::None:
        lua_call(state, 1, 0);
        return;
    case LuaMethodCall::Argument::Number:
        lua_pushnumber(state, call.number);
        break;
    case LuaMethodCall::Argument::Entity:
        if (call.entity == script::kNoEntity) {
            lua_pushnil(state);
        } else {
            lua_pushinteger(state, static_cast<lua_Integer>(call.entity));
        }
        break;
    }
    lua_call(state, 2, 0);
}

// Whether "_tick" has anything to do: it is the prelude's, which returns at once for an
// instance without timers, or a script's own.
bool luaTickDue(lua_State* state, int ref)
{
    lua_rawgeti(state, LUA_REGISTRYINDEX, ref);
    lua_getfield(state, -1, "_tick");
    lua_rawgeti(state, LUA_REGISTRYINDEX, hostOf(state).tickRef);
    bool due = lua_rawequal(state, -1, -2) == 0;
    if (!due) {
        lua_pushliteral(state, "_timers");
        due = lua_rawget(state, -4) != LUA_TNIL;
        lua_pop(state, 1);
    }
    lua_pop(state, 3);
    return due;
}

// Body: "_tick" when due, then the method. Both in one protected entry, since an
// update is two calls every step for every instance.
int luaCallMethods(lua_State* state)
{
    const auto& call = *static_cast<const LuaMethodCall*>(lua_touserdata(state, 1));
    if (call.tickFirst && luaTickDue(state, call.ref)) {
        callLuaMethod(state, call, "_tick");
        hostOf(state).armDeadline();
    }
    callLuaMethod(state, call, call.method);
    return 0;
}

bool runLuaMethods(LuaHost::Impl& host, std::string& error, const LuaMethodCall& call)
{
    return host.protectedRun(luaCallMethods, const_cast<LuaMethodCall*>(&call), error);
}

} // namespace

LuaInstance::LuaInstance(LuaHost& host, int ref, std::string className)
    : host_(&host), ref_(ref), className_(std::move(className))
{
}

LuaInstance::~LuaInstance()
{
    // Releasing a reference allocates nothing, so it needs no protection.
    if (lua_State* state = host_->impl_->state) {
        luaL_unref(state, LUA_REGISTRYINDEX, ref_);
    }
}

bool LuaInstance::start()
{
    return runLuaMethods(*host_->impl_, error_, {ref_, "start", false, LuaMethodCall::Argument::None, 0.0, 0});
}

bool LuaInstance::update(float dt)
{
    return runLuaMethods(*host_->impl_, error_, {ref_, "update", true, LuaMethodCall::Argument::Number, dt, 0});
}

bool LuaInstance::collision(std::uint64_t other)
{
    return runLuaMethods(*host_->impl_, error_,
                         {ref_, "onCollision", false, LuaMethodCall::Argument::Entity, 0.0, other});
}

} // namespace orvane
