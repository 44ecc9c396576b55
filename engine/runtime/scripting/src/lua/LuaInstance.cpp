#include <orvane/script/LuaHost.h>

#include "lua/LuaHostImpl.h"

namespace orvane {

namespace {

// Begins a call of the prelude's entry `entryRef` with the instance.
void pushEntry(LuaHost::Impl& host, int entryRef, int instanceRef)
{
    lua_State* state = host.state;
    host.beginCall();
    lua_rawgeti(state, LUA_REGISTRYINDEX, entryRef);
    lua_rawgeti(state, LUA_REGISTRYINDEX, instanceRef);
}

} // namespace

LuaInstance::LuaInstance(LuaHost& host, int ref, std::string className)
    : host_(&host),
      ref_(ref),
      className_(std::move(className))
{
}

LuaInstance::~LuaInstance()
{
    // Releasing a reference allocates nothing, so it needs no protection.
    if (lua_State* state = host_->impl_->state) {
        luaL_unref(state, LUA_REGISTRYINDEX, ref_);
    }
}

// Each call is one protected call of the prelude's entry (host.start, host.update,
// host.collision), which calls the instance's method when it has one. Pushing
// values allocates nothing, so it needs no protection.

bool LuaInstance::start()
{
    LuaHost::Impl& host = *host_->impl_;
    pushEntry(host, host.startRef, ref_);
    return host.protectedCall(1, error_);
}

bool LuaInstance::update(float dt)
{
    LuaHost::Impl& host = *host_->impl_;
    lua_State* state = host.state;
    pushEntry(host, host.updateRef, ref_);
    lua_pushnumber(state, dt);
    // The instance's own "_timers", read here: a raw read is cheaper from C than from Lua.
    lua_rawgeti(state, LUA_REGISTRYINDEX, host.timersKeyRef);
    lua_rawget(state, -3);
    return host.protectedCall(3, error_);
}

bool LuaInstance::collision(std::uint64_t other)
{
    LuaHost::Impl& host = *host_->impl_;
    lua_State* state = host.state;
    pushEntry(host, host.collisionRef, ref_);
    if (other == script::kNoEntity) {
        lua_pushnil(state);
    } else {
        lua_pushinteger(state, static_cast<lua_Integer>(other));
    }
    return host.protectedCall(2, error_);
}

} // namespace orvane
