/*
 * Checks which touching pairs PhysicsWorld reports, and when. A step collects the pairs that began
 * to touch and takeContacts hands them over and empties the list, so a test has to take them after
 * each step or lose them to the next one. The counting helpers add up one pair over many steps,
 * which turns "reported once" into a plain total of 1. The last test runs several worlds with
 * overlapping lifetimes.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/physics/PhysicsScenes.h"

namespace orvane::runtime_tests {
namespace {

using Pairs = std::vector<std::pair<Entity, Entity>>;

// Either order of the two entities matches, so a test need not know which one a pair names first.
std::size_t countPair(const Pairs& pairs, Entity a, Entity b)
{
    return static_cast<std::size_t>(std::count_if(pairs.begin(), pairs.end(), [&](const auto& pair) {
        return (pair.first == a && pair.second == b) || (pair.first == b && pair.second == a);
    }));
}

// Steps like the simulation with a behaviour runner: every step's pairs are taken.
std::size_t stepAndCount(PhysicsWorld& world, Scene& scene, int steps, Entity a, Entity b)
{
    std::size_t found = 0;
    for (int i = 0; i < steps; ++i) {
        world.step(kStep);
        scene.updateWorldTransforms();
        // Taken inside the loop because the next step drops whatever is left. Taking only at the
        // end would miss a landing in the middle of the run.
        found += countPair(world.takeContacts(), a, b);
    }
    return found;
}

TEST(PhysicsContacts, TheFirstTouchIsReportedOnceAndNotWhileResting)
{
    Scene scene("touch");
    const Entity floor = addFloor(scene);
    const Entity crate = addBox(scene, "crate", {0, 2, 0}, {1, 1, 1}, BodyMotion::Dynamic);
    // Without bounce the crate lands once; each bounce would count as another touch.
    scene.registry().get<RigidBodyComponent>(crate).restitution = 0.0f;
    PhysicsWorld world(scene);

    // The 1.5-unit drop takes a little over half a second of these three, so the crate spends the
    // rest lying on the floor without adding to the count.
    EXPECT_EQ(stepAndCount(world, scene, 180, floor, crate), 1u);

    // Lifted clear of the floor and dropped again: a new touch.
    world.addForce(crate, {0, 6, 0}, true);
    // The count starts from zero again, so this 1 is the second landing alone.
    EXPECT_EQ(stepAndCount(world, scene, 180, floor, crate), 1u);
}

TEST(PhysicsContacts, ThePairRuleDecidesWhichPairsAreReported)
{
    // nullopt stands for a collider without a rigid body, which behaves as static. The cases
    // amount to this: a pair is reported if either side is dynamic, or if one side is a trigger
    // and at least one side is kinematic.
    struct Case {
        std::string name;
        std::optional<BodyMotion> lower;
        bool lowerTrigger;
        std::optional<BodyMotion> upper;
        bool upperTrigger;
        std::size_t expected;
    };
    // The upper box starts overlapping the lower one.
    const std::vector<Case> cases{
        {"dynamic on static", std::nullopt, false, BodyMotion::Dynamic, false, 1},
        {"dynamic through a static trigger", std::nullopt, true, BodyMotion::Dynamic, false, 1},
        {"static on static", std::nullopt, false, BodyMotion::Static, false, 0},
        {"static trigger on static", std::nullopt, true, BodyMotion::Static, false, 0},
        {"kinematic on static", std::nullopt, false, BodyMotion::Kinematic, false, 0},
        {"kinematic trigger on static", std::nullopt, false, BodyMotion::Kinematic, true, 1},
        {"kinematic on kinematic", BodyMotion::Kinematic, false, BodyMotion::Kinematic, false, 0},
        {"kinematic on a kinematic trigger", BodyMotion::Kinematic, true, BodyMotion::Kinematic, false, 1},
        {"dynamic on kinematic", BodyMotion::Kinematic, false, BodyMotion::Dynamic, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("pairs");
        const Entity lower = addCollider(scene, "lower", {0, 0, 0}, boxCollider({2, 1, 2}, c.lowerTrigger), c.lower);
        // The lower box reaches up to 0.5 and the upper one starts at 0.3, so they overlap by 0.2
        // from the first step.
        const Entity upper = addCollider(scene, "upper", {0, 0.8f, 0}, boxCollider({1, 1, 1}, c.upperTrigger), c.upper);
        // Gravity would pull a dynamic box down through a trigger or back onto a solid box;
        // without it, the starting overlap alone decides the result.
        if (c.upper == BodyMotion::Dynamic) {
            scene.registry().get<RigidBodyComponent>(upper).gravityFactor = 0.0f;
        }
        PhysicsWorld world(scene);
        EXPECT_EQ(stepAndCount(world, scene, 10, lower, upper), c.expected);
    }
}

TEST(PhysicsContacts, PairsNobodyTakesAreDroppedByTheNextStep)
{
    Scene scene("untaken");
    const Entity floor = addFloor(scene);
    const Entity crate = addBox(scene, "crate", {0, 0.6f, 0}, {1, 1, 1}, BodyMotion::Dynamic);
    PhysicsWorld world(scene);
    // The crate lands within the first few steps; nobody takes that pair.
    stepWorld(world, scene, 60);
    // stepWorld never takes contacts, so the landing pair was discarded by a later step. Resting
    // adds no new pair, which leaves the list empty.
    EXPECT_TRUE(world.takeContacts().empty());

    world.addForce(crate, {0, 6, 0}, true);
    std::size_t touches = 0;
    for (int step = 0; step < 180; ++step) {
        world.step(kStep);
        touches += countPair(world.takeContacts(), floor, crate);
        // A second take within the same step finds nothing, even right after the landing.
        EXPECT_TRUE(world.takeContacts().empty()) << "taken once, then empty";
    }
    EXPECT_EQ(touches, 1u);
}

TEST(PhysicsContacts, WorldsMadeAndDroppedInAnyOrderKeepReportingContacts)
{
    auto droppedCrate = [](Scene& scene) {
        addFloor(scene);
        // The crate's bottom face starts level with the floor's top, so a single step is enough to
        // report the pair.
        addBox(scene, "crate", {0, 0.5f, 0}, {1, 1, 1}, BodyMotion::Dynamic);
    };
    Scene sceneA("a");
    Scene sceneB("b");
    Scene sceneC("c");
    droppedCrate(sceneA);
    droppedCrate(sceneB);
    droppedCrate(sceneC);

    auto first = std::make_unique<PhysicsWorld>(sceneA);
    auto second = std::make_unique<PhysicsWorld>(sceneB);
    // The first world goes while the second lives on, and the third is made after both are gone.
    // Contact reporting must therefore not depend on anything that is torn down with another
    // world.
    first.reset();
    second->step(kStep);
    EXPECT_EQ(second->takeContacts().size(), 1u);
    second.reset();
    PhysicsWorld third(sceneC);
    third.step(kStep);
    EXPECT_EQ(third.takeContacts().size(), 1u);
}

} // namespace
} // namespace orvane::runtime_tests
