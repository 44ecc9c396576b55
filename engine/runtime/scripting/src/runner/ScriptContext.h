#pragma once

// The runner's context: what every engine callback reaches through the table's user
// pointer. The runner owns it; the callbacks read and change the scene and the
// services through it. Pointers to services may be null (the service is missing).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/runtime/GameUi.h>
#include <orvane/runtime/InputActions.h>
#include <orvane/scene/Entity.h>
#include <orvane/script/ScriptRunner.h>

namespace orvane {

struct ScriptRunner::Context {
    Scene* scene = nullptr;
    const InputState* input = nullptr;
    PhysicsWorld* physics = nullptr;
    AudioWorld* audio = nullptr;
    AnimationSystem* animation = nullptr;
    HudCanvas* hud = nullptr;
    DebugDraw* debugDraw = nullptr;
    std::filesystem::path projectRoot;
    // Prefab documents by the path text given to spawn, read once per runner.
    std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> prefabs;
    std::vector<Entity> pendingDestroy;
    std::string sceneRequest;
    GameUi ui;
    InputActions actions = InputActions::defaults();
    SaveData* saveData = nullptr;
    NavigationWorld* navigation = nullptr;
    Localization* localization = nullptr;
    TimelineSystem* timelines = nullptr;
    std::int32_t menuRequest = 0; // 1 the game menu, 2 its settings page
    bool menuOpen = false;
    double time = 0.0;
    std::string nameBuffer; // the text the last name callback returned
};

} // namespace orvane
