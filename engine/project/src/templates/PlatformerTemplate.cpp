// "Platformer": platforms, a bridge and a tower to climb, eight spinning coins, a
// scripted player and a camera that follows it. The behaviours are in
// files/Game.cpp, which the build embeds.

#include <array>

#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "templates/BuildingBlocks.h"
#include "templates/PlatformerFiles.h"
#include "templates/TemplateRecipes.h"

namespace orvane::templates {
namespace {

// A top face is position.y plus half of scale.y, as in 1.2 + 0.5 = 1.7 for Platform 2. The route
// climbs over 1.0, 1.7 and 2.5, dips to 2.2 on the bridge and ends at 3.0 on the tower.
void addCourse(Scene& scene)
{
    constexpr glm::vec3 kStone{0.55f, 0.52f, 0.48f};
    constexpr glm::vec3 kWood{0.45f, 0.3f, 0.18f};
    addStaticBox(scene, "Platform 1", {3.0f, 0.5f, -3.0f}, {3.0f, 1.0f, 3.0f}, kStone);
    addStaticBox(scene, "Platform 2", {6.5f, 1.2f, -6.0f}, {3.0f, 1.0f, 3.0f}, kStone);
    addStaticBox(scene, "Platform 3", {3.0f, 2.0f, -9.5f}, {3.0f, 1.0f, 3.0f}, kStone);
    // Spans x -7.5 to 1.5 and so meets the edges of the tower and Platform 3 exactly; moving or
    // resizing one of the three opens a gap or an overlap.
    addStaticBox(scene, "Bridge", {-3.0f, 2.0f, -9.5f}, {9.0f, 0.4f, 1.6f}, kWood);
    addStaticBox(scene, "Tower", {-9.0f, 1.5f, -9.5f}, {3.0f, 3.0f, 3.0f}, kStone);
}

// The player's behaviour finds the coins by their shared name "Coin".
void addCoins(Scene& scene)
{
    // Coins over a platform, the bridge or the tower float 0.8 above its top, close to the
    // player's chest at 0.9, from which Game.cpp measures its pickup distance of 1.1. That
    // distance test does the collecting, so coins get no collider.
    constexpr std::array<glm::vec3, 8> kPositions{{
        {0.0f, 1.0f, -4.0f},
        {3.0f, 1.8f, -3.0f},
        {6.5f, 2.5f, -6.0f},
        {3.0f, 3.3f, -9.5f},
        {-1.0f, 3.0f, -9.5f},
        {-5.0f, 3.0f, -9.5f},
        {-9.0f, 3.8f, -9.5f},
        {-4.0f, 1.0f, 2.0f},
    }};
    const Entity coins = addEntity(scene, "Coins");
    for (const glm::vec3& position : kPositions) {
        const Entity coin = addMeshEntity(
            scene, "Coin",
            {.mesh = MeshPrimitive::Cylinder, .color = {1.0f, 0.78f, 0.25f}, .metallic = 1.0f, .roughness = 0.25f},
            {.position = position, .rotation = {90.0f, 0.0f, 0.0f}, .scale = {0.6f, 0.12f, 0.6f}}, coins);
        // addMeshEntity has already added the renderer, and Surface has no emissive fields, so the
        // glow is set on the existing component.
        MeshRendererComponent& mesh = scene.registry().get<MeshRendererComponent>(coin);
        mesh.emissive = {1.0f, 0.7f, 0.2f};
        mesh.emissiveStrength = 0.8f;
        RotatorComponent& rotator = scene.registry().emplace<RotatorComponent>(coin);
        rotator.axis = {0.0f, 1.0f, 0.0f};
        rotator.speed = 120.0f;
    }
}

// The entity's origin is at the feet: the Body child is 1.8 high and centred at 0.9, so it spans 0
// to 1.8 above it. With the mesh on a child, the player's own scale stays 1.
void addPlayer(Scene& scene)
{
    const Entity player = addEntity(scene, "Player", {.position = {0.0f, 0.1f, 3.0f}});
    scene.registry().emplace<CharacterControllerComponent>(player);
    ScriptComponent& script = scene.registry().emplace<ScriptComponent>(player);
    // Must match the class name registered in Game.cpp.
    script.behaviour = "Player";
    script.parameters = "speed=5, jump=6.5";
    addMeshEntity(scene, "Body",
                  {.mesh = MeshPrimitive::Cylinder, .color = {0.2f, 0.45f, 0.95f}, .metallic = 0.0f, .roughness = 0.5f},
                  {.position = {0.0f, 0.9f, 0.0f}, .scale = {0.6f, 1.8f, 0.6f}}, player);
}

} // namespace

void buildPlatformerScene(Scene& scene)
{
    addSun(scene);
    scene.environment().fogDensity = 0.004f;
    addGround(scene, 60.0f);
    addCourse(scene);
    addCoins(scene);
    addPlayer(scene);
    const Entity camera = addCamera(scene, {0.0f, 4.5f, 10.0f}, {-22.0f, 0.0f, 0.0f});
    // The script moves the camera but leaves its rotation alone, so the pitch of -22 degrees set
    // above stays during play.
    scene.registry().emplace<ScriptComponent>(camera).behaviour = "FollowCamera";
}

ScriptFiles platformerScripts()
{
    return {{"Game.cpp", std::string(kPlatformerGameCpp)}};
}

} // namespace orvane::templates
