#include <orvane/script/LuaHost.h>

#include "lua/LuaHostImpl.h"

namespace orvane {

namespace {

struct LuaMethodCall {
    enum class Argument { None, Number, Entity };
    int ref;
    const char* method;
    Argument argument;
    double number;
    std::uint64_t entity;
};

// Body: instance:method(argument), when the instance has such a function.
int luaCallMethod(lua_State* state)
{
    const auto& call = *static_cast<const LuaMethodCall*>(lua_touserdata(state, 1));
    lua_rawgeti(state, LUA_REGISTRYINDEX, call.ref);
    if (lua_getfield(state, -1, call.method) != LUA_TFUNCTION) {
        return 0;
    }
    lua_insert(state, -2);
    switch (call.argument) {
    case LuaMethodCall::Argument::None:
        lua_call(state, 1, 0);
        return 0;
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
    return 0;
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

namespace {

bool callLuaMethod(LuaHost::Impl& host, std::string& error, const LuaMethodCall& call)
{
    return host.protectedRun(luaCallMethod, const_cast<LuaMethodCall*>(&call), error);
}

} // namespace

bool LuaInstance::start()
{
    return callLuaMethod(*host_->impl_, error_, {ref_, "start", LuaMethodCall::Argument::None, 0.0, 0});
}

bool LuaInstance::update(float dt)
{
    using Argument = LuaMethodCall::Argument;
    return callLuaMethod(*host_->impl_, error_, {ref_, "_tick", Argument::Number, dt, 0}) &&
           callLuaMethod(*host_->impl_, error_, {ref_, "update", Argument::Number, dt, 0});
}

bool LuaInstance::collision(std::uint64_t other)
{
    return callLuaMethod(*host_->impl_, error_, {ref_, "onCollision", LuaMethodCall::Argument::Entity, 0.0, other});
}

} // namespace orvane
