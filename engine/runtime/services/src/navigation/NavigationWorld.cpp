/*
 * Answers path queries on a scene's navigation mesh and steers its agents over it with a Detour
 * crowd. The mesh is built on first need or by build(), and a failed automatic build is not
 * repeated. moveTo records a target; each update then matches the crowd's agents to the scene's
 * components, steps the crowd and writes the results back to transforms or to the physics
 * character. Mesh, query and crowd are created and released together, so one being set stands for
 * all three.
 */
#include <orvane/runtime/NavigationWorld.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include <glm/mat4x4.hpp>

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <orvane/core/Log.h>
#include <orvane/core/MathUtils.h>
#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/scene/SceneMirror.h>
#include <orvane/scene/WorldPose.h>

#include "navigation/NavGeometry.h"
#include "navigation/NavMeshBuild.h"

namespace orvane {

// Deleters of fields of NavigationWorld::Impl, which has linkage: outside the
// anonymous namespace.
struct NavQueryDeleter {
    void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};
struct NavCrowdDeleter {
    void operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }
};

namespace {

constexpr std::string_view kNavigationCategory = "Navigation";
// Half-sizes of the box nearest() searches around a point: 2 units to each side, 4 up and down. A
// point 5 units above flat ground therefore counts as off the mesh.
constexpr float kSearchExtents[3] = {2.0f, 4.0f, 2.0f};
// Caps both the polygons and the corners of one path; findPath reports a route cut short by the
// polygon cap as no path.
constexpr int kMaxPathPolygons = 512;
constexpr int kMaxSearchNodes = 4096;
constexpr int kMaxAgents = 256;

glm::vec3 worldPosition(const Scene& scene, Entity entity)
{
    return glm::vec3(scene.worldMatrix(entity)[3]);
}

// The ranges grow with the agent: a radius of 0.5 looks 6 units around for neighbours and 15 along
// its path for shortcuts. The two type fields are indices into the crowd's own tables, so agents
// steer by the crowd's filter 0 and not by Impl's filter.
dtCrowdAgentParams agentParams(const NavAgentComponent& agent)
{
    dtCrowdAgentParams params{};
    params.radius = agent.radius;
    params.height = agent.height;
    params.maxAcceleration = agent.acceleration;
    params.maxSpeed = agent.speed;
    params.collisionQueryRange = agent.radius * 12.0f;
    params.pathOptimizationRange = agent.radius * 30.0f;
    params.separationWeight = 2.0f;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                         DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    params.obstacleAvoidanceType = 0;
    params.queryFilterType = 0;
    return params;
}

} // namespace

struct NavigationWorld::Impl {
    Scene& scene;
    std::filesystem::path projectRoot;
    NavMeshSettings settings;
    // Query and crowd hold pointers into the mesh, so it is declared before them and destroyed
    // after them.
    NavMeshPtr mesh;
    std::unique_ptr<dtNavMeshQuery, NavQueryDeleter> query;
    std::unique_ptr<dtCrowd, NavCrowdDeleter> crowd;
    dtQueryFilter filter;
    std::size_t polygonCount = 0;
    // Stays true after a failure, so a scene with nothing walkable does not go through the whole
    // build on every update.
    bool buildAttempted = false;
    // The value is the agent's slot in the crowd, valid only for the current crowd.
    std::map<Entity, int> agents;
    // Targets as the caller gave them, not snapped to the mesh. An entity may have one before it
    // has an agent.
    std::map<Entity, glm::vec3> targets;
    std::vector<Entity> written; // agents whose transforms the last update wrote

    Impl(Scene& s, const NavMeshSettings& n) : scene(s), settings(n) { filter.setIncludeFlags(0xffff); }

    // Frees crowd, query and mesh, in the order they depend on each other.
    void release()
    {
        crowd.reset();
        query.reset();
        mesh.reset();
        agents.clear();
        targets.clear();
        polygonCount = 0;
    }

    // The old mesh goes first, so a failed rebuild leaves none. Agents join the new crowd at the
    // next update, but their targets are gone until moveTo is called again.
    Result<void> build()
    {
        release();
        buildAttempted = true;
        const auto started = std::chrono::steady_clock::now();
        const NavGeometry geometry = collectNavGeometry(scene, projectRoot);
        auto built = buildNavMesh(geometry, settings);
        if (!built) {
            return std::unexpected(built.error());
        }
        mesh = std::move(built->mesh);
        query.reset(dtAllocNavMeshQuery());
        crowd.reset(dtAllocCrowd());
        if (!query || dtStatusFailed(query->init(mesh.get(), kMaxSearchNodes)) || !crowd ||
            !crowd->init(kMaxAgents, std::max(2.0f, settings.agentRadius), mesh.get())) {
            // Drops a half-made set, since built() and ensureBuilt() look only at the query.
            release();
            return makeError("navigation mesh: query init failed");
        }
        polygonCount = built->polygons;
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;
        log::info(kNavigationCategory, "navigation mesh: {} polygons from {} triangles in {:.1f} ms", polygonCount,
                  geometry.triangleCount(), elapsed.count());
        return {};
    }

    // Builds once, on first need; `report` logs a failure.
    void ensureBuilt(bool report)
    {
        // The first caller decides whether a failure is logged, as later calls leave here.
        if (query || buildAttempted) {
            return;
        }
        if (auto built = build(); !built && report) {
            log::warn(kNavigationCategory, "{}", built.error().message);
        }
    }

    // Zero means no mesh, a failed query or nothing within the search box; `out` is meaningful
    // only with a non-zero result.
    dtPolyRef nearest(const glm::vec3& p, glm::vec3& out) const
    {
        if (!query) {
            return 0;
        }
        dtPolyRef ref = 0;
        if (dtStatusFailed(query->findNearestPoly(&p.x, kSearchExtents, &filter, &ref, &out.x))) {
            return 0;
        }
        return ref;
    }

    // Finds a corridor of polygons first, then pulls a line tight through it to get the corners.
    // These run from the snapped start to the snapped end, and an empty result means there is no
    // complete route.
    std::vector<glm::vec3> findPath(const glm::vec3& from, const glm::vec3& to)
    {
        ensureBuilt(true);
        glm::vec3 start{};
        glm::vec3 end{};
        const dtPolyRef startRef = nearest(from, start);
        const dtPolyRef endRef = nearest(to, end);
        if (startRef == 0 || endRef == 0) {
            return {};
        }
        std::vector<dtPolyRef> polys(kMaxPathPolygons);
        int polyCount = 0;
        const dtStatus status =
            query->findPath(startRef, endRef, &start.x, &end.x, &filter, polys.data(), &polyCount, kMaxPathPolygons);
        // Detour also succeeds with a corridor that merely gets close to an unreachable end, so
        // the last polygon has to be the end's own.
        if (dtStatusFailed(status) || dtStatusDetail(status, DT_PARTIAL_RESULT) || polyCount == 0 ||
            polys[static_cast<std::size_t>(polyCount - 1)] != endRef) {
            return {};
        }
        std::vector<glm::vec3> corners(kMaxPathPolygons);
        int cornerCount = 0;
        if (dtStatusFailed(query->findStraightPath(&start.x, &end.x, polys.data(), polyCount, &corners[0].x, nullptr,
                                                   nullptr, &cornerCount, kMaxPathPolygons))) {
            return {};
        }
        corners.resize(static_cast<std::size_t>(cornerCount));
        return corners;
    }

    // Does nothing if the target is off the mesh. A non-zero polygon also proves that the crowd
    // exists.
    void requestMove(int index, const glm::vec3& target)
    {
        glm::vec3 point{};
        if (const dtPolyRef ref = nearest(target, point); ref != 0) {
            crowd->requestMoveTarget(index, ref, &point.x);
        }
    }

    // Entities off the mesh, or refused by a full crowd, are tried again next step.
    void syncAgents()
    {
        const SceneMirror<NavAgentComponent> mirror(scene.registry());
        // Removal comes before adding, so a full crowd can give a freed slot to a new agent in the
        // same step.
        mirror.dropStale(agents, [this](Entity entity, int index) {
            crowd->removeAgent(index);
            targets.erase(entity);
        });
        mirror.addMissing(agents, [this](Entity entity, const NavAgentComponent& agent) {
            glm::vec3 point{};
            if (nearest(worldPosition(scene, entity), point) == 0) {
                return;
            }
            const dtCrowdAgentParams params = agentParams(agent);
            const int index = crowd->addAgent(&point.x, &params);
            if (index < 0) {
                return;
            }
            agents.emplace(entity, index);
            // Hands over a target that moveTo stored before this entity had an agent.
            if (const auto target = targets.find(entity); target != targets.end()) {
                requestMove(index, target->second);
            }
        });
    }

    // Speed and acceleration follow the component; radius and height keep their
    // first values, since the crowd's neighbour grid was sized for them.
    void followSpeedChanges()
    {
        const Registry& registry = scene.registry();
        for (const auto& [entity, index] : agents) {
            const NavAgentComponent& component = registry.get<NavAgentComponent>(entity);
            const dtCrowdAgent* agent = crowd->getAgent(index);
            if (agent->params.maxSpeed != component.speed || agent->params.maxAcceleration != component.acceleration) {
                // The crowd replaces all parameters at once, so the edit starts from its current
                // copy.
                dtCrowdAgentParams params = agent->params;
                params.maxSpeed = component.speed;
                params.maxAcceleration = component.acceleration;
                crowd->updateAgentParameters(index, &params);
            }
        }
    }

    // Runs after the crowd has stepped. A character controller receives only the agent's velocity,
    // while other entities are placed at its position.
    void writeBack(Entity entity, int index, PhysicsWorld* physics)
    {
        Registry& registry = scene.registry();
        const dtCrowdAgent* agent = crowd->getAgent(index);
        const glm::vec3 position(agent->npos[0], agent->npos[1], agent->npos[2]);
        const glm::vec3 velocity(agent->vel[0], agent->vel[1], agent->vel[2]);
        const NavAgentComponent& component = registry.get<NavAgentComponent>(entity);

        // Arrival ignores height and allows half the radius, but at least 0.15: a radius of 0.6
        // stops within 0.3, one of 0.2 within 0.15. Erasing the target is what ends isMoving().
        if (const auto target = targets.find(entity); target != targets.end()) {
            const float dx = position.x - target->second.x;
            const float dz = position.z - target->second.z;
            if (std::sqrt(dx * dx + dz * dz) < std::max(component.radius * 0.5f, 0.15f)) {
                crowd->resetMoveTarget(index);
                targets.erase(target);
            }
        }

        if (physics != nullptr && registry.tryGet<CharacterControllerComponent>(entity) != nullptr) {
            physics->moveCharacter(entity, {velocity.x, 0.0f, velocity.z});
            glm::vec3 snapped{};
            // The agent is put back where the entity stands, so the crowd does not run ahead of a
            // blocked body. Corridor, boundary and npos all describe that place and have to change
            // together.
            if (const dtPolyRef ref = nearest(worldPosition(scene, entity), snapped); ref != 0) {
                dtCrowdAgent* editable = crowd->getEditableAgent(index);
                editable->corridor.reset(ref, &snapped.x);
                editable->boundary.reset();
                std::copy_n(&snapped.x, 3, editable->npos);
            }
            // Characters are left out of `written`, because no transform was written here.
            return;
        }

        TransformComponent* transform = registry.tryGet<TransformComponent>(entity);
        if (transform == nullptr) {
            return;
        }
        setWorldPose(*transform, parentWorldMatrix(scene, entity), position);
        written.push_back(entity);
        // Near standstill the direction is mostly noise, so the last heading stays. Yaw 0 looks
        // along +z, and a velocity along +x gives 90 degrees.
        if (std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z) > 0.05f) {
            transform->rotation.y = std::atan2(velocity.x, velocity.z) * kDegreesPerRadian;
        }
    }

    void update(float dt, PhysicsWorld* physics)
    {
        // Cleared before the early returns, so movedEntities() cannot show an earlier step's list.
        written.clear();
        if (!sceneHasAgents(scene)) {
            return;
        }
        ensureBuilt(true);
        if (!crowd) {
            return;
        }
        // Must precede followSpeedChanges and writeBack, which fetch the agent component of every
        // mapped entity without checking for it.
        syncAgents();
        followSpeedChanges();
        crowd->update(dt, nullptr);
        for (const auto& [entity, index] : agents) {
            writeBack(entity, index, physics);
        }
    }
};

NavigationWorld::NavigationWorld(Scene& scene, NavMeshSettings settings)
    : impl_(std::make_unique<Impl>(scene, settings))
{
}

NavigationWorld::~NavigationWorld()
{
    impl_->release();
}

// Only build() reads the root, so a mesh that already exists is unaffected.
void NavigationWorld::setProjectRoot(std::filesystem::path root)
{
    impl_->projectRoot = std::move(root);
}

Result<void> NavigationWorld::build()
{
    return impl_->build();
}

bool NavigationWorld::built() const
{
    return impl_->query != nullptr;
}

std::size_t NavigationWorld::polygonCount() const
{
    return impl_->polygonCount;
}

std::vector<glm::vec3> NavigationWorld::findPath(const glm::vec3& from, const glm::vec3& to)
{
    return impl_->findPath(from, to);
}

std::optional<glm::vec3> NavigationWorld::nearestPoint(const glm::vec3& point)
{
    impl_->ensureBuilt(false);
    glm::vec3 out{};
    if (impl_->nearest(point, out) == 0) {
        return std::nullopt;
    }
    return out;
}

// The path is only a test that the target can be reached; the crowd plans its own. On refusal an
// earlier target stays in force.
bool NavigationWorld::moveTo(Entity entity, const glm::vec3& target)
{
    if (!impl_->scene.isValid(entity) || impl_->scene.registry().tryGet<NavAgentComponent>(entity) == nullptr) {
        return false;
    }
    if (impl_->findPath(worldPosition(impl_->scene, entity), target).empty()) {
        return false;
    }
    // Stored after findPath, because that call may build the mesh, and building clears all
    // targets.
    impl_->targets[entity] = target;
    if (const auto agent = impl_->agents.find(entity); agent != impl_->agents.end()) {
        impl_->requestMove(agent->second, target);
    }
    return true;
}

void NavigationWorld::stop(Entity entity)
{
    impl_->targets.erase(entity);
    if (const auto agent = impl_->agents.find(entity); agent != impl_->agents.end() && impl_->crowd) {
        impl_->crowd->resetMoveTarget(agent->second);
    }
}

bool NavigationWorld::isMoving(Entity entity) const
{
    return impl_->targets.contains(entity);
}

void NavigationWorld::update(float dt, PhysicsWorld* physics)
{
    impl_->update(dt, physics);
}

// The reference stays valid, but the next update refills the list.
const std::vector<Entity>& NavigationWorld::movedEntities() const
{
    return impl_->written;
}

// Returns at the first agent found, so the cost does not grow with their number.
bool NavigationWorld::sceneHasAgents(const Scene& scene)
{
    for ([[maybe_unused]] const Entity entity : scene.registry().view<NavAgentComponent>()) {
        return true;
    }
    return false;
}

} // namespace orvane
