// Times PhysicsWorld::step against Bullet's own btDiscreteDynamicsWorld::stepSimulation
// on the same bodies, 1,000 and 10,000 boxes over a static floor, in two scenes:
// "piling", layers of boxes dropped so that they tumble into piles (every body
// awake, many contacts), and "asleep", one layer of boxes standing on the floor
// that falls asleep within the first second (Bullet has little to do, so what our
// passes cost shows most). Both worlds get identical bodies (shape sizes, masses, friction,
// restitution, damping and sleeping thresholds) and run in the same process at the
// same time, so Bullet's process-wide settings (friction and restitution combining,
// time before sleep) are the same for both. The peer uses Bullet as its examples
// do: one shared box shape, default motion states, stepSimulation(dt, 1, dt).
//
// Each scene prints min and median of the per-step times over several runs and
// the ratio of our step to the peer's (above 1 means ours is slower).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include <orvane/core/Logger.h>
#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Scene.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kSpacing = 1.5f;

struct Layout {
    std::vector<btVector3> positions;
};

struct Scenario {
    const char* name;
    int layers;         // of boxes, 1.2 apart from y = 1
    int untimedSteps;   // before timing starts
    int timedSteps;
};

constexpr Scenario kScenarios[] = {
    {"piling", 10, 0, 300},
    {"asleep", 1, 90, 120},
};

Layout gridOf(int count, int layers)
{
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count) / layers)));
    Layout layout;
    for (int i = 0; i < count; ++i) {
        const int column = i % (side * side);
        const int layer = i / (side * side);
        // Alternate layers shift by a third of a box so the stacks tumble.
        const float shift = (layer % 2) * 0.3f;
        const float height = layers == 1 ? 0.5f : 1.0f + layer * 1.2f;
        layout.positions.emplace_back((column % side) * kSpacing + shift, height, (column / side) * kSpacing + shift);
    }
    return layout;
}

// The values both worlds give every crate and the floor.
constexpr float kCrateFriction = 0.5f;
constexpr float kCrateRestitution = 0.1f;
constexpr float kCrateDamping = 0.05f; // rate per second
constexpr float kFloorFriction = 0.2f;

float bulletDamping(float rate)
{
    return 1.0f - std::exp(-rate);
}

struct Peer {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape floorShape{btVector3(200, 0.5f, 200)};
    btBoxShape crateShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btDefaultMotionState>> motionStates;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit Peer(const Layout& layout)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_restitutionVelocityThreshold = 1.0f;
        crateShape.setMargin(0.05f);
        add(floorShape, 0.0f, btVector3(0, -0.5f, 0), kFloorFriction, 0.0f, kCrateDamping);
        for (const btVector3& position : layout.positions) {
            add(crateShape, 1.0f, position, kCrateFriction, kCrateRestitution, kCrateDamping);
        }
    }
    ~Peer()
    {
        for (auto& body : bodies) {
            world.removeRigidBody(body.get());
        }
    }

    void add(btBoxShape& shape, float mass, const btVector3& position, float friction, float restitution, float damping)
    {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) {
            shape.calculateLocalInertia(mass, inertia);
        }
        motionStates.push_back(
            std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), position)));
        btRigidBody::btRigidBodyConstructionInfo info(mass, motionStates.back().get(), &shape, inertia);
        info.m_friction = friction;
        info.m_restitution = restitution;
        info.m_linearDamping = bulletDamping(damping);
        info.m_angularDamping = bulletDamping(damping);
        info.m_linearSleepingThreshold = 0.05f;
        info.m_angularSleepingThreshold = 0.05f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setFlags(0); // as ours: no gyroscopic terms
        world.addRigidBody(bodies.back().get());
    }
};

void buildScene(orvane::Scene& scene, const Layout& layout)
{
    using namespace orvane;
    const Entity floor = scene.createEntity("floor");
    scene.registry().get<TransformComponent>(floor).position = {0, -0.5f, 0};
    ColliderComponent floorCollider;
    floorCollider.size = {400, 1, 400};
    scene.registry().emplace<ColliderComponent>(floor, floorCollider);
    for (const btVector3& position : layout.positions) {
        const Entity crate = scene.createEntity("crate");
        scene.registry().get<TransformComponent>(crate).position = {position.x(), position.y(), position.z()};
        scene.registry().emplace<ColliderComponent>(crate);
        RigidBodyComponent body;
        body.friction = kCrateFriction;
        body.restitution = kCrateRestitution;
        body.linearDamping = kCrateDamping;
        body.angularDamping = kCrateDamping;
        scene.registry().emplace<RigidBodyComponent>(crate, body);
    }
    scene.updateWorldTransforms();
}

struct StepTimes {
    double ours = 0.0; // seconds per step
    double peer = 0.0;
    int awake = 0;     // bodies of the peer awake at the end
};

template <typename F>
double timed(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One run: both worlds step in turns, each step timed on its own.
StepTimes runOnce(int count, const Scenario& scenario)
{
    const Layout layout = gridOf(count, scenario.layers);
    orvane::Scene scene("bench");
    buildScene(scene, layout);
    orvane::PhysicsWorld ours(scene);
    Peer peer(layout);

    StepTimes times;
    for (int step = 0; step < scenario.untimedSteps + scenario.timedSteps; ++step) {
        const double oursTime = timed([&] { ours.step(kStep); });
        const double peerTime = timed([&] { peer.world.stepSimulation(kStep, 1, kStep); });
        scene.updateWorldTransforms(); // as the simulation does after each step, untimed
        if (step >= scenario.untimedSteps) {
            times.ours += oursTime;
            times.peer += peerTime;
        }
    }
    times.ours /= scenario.timedSteps;
    times.peer /= scenario.timedSteps;
    for (const auto& body : peer.bodies) {
        times.awake += body->isActive() ? 1 : 0;
    }
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double minimum(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    orvane::Logger::instance().setMinLevel(orvane::LogLevel::Warn);
    for (const Scenario& scenario : kScenarios) {
        for (const int count : {1000, 10000}) {
            std::vector<double> ours;
            std::vector<double> peer;
            std::vector<double> ratio;
            int awake = 0;
            for (int run = 0; run < runs; ++run) {
                const StepTimes times = runOnce(count, scenario);
                ours.push_back(times.ours);
                peer.push_back(times.peer);
                ratio.push_back(times.ours / times.peer);
                awake = times.awake;
            }
            std::printf("%-6s %5d bodies (%5d awake at the end): PhysicsWorld::step min %8.3f median %8.3f ms | "
                        "stepSimulation min %8.3f median %8.3f ms | ratio min %.3f median %.3f (%d runs)\n",
                        scenario.name, count, awake, minimum(ours) * 1e3, median(ours) * 1e3, minimum(peer) * 1e3,
                        median(peer) * 1e3, minimum(ratio), median(ratio), runs);
            std::fflush(stdout);
        }
    }
    return 0;
}
