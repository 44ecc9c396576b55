#include <orvane/script/LuaHost.h>

#include "lua/LuaHostImpl.h"

namespace orvane {

namespace {

struct LuaMethodCall {
    enum class Argument { None, Number, Entity };
    int ref;
    // One method, or two called one after the other (the second only when the first
    // succeeded), each with its own deadline.
    const char* methods[2];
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

// Body: the call's methods in order. Both in one protected entry, since an update
// is two calls ("_tick", then "update") every step for every instance.
int luaCallMethods(lua_State* state)
{
    const auto& call = *static_cast<const LuaMethodCall*>(lua_touserdata(state, 1));
    callLuaMethod(state, call, call.methods[0]);
    if (call.methods[1] != nullptr) {
        hostOf(state).armDeadline();
        callLuaMethod(state, call, call.methods[1]);
    }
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
    return runLuaMethods(*host_->impl_, error_, {ref_, {"start", nullptr}, LuaMethodCall::Argument::None, 0.0, 0});
}

bool LuaInstance::update(float dt)
{
    return runLuaMethods(*host_->impl_, error_, {ref_, {"_tick", "update"}, LuaMethodCall::Argument::Number, dt, 0});
}

bool LuaInstance::collision(std::uint64_t other)
{
    return runLuaMethods(*host_->impl_, error_,
                         {ref_, {"onCollision", nullptr}, LuaMethodCall::Argument::Entity, 0.0, other});
}

} // namespace orvane
