// Value edits: field and environment steps and their merging on the model's clock,
// the values a field takes, transform commits after drags, and play mode, where edits
// write at once and record nothing.

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QSignalSpy>

#include "EditorContextFixture.h"

namespace orvane::editor::test {
namespace {

using namespace std::chrono_literals;
using ValueTest = EditorContextTest;

// Drives one EditorContext over the fixture's scene and checks its edits in two places: the values
// in the registry or environment, and the undo stack's count, text and index. Entities a and c
// start with a mesh renderer of roughness 0.5, while b has none. Edits enter through the field,
// environment and transform calls, and advance moves the clock that decides whether an edit joins
// the step before it. Walking the stack with undo, redo and setIndex then shows which old and new
// values a step kept. This helper needs an entity that has the component and a field that holds a
// float.
float roughnessOf(const ValueTest& t, Entity entity)
{
    return std::get<float>(t.roughness.get(t.scene.registry(), entity));
}

TEST_F(ValueTest, FieldEditsMergeWithinOneSecondOfTheLastEdit)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds gap;
        int steps;
    };
    for (const Case& testCase : {Case{"0.8 s apart", 800ms, 1}, Case{"1.2 s apart", 1200ms, 2}}) {
        SCOPED_TRACE(testCase.name);
        // Every row counts from an empty stack, so steps is the whole count and not an increase.
        // The setIndex(0) that ends a row brings the roughness back to 0.5 for the next one.
        context.resetHistory();
        QSignalSpy values(&context, &EditorContext::valuesChanged);
        context.setField(id(a), mesh, roughness, 0.3f);
        EXPECT_EQ(roughnessOf(*this, a), 0.3f);
        advance(testCase.gap);
        context.setField(id(a), mesh, roughness, 0.4f);
        EXPECT_EQ(roughnessOf(*this, a), 0.4f);
        // Merging touches only the undo stack: listeners hear of both writes even when the two
        // edits end up as one step.
        EXPECT_EQ(values.count(), 2);
        EXPECT_EQ(values.back().front().value<QObject*>(), nullptr);
        ASSERT_EQ(context.undoStack().count(), testCase.steps);
        EXPECT_EQ(context.undoStack().undoText(), QStringLiteral("Edit Mesh Renderer Roughness"));

        context.undoStack().undo();
        // A merged step keeps the oldest value, so at 0.8 s one undo goes from 0.4 straight back
        // to 0.5. At 1.2 s it takes back the second edit alone and stops at 0.3.
        EXPECT_EQ(roughnessOf(*this, a), testCase.steps == 1 ? 0.5f : 0.3f);
        context.undoStack().setIndex(0);
        EXPECT_EQ(roughnessOf(*this, a), 0.5f);
    }
}

TEST_F(ValueTest, AChainOfQuickEditsIsOneStepHoweverLongItLasts)
{
    for (int i = 1; i <= 5; ++i) {
        context.setField(id(a), mesh, roughness, 0.1f * static_cast<float>(i));
        // The gap is measured from the latest edit, not from the first of the step. The fifth edit
        // comes 3.6 s after the first, far beyond one second, yet still joins because each gap is
        // 0.9 s.
        advance(900ms);
    }
    EXPECT_EQ(context.undoStack().count(), 1);
    context.undoStack().undo();
    EXPECT_EQ(roughnessOf(*this, a), 0.5f);
}

TEST_F(ValueTest, FieldEditsOfOtherEntitiesOrderOrFieldsStaySeparate)
{
    context.setSelection({id(a), id(c)});
    context.setFieldOnSelection(mesh, roughness, 0.3f);
    // The same two entities in the other order count as another target. The clock is not advanced
    // anywhere in this test, so elapsed time cannot be what separates the steps.
    context.setSelection({id(c), id(a)});
    context.setFieldOnSelection(mesh, roughness, 0.4f);
    EXPECT_EQ(context.undoStack().count(), 2);
    context.setFieldOnSelection(mesh, *mesh.findField("metallic"), 0.7f);
    EXPECT_EQ(context.undoStack().count(), 3);
    context.setField(id(a), mesh, roughness, 0.9f);
    EXPECT_EQ(context.undoStack().count(), 4);

    // Takes back steps four, three and two. Roughness lands on 0.3 for both entities only if the
    // second step recorded 0.3, and not the original 0.5, as its old value.
    context.undoStack().setIndex(1);
    EXPECT_EQ(roughnessOf(*this, a), 0.3f);
    EXPECT_EQ(roughnessOf(*this, c), 0.3f);
    context.undoStack().setIndex(0);
    EXPECT_EQ(roughnessOf(*this, a), 0.5f);
    EXPECT_EQ(roughnessOf(*this, c), 0.5f);
}

TEST_F(ValueTest, PerEntityValuesOfASelectionEditKeepEachEntitysOwnComponents)
{
    const ComponentDesc& transform = component("Transform");
    const FieldDesc& position = *transform.findField("position");
    const std::vector<Entity> moved{a, b, c};
    for (std::size_t i = 0; i < moved.size(); ++i) {
        // Gives each entity its own y and z: a is at (0, 0, 10), b at (0, 1, 11) and c at (0, 2,
        // 12). Writing through the descriptor bypasses the context, so the stack is still empty
        // when the edits begin.
        position.set(scene.registry(), moved[i], FieldValue(glm::vec3(0, float(i), 10 + float(i))));
    }
    const auto positionOf = [&](Entity entity) { return std::get<glm::vec3>(position.get(scene.registry(), entity)); };
    const auto setX = [&](float x) {
        // The function is given an entity's current value and returns the new one, so replacing x
        // alone leaves y and z as they were. One fixed vector for the whole selection would move
        // all three entities to the same point.
        context.setFieldOnSelection(transform, position, [x](const FieldValue& current) {
            glm::vec3 value = std::get<glm::vec3>(current);
            value.x = x;
            return FieldValue(value);
        });
    };
    context.setSelection({id(a), id(b), id(c)});
    setX(4);
    advance(300ms);
    setX(5);
    ASSERT_EQ(context.undoStack().count(), 1) << "the merge rule holds for per-entity values";
    for (std::size_t i = 0; i < moved.size(); ++i) {
        EXPECT_EQ(positionOf(moved[i]), glm::vec3(5, float(i), 10 + float(i)));
    }
    // b returns to x = 0 and not to 4: the merged step holds the old values from before the first
    // edit and the new ones from the second, for every entity in it.
    context.undoStack().undo();
    EXPECT_EQ(positionOf(b), glm::vec3(0, 1, 11));
    context.undoStack().redo();
    EXPECT_EQ(positionOf(c), glm::vec3(5, 2, 12));
}

TEST_F(ValueTest, FieldEditsWithNothingToChangeRecordNothing)
{
    context.setField(id(a), mesh, roughness, 0.5f);                    // the value it has
    context.setField(id(b), mesh, roughness, 0.3f);                    // no mesh renderer
    context.setField(Uuid(5), mesh, roughness, 0.3f);                  // no such entity
    context.setSelection({id(b), Uuid(5)});
    context.setFieldOnSelection(mesh, roughness, 0.3f);                // none has the component
    context.setSelection({id(a), id(c)});
    context.setFieldOnSelection(mesh, roughness, 0.5f);                // both have the value
    EXPECT_EQ(context.undoStack().count(), 0);
    // An edit that is dropped must not mark the scene as changed either.
    EXPECT_FALSE(context.isDirty());

    // Only the entities whose value differs join the step.
    roughness.set(scene.registry(), c, FieldValue(0.3f));
    // c was just given 0.3 directly, so a is the only entity whose value differs, and the step is
    // about a alone.
    context.setFieldOnSelection(mesh, roughness, 0.3f);
    ASSERT_EQ(context.undoStack().count(), 1);
    // Marks c with a value that no step knows. Had c joined the step, the undo would write 0.3
    // over it; finding 0.8 afterwards shows that c was left out.
    scene.registry().get<MeshRendererComponent>(c).roughness = 0.8f;
    context.undoStack().undo();
    EXPECT_EQ(roughnessOf(*this, a), 0.5f);
    EXPECT_EQ(roughnessOf(*this, c), 0.8f);
}

// A field takes only what scene files and patches carry back unchanged: a number
// beyond its range is kept at the bound; what no bound mends is refused with the
// reason and changes nothing, while editing and while playing alike.
TEST_F(ValueTest, FieldsKeepNumbersWithinTheirRangeAndRefuseWhatNoBoundMends)
{
    const ComponentDesc& transform = component("Transform");
    const ComponentDesc& particles = component("ParticleEmitter");
    const ComponentDesc& script = component("Script");
    // The rows below read and edit fields of both components on a, so it needs them before the
    // loop starts.
    particles.add(scene.registry(), a);
    script.add(scene.registry(), a);
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        const ComponentDesc& component;
        const char* field;
        FieldValue value;
        std::optional<FieldValue> kept; // none: refused
    };
    // Bounds apply to each part of a vector by itself: (2e6, 5, -3e6) becomes (1e6, 5, -1e6), with
    // the middle number untouched. One infinite part, however, refuses the whole vector. The value
    // 1e30 is huge but finite, so it is kept as 1. Text is not converted, so "0.3" is refused for
    // a number field, and an option outside the list is refused instead of being moved to the
    // nearest one.
    const Case cases[] = {
        {"below the range", mesh, "roughness", 0.0f, 0.02f},
        {"far above the range", mesh, "roughness", 1e30f, 1.0f},
        {"a vector beyond its range", transform, "position", glm::vec3(2e6f, 5.0f, -3e6f),
         glm::vec3(1e6f, 5.0f, -1e6f)},
        {"a whole number below its range", particles, "maxParticles", std::int32_t{0}, std::int32_t{1}},
        {"not a number", mesh, "roughness", std::numeric_limits<float>::quiet_NaN(), std::nullopt},
        {"an infinite vector", transform, "scale", glm::vec3(1.0f, infinity, 1.0f), std::nullopt},
        {"another kind", mesh, "roughness", std::string("0.3"), std::nullopt},
        {"an option the field lacks", mesh, "mesh", std::int32_t{9}, std::nullopt},
        {"a negative option", mesh, "pattern", std::int32_t{-1}, std::nullopt},
        {"text that is not UTF-8", script, "behaviour", std::string("Hero\xff"), std::nullopt},
    };
    for (const bool playing : {false, true}) {
        // Runs the whole table once for editing and once for playing, since the range rules must
        // not depend on whether a step gets recorded.
        context.setScene(&scene, playing);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (playing ? ", playing" : ""));
            const FieldDesc& field = *c.component.findField(c.field);
            const FieldValue before = field.get(scene.registry(), a);
            const int steps = context.undoStack().count();
            const Result<void> set = context.setField(id(a), c.component, field, c.value);
            if (c.kept) {
                // A number moved to its bound counts as success; the caller gets no error for it.
                EXPECT_TRUE(set.has_value());
                EXPECT_EQ(field.get(scene.registry(), a), *c.kept);
                context.undoStack().setIndex(steps); // the next row starts from the same state
                // While playing there is no recorded step for setIndex to take back, so the old
                // value is also written directly.
                field.set(scene.registry(), a, before);
            } else {
                ASSERT_FALSE(set.has_value());
                // The reason has to contain the field's label, so that whoever reads it knows
                // which field refused the value.
                EXPECT_NE(set.error().message.find(field.label), std::string::npos) << set.error().message;
                EXPECT_EQ(field.get(scene.registry(), a), before);
                EXPECT_EQ(context.undoStack().count(), steps);
            }
        }
    }
    // The loop ended in play mode, where the count could not show whether a step was recorded, so
    // the selection edit below runs in editing mode again.
    context.setScene(&scene, false);

    // One refused value refuses the whole selection edit: the entity before it keeps its value.
    roughness.set(scene.registry(), c, FieldValue(0.8f));
    context.setSelection({id(a), id(c)});
    const int steps = context.undoStack().count();
    const Result<void> set = context.setFieldOnSelection(mesh, roughness, [](const FieldValue& current) {
        // Comparing floats exactly works here because c was set from the same 0.8f literal. Entity
        // a comes first in the selection and gets a valid 0.3, then c gets NaN. If values were
        // written one by one as they were computed, a would be left at 0.3.
        return std::get<float>(current) == 0.8f ? FieldValue(std::numeric_limits<float>::quiet_NaN())
                                                : FieldValue(0.3f);
    });
    EXPECT_FALSE(set.has_value());
    EXPECT_EQ(roughnessOf(*this, a), 0.5f);
    EXPECT_EQ(roughnessOf(*this, c), 0.8f);
    EXPECT_EQ(context.undoStack().count(), steps);
}

TEST_F(ValueTest, EnvironmentEditsMergeUnderTheExactLabelOnly)
{
    // Kept from the scene itself, so the last check does not depend on what the default density
    // is.
    const float fog = scene.environment().fogDensity;
    const auto setFog = [&](const char* label, float density) {
        context.setEnvironment(QString::fromUtf8(label), [density](EnvironmentSettings& s) { s.fogDensity = density; });
    };
    setFog("Fog", 0.1f);
    advance(500ms);
    setFog("Fog", 0.2f);
    ASSERT_EQ(context.undoStack().count(), 1);
    EXPECT_EQ(context.undoStack().undoText(), QStringLiteral("Edit Fog"));
    EXPECT_EQ(scene.environment().fogDensity, 0.2f);

    // Follows at once on "Fog", well within the merge time, and differs only in its first letter.
    // That is enough for a second step.
    setFog("fog", 0.3f);
    EXPECT_EQ(context.undoStack().count(), 2);
    // The label now matches the last step, but 1.2 s have passed, so time alone makes this the
    // third step.
    advance(1200ms);
    setFog("fog", 0.4f);
    EXPECT_EQ(context.undoStack().count(), 3);
    setFog("fog", 0.4f); // unchanged: no step
    // A function that changes nothing is dropped too, even under a label not used before, so the
    // count stays at 3.
    context.setEnvironment(QStringLiteral("Sky"), [](EnvironmentSettings&) {});
    EXPECT_EQ(context.undoStack().count(), 3);

    context.undoStack().setIndex(0);
    EXPECT_EQ(scene.environment().fogDensity, fog);
    EXPECT_FALSE(context.isDirty());
}

TEST_F(ValueTest, TransformCommitsRecordOnlyRealMoves)
{
    auto& registry = scene.registry();
    // A copy, because a reference would follow the entity as it moves. Commits are given the
    // transform from before the drag, while the registry already holds the one after it.
    const TransformComponent start = registry.get<TransformComponent>(a);
    context.commitTransform(id(a), QStringLiteral("Move"), start);
    context.commitTransforms(QStringLiteral("Move"), {{id(a), start}, {id(c), registry.get<TransformComponent>(c)}});
    context.commitTransforms(QStringLiteral("Move"), {});
    EXPECT_EQ(context.undoStack().count(), 0);
    EXPECT_FALSE(context.isDirty());

    // A group drag of three entities: one step that puts all three back.
    std::vector<std::pair<Uuid, TransformComponent>> before;
    for (const Entity entity : {a, b, c}) {
        // The old transform must be stored before the next line moves the entity, or before and
        // after would be equal and nothing would be recorded.
        before.emplace_back(id(entity), registry.get<TransformComponent>(entity));
        registry.get<TransformComponent>(entity).position += glm::vec3(1.0f, 2.0f, 3.0f);
    }
    // c is turned as well as moved, so the step has to restore more than positions.
    registry.get<TransformComponent>(c).rotation.y = 45.0f;
    context.commitTransforms(QStringLiteral("Move"), before);
    ASSERT_EQ(context.undoStack().count(), 1);
    EXPECT_EQ(context.undoStack().undoText(), QStringLiteral("Move"));
    EXPECT_TRUE(context.isDirty());

    context.undoStack().undo();
    for (const auto& [uuid, transform] : before) {
        const TransformComponent& now = registry.get<TransformComponent>(scene.findByUuid(uuid));
        EXPECT_EQ(now.position, transform.position);
        EXPECT_EQ(now.rotation, transform.rotation);
    }
    // In glm the fourth column of a transform matrix is the translation. After the undo the world
    // transform must agree with the restored local position too.
    EXPECT_EQ(glm::vec3(registry.get<WorldTransformComponent>(c).matrix[3]), before[2].second.position);
    context.undoStack().redo();
    EXPECT_EQ(registry.get<TransformComponent>(c).rotation.y, 45.0f);
    EXPECT_EQ(registry.get<TransformComponent>(b).position, before[1].second.position + glm::vec3(1.0f, 2.0f, 3.0f));
}

TEST_F(ValueTest, TransformStepFindsItsEntityAfterUndoRecreatedIt)
{
    const Entity created = context.createEntity(QStringLiteral("Box"), {}, false);
    // Taken while the entity exists: its handle is of no use once the creation is undone, and the
    // identifier is what finds the entity again.
    const Uuid boxId = id(created);
    const TransformComponent start = scene.registry().get<TransformComponent>(created);
    scene.registry().get<TransformComponent>(created).position = {5.0f, 0.0f, 0.0f};
    context.commitTransform(boxId, QStringLiteral("Move"), start);
    ASSERT_EQ(context.undoStack().count(), 2);

    context.undoStack().setIndex(0); // the move back, then the entity gone
    EXPECT_EQ(scene.findByUuid(boxId), nullEntity);
    context.undoStack().setIndex(2); // re-created with a new handle, then moved again
    const Entity recreated = scene.findByUuid(boxId);
    ASSERT_NE(recreated, nullEntity);
    EXPECT_EQ(scene.registry().get<TransformComponent>(recreated).position, glm::vec3(5.0f, 0.0f, 0.0f));
    // Only the move is taken back here; the creation stays applied, so the new handle is still
    // valid for the next check.
    context.undoStack().undo();
    EXPECT_EQ(scene.registry().get<TransformComponent>(recreated).position, start.position);
}

TEST_F(ValueTest, PlayModeWritesAtOnceAndRecordsNothing)
{
    context.setScene(&scene, true);
    // Both spies start after the switch to play mode, so signals sent by the switch itself are not
    // counted.
    QSignalSpy values(&context, &EditorContext::valuesChanged);
    QSignalSpy dirty(&context, &EditorContext::dirtyChanged);

    context.setField(id(a), mesh, roughness, 0.2f);
    EXPECT_EQ(roughnessOf(*this, a), 0.2f);
    context.setSelection({id(a), id(c)});
    context.setFieldOnSelection(mesh, roughness, 0.9f);
    EXPECT_EQ(roughnessOf(*this, c), 0.9f);
    context.setEnvironment(QStringLiteral("Fog"), [](EnvironmentSettings& s) { s.fogDensity = 0.5f; });
    EXPECT_EQ(scene.environment().fogDensity, 0.5f);
    // One signal for each of the three calls: the selection edit writes two entities but reports
    // once.
    EXPECT_EQ(values.count(), 3);

    const TransformComponent start = scene.registry().get<TransformComponent>(a);
    scene.registry().get<TransformComponent>(a).position.z = 9.0f;
    // The new position is already in the registry, as after a real drag. Outside play mode this
    // commit would add a step; here it must leave the stack empty.
    context.commitTransform(id(a), QStringLiteral("Move"), start);
    context.commitTransforms(QStringLiteral("Move"), {{id(a), start}});
    context.renameEntity(id(b), QStringLiteral("Runner"));
    EXPECT_EQ(scene.nameOf(b), "Runner");
    const Entity spawned = context.createEntity(QStringLiteral("Spawned"), {}, false);
    EXPECT_NE(spawned, nullEntity);
    context.edit(QStringLiteral("Edit"), [](Scene& s) { s.setName("Played"); });

    EXPECT_EQ(context.undoStack().count(), 0);
    EXPECT_EQ(dirty.count(), 0);
    EXPECT_FALSE(context.isDirty());
}

} // namespace
} // namespace orvane::editor::test
