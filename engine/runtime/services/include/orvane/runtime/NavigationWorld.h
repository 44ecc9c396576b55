#pragma once

// The navigation of one running scene: a navigation mesh built from the scene's
// terrains and static colliders, path and nearest-point queries on it, and a crowd
// that moves every entity with a NavAgentComponent towards the target game code gave
// it, avoiding the other agents. An agent with a character controller is steered
// through the physics world; any other agent's transform is written directly, in its
// parent's space.
//
// The mesh is built lazily (the first update that finds agents, or the first query)
// and once: a failed build is logged as a warning once and not retried until build()
// is called again. Scene edits after the build do not change the mesh. Build failures
// are error results; queries without a mesh give empty answers and moveTo false.
// Nothing throws. Not thread-safe: the simulation's thread uses it.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include <orvane/core/Error.h>
#include <orvane/runtime/Export.h>
#include <orvane/runtime/Fwd.h>
#include <orvane/scene/Entity.h>

namespace orvane {

class Scene;

struct NavMeshSettings {
    float cellSize = 0.2f;      // horizontal voxel size, metres
    float cellHeight = 0.1f;    // vertical voxel size, metres
    float agentRadius = 0.4f;   // distance the mesh keeps from walls and edges
    float agentHeight = 1.8f;   // clearance an agent needs
    float agentMaxClimb = 0.4f; // highest step an agent climbs
    float agentMaxSlope = 45.0f; // steepest walkable slope, degrees
};

class ORVANE_RUNTIME_API NavigationWorld {
public:
    // Grids with more cells than this are refused before anything is allocated.
    static constexpr std::size_t kMaxCells = 36'000'000;

    // The scene must outlive the world.
    explicit NavigationWorld(Scene& scene, NavMeshSettings settings = {});
    ~NavigationWorld();
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    // Terrain heightmaps are read relative to this folder.
    void setProjectRoot(std::filesystem::path root);

    // Builds the mesh now, replacing the previous one and its agents.
    Result<void> build();
    bool built() const;
    std::size_t polygonCount() const;

    // The corner points of a complete path; empty when there is none.
    std::vector<glm::vec3> findPath(const glm::vec3& from, const glm::vec3& to);
    // The nearest mesh point within 2 m horizontally and 4 m vertically.
    std::optional<glm::vec3> nearestPoint(const glm::vec3& point);

    // Sends the entity's agent to the target; false without a NavAgentComponent or
    // without a complete path from the entity's world position.
    bool moveTo(Entity entity, const glm::vec3& target);
    void stop(Entity entity);
    bool isMoving(Entity entity) const;

    // One fixed step, after world transforms are updated and before physics steps.
    // `physics` may be null.
    void update(float dt, PhysicsWorld* physics);
    // The agents whose transforms the last update wrote (not those steered through
    // the physics world), in the order written.
    const std::vector<Entity>& movedEntities() const;

    static bool sceneHasAgents(const Scene& scene);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace orvane
