// has/add/remove/get/set of every built-in description on an entity registry,
// including the handles and entities that callers reading outside input may name:
// null, destroyed, outdated, and entities without the component.

#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/Registry.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "FieldValueText.h"

namespace orvane::component_access_tests {
namespace {

// Exercises the has, add, remove, get and set functions of the built-in component descriptions.
// Most tests loop over builtins(), so a newly registered description is covered without a new
// test. They work by snapshot: readAll records the fields, changed or changeAll moves them off
// their current values, and expectValues compares field by field after the operation under test.
// The last test goes through a Scene instead and checks what duplicating an entity copies.
const std::vector<ComponentDesc>& builtins()
{
    return ComponentRegistry::builtin().components();
}

// The values come back in the order of desc.fields, so values[i] belongs to desc.fields[i]; the
// callers index by that. It also works on handles without the component, where the getters give
// defaults.
std::vector<FieldValue> readAll(const ComponentDesc& desc, const Registry& registry, Entity entity)
{
    std::vector<FieldValue> values;
    for (const FieldDesc& field : desc.fields) {
        values.push_back(field.get(registry, entity));
    }
    return values;
}

// A value of the same alternative that differs from `current` (for a choice, another option).
FieldValue changed(const FieldDesc& field, const FieldValue& current)
{
    // The visit picks the branch by the type held, so the result keeps the alternative of the
    // current value and a setter will accept it.
    return std::visit(
        [&](const auto& held) -> FieldValue {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, bool>) {
                return FieldValue(!held);
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                // An enum is held as an int32, so only the field's kind tells it from a plain
                // integer. The remainder wraps the choice: with three options, 2 becomes (2 + 1) %
                // 3 = 0. The options must not be empty, and a single option would give back the
                // same value.
                if (field.kind == FieldKind::Enum) {
                    return FieldValue(
                        static_cast<std::int32_t>((held + 1) % static_cast<std::int32_t>(field.options.size())));
                }
                // The result may lie outside the field's range. That does no harm here, because
                // setters store values without checking them.
                return FieldValue(static_cast<std::int32_t>(held + 7));
            } else if constexpr (std::is_same_v<T, float>) {
                // The step has to survive rounding: near 1e9 neighbouring floats are 64 apart, and
                // adding 1.5 would change nothing.
                return FieldValue(held + 1.5f);
            } else if constexpr (std::is_same_v<T, glm::vec3>) {
                // Each axis moves by a different amount, so a setter that mixed up the axes would
                // show: (0, 0, 0) becomes (0.25, 0.5, 0.75).
                return FieldValue(held + glm::vec3(0.25f, 0.5f, 0.75f));
            } else {
                // Adding the field's key makes two text fields with equal contents differ
                // afterwards, which exposes a setter that writes to the wrong one.
                return FieldValue(held + "-changed-" + field.key);
            }
        },
        current);
}

// Needs an entity that has the component; on any other handle the setters do nothing and the
// values stay as they were.
void changeAll(const ComponentDesc& desc, Registry& registry, Entity entity)
{
    for (const FieldDesc& field : desc.fields) {
        field.set(registry, entity, changed(field, field.get(registry, entity)));
    }
}

// One value of each alternative, in the variant's order.
std::vector<FieldValue> oneOfEachAlternative()
{
    // An alternative added to FieldValue needs an entry here, or no setter will be tested against
    // it as a wrong type.
    return {FieldValue(true), FieldValue(std::int32_t{12345}), FieldValue(98.5f),
            FieldValue(glm::vec3(7.0f, 8.0f, 9.0f)), FieldValue(std::string("other"))};
}

void expectValues(const std::vector<FieldValue>& actual, const std::vector<FieldValue>& expected,
                  const ComponentDesc& desc)
{
    // ASSERT leaves only this function, not the calling test. It keeps the loop from reading past
    // the end of the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i], expected[i]) << desc.key << "." << desc.fields[i].key << ": read "
                                          << test::toText(actual[i]) << ", expected " << test::toText(expected[i]);
    }
}

// Every field gets a fresh component, and one entry of the expected snapshot changes. A setter
// wired to a neighbouring member then fails twice: its own field keeps the old value and the
// neighbour has a new one.
TEST(ComponentAccess, EachSetterWritesItsOwnMemberOnly)
{
    for (const ComponentDesc& desc : builtins()) {
        for (std::size_t f = 0; f < desc.fields.size(); ++f) {
            SCOPED_TRACE(desc.key + "." + desc.fields[f].key);
            Registry registry;
            const Entity entity = registry.create();
            desc.add(registry, entity);
            std::vector<FieldValue> expected = readAll(desc, registry, entity);
            expected[f] = changed(desc.fields[f], expected[f]);
            desc.fields[f].set(registry, entity, expected[f]);
            expectValues(readAll(desc, registry, entity), expected, desc);
        }
    }
}

// Writing back what was just read must lose nothing. It is tried on defaults and on changed
// values, since a setter that always stored the default would pass with the first entity alone.
TEST(ComponentAccess, GetThenSetLeavesEveryComponentUnchanged)
{
    for (const ComponentDesc& desc : builtins()) {
        SCOPED_TRACE(desc.key);
        Registry registry;
        const Entity fresh = registry.create();
        const Entity edited = registry.create();
        desc.add(registry, fresh);
        desc.add(registry, edited);
        changeAll(desc, registry, edited);
        for (const Entity entity : {fresh, edited}) {
            const std::vector<FieldValue> before = readAll(desc, registry, entity);
            for (const FieldDesc& field : desc.fields) {
                field.set(registry, entity, field.get(registry, entity));
            }
            expectValues(readAll(desc, registry, entity), before, desc);
        }
    }
}

// The values are moved off their defaults first, so a setter that reacts to a wrong type by
// resetting its member is caught too.
TEST(ComponentAccess, SetIgnoresEveryOtherAlternative)
{
    for (const ComponentDesc& desc : builtins()) {
        SCOPED_TRACE(desc.key);
        Registry registry;
        const Entity entity = registry.create();
        desc.add(registry, entity);
        changeAll(desc, registry, entity);
        const std::vector<FieldValue> before = readAll(desc, registry, entity);
        for (std::size_t f = 0; f < desc.fields.size(); ++f) {
            for (const FieldValue& value : oneOfEachAlternative()) {
                // The field's own alternative is left out because the setter would rightly store
                // it. The other four must leave the component untouched.
                if (value.index() != before[f].index()) {
                    desc.fields[f].set(registry, entity, value);
                }
            }
        }
        expectValues(readAll(desc, registry, entity), before, desc);
    }
}

// Setters store what they are given; range and option checks are a separate step, made by
// valueFitsField before a setter is called.
TEST(ComponentAccess, ValuesAreStoredWithoutClampingOrChecks)
{
    const ComponentDesc& light = *ComponentRegistry::builtin().find("Light");
    const FieldDesc& type = *light.findField("type");
    const FieldDesc& spotAngle = *light.findField("spotAngle");
    const ComponentDesc& renderer = *ComponentRegistry::builtin().find("MeshRenderer");
    const FieldDesc& material = *renderer.findField("material");

    Registry registry;
    const Entity entity = registry.create();
    light.add(registry, entity);
    renderer.add(registry, entity);

    registry.get<LightComponent>(entity).type = LightType::Spot;
    // The getter gives an enum as its integer value, and Spot is 2.
    EXPECT_EQ(type.get(registry, entity), FieldValue(std::int32_t{2}));

    // 42 names no light type, yet it must pass through the enum member and come back unchanged.
    type.set(registry, entity, FieldValue(std::int32_t{42}));
    EXPECT_EQ(type.get(registry, entity), FieldValue(std::int32_t{42}));

    spotAngle.set(registry, entity, FieldValue(120.0f));
    EXPECT_EQ(registry.get<LightComponent>(entity).spotAngle, 120.0f);

    material.set(registry, entity, FieldValue(std::string("Materials/Stone.omat")));
    // An empty string is a value like any other and must replace the path set just before, not be
    // skipped as if nothing had been given.
    material.set(registry, entity, FieldValue(std::string()));
    EXPECT_EQ(registry.get<MeshRendererComponent>(entity).material, "");
}

// Calling add on an entity that already has the component replaces it with a default one. The
// defaults come from a second entity that is never edited.
TEST(ComponentAccess, AddResetsEveryFieldToItsDefault)
{
    for (const ComponentDesc& desc : builtins()) {
        SCOPED_TRACE(desc.key);
        Registry registry;
        const Entity reference = registry.create();
        const Entity entity = registry.create();
        desc.add(registry, reference);
        const std::vector<FieldValue> defaults = readAll(desc, registry, reference);

        EXPECT_FALSE(desc.has(registry, entity));
        desc.add(registry, entity);
        EXPECT_TRUE(desc.has(registry, entity));
        changeAll(desc, registry, entity);
        // This add meets a changed component and must discard the changes; the one further down
        // meets a component that is already at its defaults.
        desc.add(registry, entity);
        EXPECT_TRUE(desc.has(registry, entity));
        expectValues(readAll(desc, registry, entity), defaults, desc);
        desc.add(registry, entity);
        expectValues(readAll(desc, registry, entity), defaults, desc);
    }
}

// The entity loses its components one by one in list order, while a bystander with the same
// components must keep its own.
TEST(ComponentAccess, RemoveLeavesTheOtherComponentsAlone)
{
    Registry registry;
    const Entity entity = registry.create();
    const Entity bystander = registry.create();
    for (const ComponentDesc& desc : builtins()) {
        desc.add(registry, entity);
        changeAll(desc, registry, entity);
        desc.add(registry, bystander);
    }
    std::vector<std::vector<FieldValue>> before;
    for (const ComponentDesc& desc : builtins()) {
        before.push_back(readAll(desc, registry, entity));
    }

    const std::vector<ComponentDesc>& all = builtins();
    for (std::size_t removed = 0; removed < all.size(); ++removed) {
        SCOPED_TRACE(all[removed].key);
        all[removed].remove(registry, entity);
        // Removing a component that is already gone must do nothing.
        all[removed].remove(registry, entity);
        EXPECT_FALSE(all[removed].has(registry, entity));
        EXPECT_TRUE(all[removed].has(registry, bystander));
        // Only components later in the list are compared, because the earlier ones were removed in
        // previous rounds.
        for (std::size_t other = removed + 1; other < all.size(); ++other) {
            EXPECT_TRUE(all[other].has(registry, entity)) << all[other].key;
            expectValues(readAll(all[other], registry, entity), before[other], all[other]);
        }
    }
}

// Reading, writing, testing and removing a component type must not create storage for it as a side
// effect.
TEST(ComponentAccess, TypesTheRegistryNeverHeldAreAbsentAndStayUncreated)
{
    Registry registry;
    const Entity entity = registry.create();
    for (const ComponentDesc& desc : builtins()) {
        SCOPED_TRACE(desc.key);
        // The expected defaults need a real component, so it lives in a registry of its own;
        // adding it to the tested one would create the very storage that must not appear.
        Registry reference;
        const Entity referenceEntity = reference.create();
        desc.add(reference, referenceEntity);

        EXPECT_FALSE(desc.has(registry, entity));
        for (const FieldDesc& field : desc.fields) {
            EXPECT_EQ(field.get(registry, entity), field.get(reference, referenceEntity)) << field.key;
            field.set(registry, entity, changed(field, field.get(registry, entity)));
        }
        desc.remove(registry, entity);
        EXPECT_FALSE(desc.has(registry, entity));
        // One registry serves all rounds, so a storage created by any description so far would
        // still be counted here.
        EXPECT_EQ(registry.storageCount(), 0u);
    }
}

// Four handles without the component are tried: a destroyed entity, the null entity, a live entity
// that lacks it, and an index that was never created.
TEST(ComponentAccess, HandlesThatNameNoLiveOwnerReadDefaultsAndWriteNothing)
{
    for (const ComponentDesc& desc : builtins()) {
        SCOPED_TRACE(desc.key);
        Registry registry;
        const Entity stale = registry.create();
        desc.add(registry, stale);
        const std::vector<FieldValue> defaults = readAll(desc, registry, stale);
        registry.destroy(stale);
        const Entity successor = registry.create();
        // The test rests on the index being reused. The stale handle then names the same slot as a
        // live entity that has the component, so an access that compared only the index would
        // reach the successor's data.
        ASSERT_EQ(entityIndex(successor), entityIndex(stale));
        const Entity lacking = registry.create();
        desc.add(registry, successor);
        changeAll(desc, registry, successor);
        const std::vector<FieldValue> successorValues = readAll(desc, registry, successor);

        // Index 5000 lies far beyond the two slots this registry uses, so a lookup without a
        // bounds check would read outside its storage.
        const Entity outOfRange = makeEntity(5000, 0);
        for (const Entity handle : {stale, Entity(nullEntity), lacking, outOfRange}) {
            EXPECT_FALSE(desc.has(registry, handle));
            expectValues(readAll(desc, registry, handle), defaults, desc);
            for (const FieldDesc& field : desc.fields) {
                // The value differs from the default, so a write that landed on the successor or
                // created a component would be visible in the checks that follow.
                field.set(registry, handle, changed(field, field.get(registry, handle)));
            }
            desc.remove(registry, handle);
            EXPECT_FALSE(desc.has(registry, handle));
        }
        // add attaches only to live entities.
        desc.add(registry, stale);
        desc.add(registry, nullEntity);
        desc.add(registry, outOfRange);
        EXPECT_FALSE(desc.has(registry, stale));
        EXPECT_FALSE(desc.has(registry, nullEntity));
        EXPECT_FALSE(desc.has(registry, outOfRange));
        EXPECT_FALSE(desc.has(registry, lacking));

        // After all the writes, removals and adds through other handles, the entity that shares
        // its index with the stale one must still hold its own values.
        EXPECT_TRUE(desc.has(registry, successor));
        expectValues(readAll(desc, registry, successor), successorValues, desc);
    }
}

// A copy of an emitter keeps its live particles and its fired burst, so it does
// not fire the burst again.
TEST(ComponentAccess, DuplicationCopiesTheEmitterAndItsLiveParticles)
{
    Scene scene("Particles");
    const Entity emitter = scene.createEntity("Sparks");
    Registry& registry = scene.registry();
    registry.emplace<ParticleEmitterComponent>(emitter).rate = 75.0f;
    auto& state = registry.emplace<ParticleStateComponent>(emitter);
    state.particles.resize(3);
    state.particles[2].age = 0.5f;
    state.burstFired = true;
    state.rng = 1234u;

    const Entity copy = scene.duplicateEntity(emitter);
    ASSERT_TRUE(scene.isValid(copy));
    ASSERT_TRUE(registry.allOf<ParticleEmitterComponent>(copy));
    EXPECT_EQ(registry.get<ParticleEmitterComponent>(copy).rate, 75.0f);
    const auto* copied = registry.tryGet<ParticleStateComponent>(copy);
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->particles.size(), 3u);
    EXPECT_EQ(copied->particles[2].age, 0.5f);
    EXPECT_TRUE(copied->burstFired);
    EXPECT_EQ(copied->rng, 1234u);
    // The source is looked up again instead of through `state`, so the check does not depend on
    // that reference surviving the duplication. Different addresses mean the copy has a particle
    // list of its own.
    EXPECT_NE(&copied->particles, &registry.get<ParticleStateComponent>(emitter).particles);
}

} // namespace
} // namespace orvane::component_access_tests
