/*
 * Gives each terrain component a static triangle mesh body and rebuilds it when its key changes.
 * The key combines the terrain's own key with its world matrix, so a moved terrain is rebuilt
 * rather than shifted, because its vertices are baked in world space. Terrains that cannot be
 * built are remembered by key in a second map, so the same failure is neither retried nor logged
 * again until something changes.
 */
#include "physics/terrain/TerrainPass.h"

#include <bit>
#include <cstdint>
#include <memory>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <orvane/core/Log.h>
#include <orvane/core/MathUtils.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneMirror.h>
#include <orvane/scene/TerrainData.h>
#include <orvane/scene/TerrainGeometry.h>

#include "physics/BodyDefaults.h"
#include "physics/ObjectTags.h"
#include "physics/PhysicsWorldImpl.h"

namespace orvane {
namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
// Bullet's quantized tree keeps a triangle's index in 21 bits.
constexpr std::size_t kMaxMeshTriangles = std::size_t{1} << 21;

// FNV-1a of the float's four bytes, lowest first; -0 hashes as +0.
std::uint64_t hashFloat(float value)
{
    // Without this, a matrix element that flips between 0 and -0 would change the key and force a
    // needless rebuild.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value == 0.0f ? 0.0f : value);
    std::uint64_t hash = kFnvOffset;
    for (int byte = 0; byte < 4; ++byte) {
        hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * kFnvPrime;
    }
    return hash;
}

} // namespace

std::uint64_t physics::TerrainPass::bodyKey(const TerrainComponent& terrain, const glm::mat4& world,
                                            const std::filesystem::path& projectRoot)
{
    std::uint64_t hash = terrainKey(terrain, projectRoot);
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            // Multiplying before each fold makes the position count, so the same values in other
            // cells give another key.
            hash = (hash * kFnvPrime) ^ hashFloat(world[column][row]);
        }
    }
    return hash;
}

void physics::TerrainPass::sync()
{
    const SceneMirror<TerrainComponent> mirror(core_.scene.registry());
    mirror.dropStale(
        terrains_,
        [this](Entity entity, const TerrainComponent& terrain, const TerrainBody& record) {
            return bodyKey(terrain, core_.scene.worldMatrix(entity), core_.projectRoot) != record.key;
        },
        [this](Entity entity, TerrainBody& record) {
            // Constraints attached to the terrain's body must go before the body does. A changed
            // terrain loses its record here and is built anew by addMissing below.
            core_.releaseConstraintsOf(entity);
            remove(record);
        });
    // Forgets failures whose component is gone.
    mirror.dropStale(failedTerrains_);
    mirror.addMissing(terrains_, [this](Entity entity, const TerrainComponent& terrain) {
        const std::uint64_t key = bodyKey(terrain, core_.scene.worldMatrix(entity), core_.projectRoot);
        // A failed terrain is tried again only under a different key.
        const auto failed = failedTerrains_.find(entity);
        if (failed == failedTerrains_.end() || failed->second != key) {
            create(entity, terrain, key);
        }
    });
}

void physics::TerrainPass::create(Entity entity, const TerrainComponent& terrain, std::uint64_t key)
{
    if (core_.totalBodyCount() >= PhysicsWorld::kMaxBodies) {
        return; // tried again next pass
    }
    const auto fail = [&](std::string_view reason) {
        log::error("Physics", "terrain '{}': {}", core_.scene.nameOf(entity), reason);
        failedTerrains_[entity] = key;
    };
    const glm::mat4 pose = core_.scene.worldMatrix(entity);
    if (!isFinite(pose)) {
        fail("its world transform is not finite");
        return;
    }
    const std::shared_ptr<const TerrainData> grid = terrainData(terrain, core_.projectRoot);
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
    terrainTriangles(*grid, pose, positions, indices);
    // A finite matrix can still overflow when it is applied to the grid, so the results are
    // checked as well.
    for (const glm::vec3& position : positions) {
        if (!isFinite(position)) {
            fail("a vertex lies out of range (its position is not finite)");
            return;
        }
    }
    const std::size_t triangles = indices.size() / 3;
    // Exactly 2^21 = 2097152 triangles still fit, as their indices run from 0 to 2097151; 1024 by
    // 1024 cells of two triangles reach that number.
    if (triangles > kMaxMeshTriangles) {
        fail("too many triangles for a mesh collider");
        return;
    }

    // The record is made only after every check has passed, so a map entry always gets a body. The
    // lists move in before the mesh is built because the mesh keeps pointers into them; they must
    // not be resized afterwards.
    TerrainBody& record = terrains_[entity];
    record.key = key;
    record.positions = std::move(positions);
    record.indices = std::move(indices);
    // Indices below 2^31 read the same as int; the mesh reads both lists in place.
    record.mesh = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(triangles), reinterpret_cast<int*>(record.indices.data()), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(record.positions.size()), reinterpret_cast<btScalar*>(record.positions.data()),
        static_cast<int>(sizeof(glm::vec3)));
    record.shape = std::make_unique<btBvhTriangleMeshShape>(record.mesh.get(), true);
    record.edges = std::make_unique<btTriangleInfoMap>();
    // Stores edge data that lets contacts on edges shared by two triangles be corrected. The shape
    // keeps a pointer to the map, so the record owns both.
    btGenerateInternalEdgeInfo(record.shape.get(), record.edges.get());

    // Mass 0 makes the body static.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, record.shape.get());
    info.m_friction = physics::kDefaultFriction;
    info.m_restitution = physics::kDefaultRestitution;
    record.body = std::make_unique<btRigidBody>(info);
    // The vertices are in world space already, so the body stays at the origin.
    record.body->setCollisionFlags(record.body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    physics::tagObject(*record.body, entity, physics::kClassStatic, &core_.contacts);
    core_.world.addRigidBody(record.body.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
    failedTerrains_.erase(entity);
}

void physics::TerrainPass::clear()
{
    for (auto& [entity, record] : terrains_) {
        remove(record);
    }
    terrains_.clear();
}

// The body leaves the contact records and the world while it still exists, and is destroyed ahead
// of the shape and mesh it uses. Its pointer is null afterwards, so a record must not be passed
// here twice; callers drop it next.
void physics::TerrainPass::remove(TerrainBody& record)
{
    core_.forgetObject(*record.body);
    core_.world.removeRigidBody(record.body.get());
    record.body.reset();
}

} // namespace orvane
