#include <iterator>

#include "lua/LuaEngineFunctions.h"

namespace orvane {

namespace {

// In the order the prelude's API lists them.
constexpr luaL_Reg kLuaEngineFunctions[] = {
    {"log", lua_engine::luaLog},
    {"find", lua_engine::luaFind},
    {"findAll", lua_engine::luaFindAll},
    {"name", lua_engine::luaName},
    {"getTransform", lua_engine::luaGetTransform},
    {"setTransform", lua_engine::luaSetTransform},
    {"keyDown", lua_engine::luaKeyDown},
    {"time", lua_engine::luaTime},
    {"getVelocity", lua_engine::luaGetVelocity},
    {"setVelocity", lua_engine::luaSetVelocity},
    {"addForce", lua_engine::luaAddForce},
    {"raycast", lua_engine::luaRaycast},
    {"clone", lua_engine::luaClone},
    {"destroy", lua_engine::luaDestroy},
    {"mouseDown", lua_engine::luaMouseDown},
    {"mouseDelta", lua_engine::luaMouseDelta},
    {"mousePosition", lua_engine::luaMousePosition},
    {"parameter", lua_engine::luaParameter},
    {"sound", lua_engine::luaSound},
    {"spawn", lua_engine::luaSpawn},
    {"animation", lua_engine::luaAnimation},
    {"animationBlend", lua_engine::luaAnimationBlend},
    {"animParam", lua_engine::luaAnimParam},
    {"animState", lua_engine::luaAnimState},
    {"character", lua_engine::luaCharacter},
    {"drawRect", lua_engine::luaDrawRect},
    {"drawText", lua_engine::luaDrawText},
    {"drawTextAligned", lua_engine::luaDrawTextAligned},
    {"screenSize", lua_engine::luaScreenSize},
    {"loadScene", lua_engine::luaLoadScene},
    {"setMaterial", lua_engine::luaSetMaterial},
    {"setColor", lua_engine::luaSetColor},
    {"inputEdge", lua_engine::luaInputEdge},
    {"ui", lua_engine::luaUi},
    {"uiStyle", lua_engine::luaUiStyle},
    {"particles", lua_engine::luaParticles},
    {"debugDraw", lua_engine::luaDebugDraw},
    {"findPath", lua_engine::luaFindPath},
    {"navigation", lua_engine::luaNavigation},
    {"input", lua_engine::luaInput},
    {"saveNumber", lua_engine::luaSaveNumber},
    {"loadNumber", lua_engine::luaLoadNumber},
    {"saveText", lua_engine::luaSaveText},
    {"loadText", lua_engine::luaLoadText},
    {"save", lua_engine::luaSave},
    {"vehicle", lua_engine::luaVehicle},
    {"vehicleSpeed", lua_engine::luaVehicleSpeed},
    {"ragdoll", lua_engine::luaRagdoll},
    {"localize", lua_engine::luaLocalize},
    {"gameMenu", lua_engine::luaGameMenu},
    {"timeline", lua_engine::luaTimeline},
    {"names", lua_engine::luaNames},
    {nullptr, nullptr},
};
constexpr int kLuaEngineFunctionCount = static_cast<int>(std::size(kLuaEngineFunctions)) - 1;
static_assert(kLuaEngineFunctionCount == 52);

} // namespace

void pushLuaEngineFunctions(lua_State* state)
{
    lua_createtable(state, 0, kLuaEngineFunctionCount);
    luaL_setfuncs(state, kLuaEngineFunctions, 0);
}

} // namespace orvane
