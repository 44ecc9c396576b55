#pragma once

// The terrain pass: one static triangle-mesh collider per terrain component, built in
// world space from the terrain's height grid at the sync point, and rebuilt whenever
// the grid, the entity's world matrix or the project folder changes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletDynamicsCommon.h>

#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/WorldComponents.h>

namespace orvane::physics {

class TerrainPass {
public:
    struct TerrainBody {
        std::uint64_t key = 0; // bodyKey the collider was built for
        std::vector<glm::vec3> positions; // world space; the mesh reads them in place
        std::vector<std::uint32_t> indices;
        std::unique_ptr<btTriangleIndexVertexArray> mesh;
        std::unique_ptr<btTriangleInfoMap> edges; // smooths contacts on inner edges
        std::unique_ptr<btBvhTriangleMeshShape> shape;
        std::unique_ptr<btRigidBody> body; // declared last: destroyed first
    };

    explicit TerrainPass(PhysicsWorld::Impl& core) : core_(core) {}

    void sync();
    void clear();
    std::size_t count() const { return terrains_.size(); }

private:
    void create(Entity entity, const TerrainComponent& terrain, std::uint64_t key);
    void remove(TerrainBody& record);
    static std::uint64_t bodyKey(const TerrainComponent& terrain, const glm::mat4& world,
                                 const std::filesystem::path& projectRoot);

    PhysicsWorld::Impl& core_;
    std::unordered_map<Entity, TerrainBody> terrains_;
    // Terrains whose collider could not be built, by the key that failed: not retried
    // (nor logged again) until the key changes.
    std::unordered_map<Entity, std::uint64_t> failedTerrains_;
};

} // namespace orvane::physics
