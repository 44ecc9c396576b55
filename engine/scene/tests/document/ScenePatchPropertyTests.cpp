// Random edit scripts against the patch's promise: for scenes A and B, applying
// between(A, B) to A gives B's document byte for byte, also after the patch went
// through its JSON text as peers exchange it.

#include <orvane/scene/ScenePatch.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/JsonText.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/EnvironmentSettings.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneIndex.h>
#include <orvane/scene/SceneSerializer.h>

namespace orvane {
namespace {

// Makes random scenes and random edits from one seeded generator. Each draw moves the generator
// on, so adding, dropping or reordering a draw changes all scripts after it. The standard leaves
// the distributions' algorithms open, so another standard library may give other scripts for the
// same seed.
class RandomEditor {
public:
    explicit RandomEditor(std::uint64_t seed) : random_(seed) {}

    // Up to 14 entities, each placed among those created before it. Zero is possible, so empty
    // scenes take part too.
    std::unique_ptr<Scene> scene()
    {
        auto scene = std::make_unique<Scene>(pick(kNames));
        const int count = number(0, 14);
        for (int i = 0; i < count; ++i) {
            create(*scene);
        }
        return scene;
    }

    // Edits may cancel out or do nothing, such as a refused move, so an edited scene can still
    // equal its source.
    void edit(Scene& scene)
    {
        const int edits = number(1, 8);
        for (int i = 0; i < edits; ++i) {
            editOnce(scene);
        }
    }

private:
    // Also used for text and asset fields. The names cover the empty string, multi-byte UTF-8 and
    // a quote that JSON has to escape; repeats are likely, so nothing may identify an entity by
    // its name.
    static constexpr const char* kNames[] = {"", "Entity", "Crate", "Lamp", "Caf\xc3\xa9", "\xe6\x9c\xa8", "a\"b"};

    // Both ends are included, and low must not exceed high.
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return number(1, 100) <= percent; }

    template <typename T, std::size_t N>
    T pick(const T (&items)[N])
    {
        return items[static_cast<std::size_t>(number(0, static_cast<int>(N) - 1))];
    }

    std::vector<Entity> entities(const Scene& scene) const
    {
        std::vector<Entity> all;
        std::vector<Entity> pending(scene.roots().begin(), scene.roots().end());
        while (!pending.empty()) {
            all.push_back(pending.back());
            pending.pop_back();
            const auto& children = scene.childrenOf(all.back());
            pending.insert(pending.end(), children.begin(), children.end());
        }
        // Sorted by handle, so that a pick depends on which entities exist and not on how the walk
        // met them in the hierarchy.
        std::sort(all.begin(), all.end());
        return all;
    }

    // Gives nullEntity for an empty scene, which editOnce must be able to work with.
    Entity anyEntity(const Scene& scene)
    {
        const auto all = entities(scene);
        return all.empty() ? Entity(nullEntity) : all[static_cast<std::size_t>(number(0, int(all.size()) - 1))];
    }

    // At least 30 in 100 draws ask for the root level. The other draws may name the entity being
    // moved or one of its descendants.
    Entity anyParent(const Scene& scene) { return chance(30) ? Entity(nullEntity) : anyEntity(scene); }

    // Clips the range to -1000..1000, then favours its edges: one draw in six each for the low
    // end, the high end and negative zero, and half for values in between. A range wholly above
    // 1000, say 2000..5000, clips to low 2000 and high 1000, and min is returned.
    float anyFloat(float min, float max)
    {
        const float low = std::max(min, -1000.0f);
        const float high = std::min(max, 1000.0f);
        if (low > high) {
            return min;
        }
        switch (number(0, 5)) {
        case 0:
            return low;
        case 1:
            return high;
        case 2:
            // Negative zero compares equal to zero, so it passes for a range that starts at 0, but
            // it is written as -0.0. For 1..5 the low end is returned instead.
            return low <= -0.0f && -0.0f <= high ? -0.0f : low;
        default:
            return static_cast<float>(std::uniform_real_distribution<double>(low, high)(random_));
        }
    }

    FieldValue anyValue(const FieldDesc& field)
    {
        switch (field.kind) {
        case FieldKind::Bool:
            return chance(50);
        case FieldKind::Int:
            return std::int32_t(number(static_cast<int>(std::max(field.min, -1000.0f)),
                                       static_cast<int>(std::min(field.max, 1000.0f))));
        case FieldKind::Enum:
            // An enum value is the index of its option, so three options give 0 to 2.
            return std::int32_t(number(0, static_cast<int>(field.options.size()) - 1));
        case FieldKind::Float:
            return anyFloat(field.min, field.max);
        case FieldKind::Vec3:
        case FieldKind::Color:
            return glm::vec3(anyFloat(field.min, field.max), anyFloat(field.min, field.max),
                             anyFloat(field.min, field.max));
        case FieldKind::Text:
        case FieldKind::Asset:
            return std::string(pick(kNames));
        }
        return false;
    }

    const ComponentDesc& anyDescription()
    {
        const auto& all = ComponentRegistry::builtin().components();
        return all[static_cast<std::size_t>(number(0, static_cast<int>(all.size()) - 1))];
    }

    // The entity must have the component already: callers either add it or ask has() first.
    void setAnyField(Scene& scene, Entity entity, const ComponentDesc& desc)
    {
        if (desc.fields.empty()) {
            return;
        }
        const FieldDesc& field = desc.fields[static_cast<std::size_t>(number(0, int(desc.fields.size()) - 1))];
        const FieldValue value = anyValue(field);
        // Checks the generator against the field's own limits before the value is set. ASSERT
        // leaves only this function, so the script itself goes on after a failure.
        ASSERT_TRUE(valueFitsField(field, value)) << desc.key << "." << field.key;
        field.set(scene.registry(), entity, value);
    }

    void create(Scene& scene)
    {
        const Entity parent = anyParent(scene);
        // Identifiers from the seed too, so that a failing script can be replayed.
        const Uuid id(std::uniform_int_distribution<std::uint64_t>(1, UINT64_MAX)(random_));
        const Entity entity = scene.createEntity(pick(kNames), id, parent);
        if (chance(50)) {
            // The new entity is already among these siblings, so the largest index drawn is one
            // past the last of them.
            const auto& siblings = isNull(parent) ? scene.roots() : scene.childrenOf(parent);
            scene.setParent(entity, parent, static_cast<std::size_t>(number(0, int(siblings.size()))));
        }
        // The same component may come up twice, so add also runs on an entity that has it.
        for (int i = number(0, 3); i > 0; --i) {
            const ComponentDesc& desc = anyDescription();
            desc.add(scene.registry(), entity);
            setAnyField(scene, entity, desc);
        }
    }

    void editOnce(Scene& scene)
    {
        const Entity entity = anyEntity(scene);
        switch (number(0, 11)) {
        case 0:
            create(scene);
            break;
        case 1:
            scene.destroyEntity(entity);
            break;
        case 2: // reparent; the scene refuses cycles itself
            // The index may lie past the end of the new parent's children.
            scene.setParent(entity, anyParent(scene), static_cast<std::size_t>(number(0, 4)));
            break;
        case 3: // reorder among the same siblings
            scene.setParent(entity, scene.parentOf(entity), static_cast<std::size_t>(number(0, 6)));
            break;
        case 4: { // a child leaves its parent, then the parent goes
            const Entity parent = scene.parentOf(entity);
            if (!isNull(parent)) {
                const Entity elsewhere = anyParent(scene);
                // The entity must be out of the parent's subtree before the parent is destroyed,
                // or it would go with it. The random target can be refused, or can be the parent
                // itself or something below it; in these cases the entity moves to the roots.
                if (!scene.setParent(entity, elsewhere, 0) || scene.isAncestor(parent, entity)) {
                    scene.setParent(entity, nullEntity, static_cast<std::size_t>(number(0, 3)));
                }
                scene.destroyEntity(parent);
            }
            break;
        }
        case 5:
            if (scene.isValid(entity)) {
                const ComponentDesc& desc = anyDescription();
                desc.add(scene.registry(), entity);
                setAnyField(scene, entity, desc);
            }
            break;
        case 6: {
            const ComponentDesc& desc = anyDescription();
            if (desc.removable) {
                desc.remove(scene.registry(), entity);
            }
            break;
        }
        // Two of the twelve numbers lead here, so field changes come up twice as often as the
        // other edits.
        case 7:
        case 8:
            for (const ComponentDesc& desc : ComponentRegistry::builtin().components()) {
                // The null entity of an empty scene is stopped by isValid before the registry is
                // asked about it.
                if (scene.isValid(entity) && desc.has(scene.registry(), entity) && chance(50)) {
                    setAnyField(scene, entity, desc);
                }
            }
            break;
        case 9:
            scene.rename(entity, pick(kNames));
            break;
        case 10: {
            EnvironmentSettings& environment = scene.environment();
            // Fog changes alone in half of the cases, so environment patches with few keys and
            // with several both occur.
            environment.fogDensity = anyFloat(0.0f, 1.0f);
            if (chance(50)) {
                environment.skyZenithColor.y = anyFloat(0.0f, 1.0f);
                environment.virtualShadowMaps = chance(50);
                environment.skyTexture = pick(kNames);
            }
            break;
        }
        case 11:
            scene.setName(pick(kNames));
            break;
        }
    }

    // Shared by all scripts of a run: script 500 depends on the draws of the 500 before it, so a
    // failing one is reached by running from the start.
    std::mt19937_64 random_;
};

// The patch as a peer receives it: through its compact JSON text.
ScenePatch overTheWire(const ScenePatch& patch)
{
    // Floats, escapes and UTF-8 have to survive the text form exactly, because the caller compares
    // the received patch with the one sent.
    const std::string text = writeJson(patch.toJson(), JsonLayout::Compact).value();
    return ScenePatch::fromJson(parseJson(text).value()).value();
}

TEST(ScenePatchProperty, ApplyingBetweenTurnsEitherStateIntoTheOther)
{
    RandomEditor editor(20240617);
    for (int script = 0; script < 1000; ++script) {
        SCOPED_TRACE("edit script " + std::to_string(script));
        const auto a = editor.scene();
        // A clone keeps the identifiers, so the patch describes edits to the same entities instead
        // of replacing all of them.
        auto b = SceneSerializer::clone(*a).value();
        editor.edit(*b);
        // Both texts are taken now, because applying the patch turns a into the edited state.
        const std::string textA = SceneSerializer::toString(*a);
        const std::string textB = SceneSerializer::toString(*b);

        // One side is indexed from parsed text and the other from the live scene, so a difference
        // between the two ways in would show up as a false change.
        const ScenePatch forward =
            ScenePatch::between(SceneIndex::fromDocument(parseJson(textA).value()).value(), SceneIndex::fromScene(*b));
        const ScenePatch received = overTheWire(forward);
        ASSERT_EQ(received, forward);
        // Holds in both directions: no change is missed, and equal documents give no records.
        ASSERT_EQ(forward.empty(), textA == textB);
        ASSERT_TRUE(received.applyTo(*a).has_value());
        ASSERT_EQ(SceneSerializer::toString(*a), textB) << writeJson(forward.toJson()).value();

        // Undo: the way back from the edited state.
        auto restored = SceneSerializer::fromString(textB).value();
        // By now a has been patched into b's state, so nothing may be left between them. The real
        // undo is computed from the saved texts, the only place where the first state still
        // exists.
        const ScenePatch backward = ScenePatch::between(SceneIndex::fromScene(*b), SceneIndex::fromScene(*a));
        ASSERT_TRUE(backward.empty());
        const ScenePatch undo = ScenePatch::between(SceneIndex::fromDocument(parseJson(textB).value()).value(),
                                                    SceneIndex::fromDocument(parseJson(textA).value()).value());
        ASSERT_TRUE(overTheWire(undo).applyTo(*restored).has_value());
        ASSERT_EQ(SceneSerializer::toString(*restored), textA) << writeJson(undo.toJson()).value();
    }
}

} // namespace
} // namespace orvane
