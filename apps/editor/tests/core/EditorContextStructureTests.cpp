// Structural edits: each records one step with its label; undo gives back the scene's
// document byte for byte in the same scene object, with the entities the step did not
// touch keeping their handles, and redo gives the edited document again. Edits that
// change nothing record nothing.

#include <functional>
#include <string>
#include <vector>

#include <QSignalSpy>

#include "EditorContextFixture.h"

namespace orvane::editor::test {
namespace {

using StructureTest = EditorContextTest;

// One row of either table below. The callbacks get the fixture as an argument, so a row reads its
// handles when it runs, not when the table is built. Rows for edits that change nothing leave the
// label and the check empty, and their test never calls the check.
struct StructureCase {
    const char* name;
    std::function<void(StructureTest&)> act;
    QString label;
    std::function<void(StructureTest&)> check; // the scene right after the edit
};

// All rows share one scene, so each must hand it back as it found it: the loop undoes, redoes and
// undoes again, then looks the handles up anew.
TEST_F(StructureTest, EditsAreOneStepThatUndoesAndRedoesExactly)
{
    const std::vector<StructureCase> cases = {
        {"create at the top level",
         [](StructureTest& t) {
             // The callback fills the new entity within the creating step, so the entity and its
             // light make one entry on the undo stack.
             t.context.createEntity(
                 QStringLiteral("Lamp"), [&](Scene&, Entity e) { t.component("Light").add(t.scene.registry(), e); },
                 false);
         },
         QStringLiteral("Create Lamp"),
         [](StructureTest& t) {
             const Entity lamp = t.scene.roots().back();
             EXPECT_EQ(t.scene.nameOf(lamp), "Lamp");
             EXPECT_TRUE(t.component("Light").has(t.scene.registry(), lamp));
             EXPECT_EQ(t.context.selection(), std::vector<Uuid>{t.id(lamp)});
         }},
        {"create under the last of two selected",
         [](StructureTest& t) {
             // C is selected last and so is the primary, which makes it the parent; A must get no
             // child.
             t.context.setSelection({t.id(t.a), t.id(t.c)});
             t.context.createEntity(QStringLiteral("Child"), {}, true);
         },
         QStringLiteral("Create Child"),
         [](StructureTest& t) {
             // A failed ASSERT in a callback leaves only that callback; it guards the front()
             // below, and the loop goes on.
             ASSERT_EQ(t.scene.childrenOf(t.c).size(), 1u);
             EXPECT_EQ(t.context.selectedEntity(), t.scene.childrenOf(t.c).front());
         }},
        {"delete a parent and its selected child",
         [](StructureTest& t) {
             // B2 already goes with its parent B, so the label names B alone instead of counting
             // two. Of the seven entities B and its four children go, which leaves two.
             t.context.setSelection({t.id(t.b), t.id(t.bChildren[1])});
             t.context.deleteSelected();
         },
         QStringLiteral("Delete B"),
         [](StructureTest& t) {
             EXPECT_EQ(t.scene.roots(), (std::vector<Entity>{t.a, t.c}));
             EXPECT_EQ(t.scene.entityCount(), 2u);
             EXPECT_TRUE(t.context.selection().empty());
         }},
        {"delete three roots",
         [](StructureTest& t) {
             // The label counts the selected roots, not everything removed: three, although B's
             // children make it seven entities.
             t.context.setSelection({t.id(t.a), t.id(t.c), t.id(t.b)});
             t.context.deleteSelected();
         },
         QStringLiteral("Delete 3 entities"), [](StructureTest& t) { EXPECT_EQ(t.scene.entityCount(), 0u); }},
        {"duplicate",
         [](StructureTest& t) {
             t.context.select(t.id(t.a));
             t.context.duplicateSelected();
         },
         QStringLiteral("Duplicate A"),
         [](StructureTest& t) {
             ASSERT_EQ(t.scene.roots().size(), 4u);
             // The copy stands directly after its source, at index 1 between A and B, not at the
             // end of the roots.
             const Entity copy = t.scene.roots()[1];
             EXPECT_EQ(t.scene.nameOf(copy), "A Copy");
             EXPECT_TRUE(t.mesh.has(t.scene.registry(), copy));
             EXPECT_EQ(t.context.selection(), std::vector<Uuid>{t.id(copy)});
         }},
        {"rename, trimmed", [](StructureTest& t) { t.context.renameEntity(t.id(t.a), QStringLiteral("  Hero ")); },
         QStringLiteral("Rename to Hero"), [](StructureTest& t) { EXPECT_EQ(t.scene.nameOf(t.a), "Hero"); }},
        {"reparent within the parent, counted as the caller sees the list",
         [](StructureTest& t) { EXPECT_TRUE(t.context.reparent(t.id(t.bChildren[1]), t.id(t.b), 3)); },
         QStringLiteral("Reparent B2"),
         [](StructureTest& t) {
             // Index 3 is counted with B2 still in B1, B2, B3, B4, so it means the place before
             // B4. Once B2 is taken out, the result is B1, B3, B2, B4.
             const auto& kids = t.bChildren;
             EXPECT_EQ(t.scene.childrenOf(t.b), (std::vector<Entity>{kids[0], kids[2], kids[1], kids[3]}));
         }},
        {"reparent to the top level, appended",
         [](StructureTest& t) { EXPECT_TRUE(t.context.reparent(t.id(t.bChildren[0]), Uuid(), -1)); },
         QStringLiteral("Reparent B1"), [](StructureTest& t) { EXPECT_EQ(t.scene.roots().back(), t.bChildren[0]); }},
        {"add a component with the window's hook in the same step",
         [](StructureTest& t) {
             // The hook's rename has to land in the same step as the new component: the loop
             // expects a single entry, and one undo must bring back the old name too.
             t.context.onComponentAdded = [](Scene& scene, Entity e, const ComponentDesc& desc) {
                 scene.rename(e, "Lit by " + desc.key);
             };
             t.context.addComponent(t.id(t.b), t.component("Light"));
         },
         QStringLiteral("Add Light"),
         [](StructureTest& t) {
             EXPECT_TRUE(t.component("Light").has(t.scene.registry(), t.b));
             EXPECT_EQ(t.scene.nameOf(t.b), "Lit by Light");
         }},
        {"remove a component", [](StructureTest& t) { t.context.removeComponent(t.id(t.a), t.mesh); },
         QStringLiteral("Remove Mesh Renderer"),
         [](StructureTest& t) { EXPECT_FALSE(t.mesh.has(t.scene.registry(), t.a)); }},
        {"a free edit",
         [](StructureTest& t) {
             // The callback changes the scene and a component directly, with no call that records
             // either change; the model has to turn both into one step.
             t.context.edit(QStringLiteral("Tidy Up"), [&](Scene& scene) {
                 scene.destroyEntity(t.bChildren[2]);
                 scene.registry().get<TransformComponent>(t.c).position.x = 4.0f;
             });
         },
         QStringLiteral("Tidy Up"),
         [](StructureTest& t) {
             EXPECT_EQ(t.scene.childrenOf(t.b).size(), 3u);
             // Column 3 of the matrix holds the translation. C is a root, so its world x equals
             // the local 4, and the row makes no transform update of its own.
             EXPECT_EQ(t.scene.worldMatrix(t.c)[3][0], 4.0f);
         }},
    };

    for (const StructureCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        StructureTest& t = *this;
        // An empty history per row lets the count of exactly one and the single undo below refer
        // to this row's edit.
        t.context.resetHistory();
        t.context.clearSelection();
        const std::string before = document();
        const auto handlesBefore = handles();

        QSignalSpy structure(&context, &EditorContext::structureChanged);
        testCase.act(t);
        // A lower bound only, since an edit may signal more than once.
        EXPECT_GE(structure.count(), 1);
        testCase.check(t);
        // Fatal, because with no step or several the undo below would not lead back to the
        // document taken before the edit.
        ASSERT_EQ(context.undoStack().count(), 1);
        EXPECT_EQ(context.undoStack().undoText(), testCase.label);
        const std::string after = document();
        const auto handlesAfter = handles();

        context.undoStack().undo();
        EXPECT_EQ(context.scene(), &scene);
        EXPECT_EQ(document(), before);
        const auto handlesUndone = handles();
        // Only entities that came through the edit with the same handle must still have it after
        // the undo. Deleted ones are left out, since undo creates them again: after deleting B,
        // just A and C are compared.
        for (const auto& [uuid, entity] : handlesBefore) {
            const auto kept = handlesAfter.find(uuid);
            if (kept != handlesAfter.end() && kept->second == entity) {
                EXPECT_EQ(handlesUndone.at(uuid), entity) << uuid.toString();
            }
        }

        context.undoStack().redo();
        EXPECT_EQ(document(), after);
        // Back to the fixture's scene for the next case.
        context.undoStack().undo();
        // The hook belongs to one row and would otherwise act on any component added later.
        t.context.onComponentAdded = nullptr;
        // Entities re-created by undo can have new handles, so the fixture's members are looked up
        // by identifier before the next row uses them.
        t.refreshHandles();
    }
}

// The history is not reset between rows, so the count of zero covers all the rows run so far.
TEST_F(StructureTest, EditsThatChangeNothingRecordNothing)
{
    const std::vector<StructureCase> cases = {
        {"rename to blanks",
         [](StructureTest& t) { t.context.renameEntity(t.id(t.a), QStringLiteral("   ")); },
         {},
         {}},
        {"rename to the same name in blanks",
         [](StructureTest& t) { t.context.renameEntity(t.id(t.a), QStringLiteral(" A  ")); },
         {},
         {}},
        {"rename a missing entity",
         [](StructureTest& t) { t.context.renameEntity(Uuid(5), QStringLiteral("X")); },
         {},
         {}},
        {"reparent under its own descendant",
         [](StructureTest& t) {
             // A refused move still signals the structure once, although it records no step. B1 is
             // a child of B, so accepting the move would close a cycle.
             QSignalSpy structure(&t.context, &EditorContext::structureChanged);
             EXPECT_FALSE(t.context.reparent(t.id(t.b), t.id(t.bChildren[0]), 0));
             EXPECT_EQ(structure.count(), 1);
         },
         {},
         {}},
        {"reparent to where it is",
         [](StructureTest& t) { EXPECT_TRUE(t.context.reparent(t.id(t.bChildren[1]), t.id(t.b), 1)); },
         {},
         {}},
        {"reparent a missing entity",
         [](StructureTest& t) { EXPECT_FALSE(t.context.reparent(Uuid(5), Uuid(), 0)); },
         {},
         {}},
        {"remove the transform",
         [](StructureTest& t) { t.context.removeComponent(t.id(t.a), t.component("Transform")); },
         {},
         {}},
        {"remove a component it lacks", [](StructureTest& t) { t.context.removeComponent(t.id(t.b), t.mesh); }, {}, {}},
        {"add a component it has", [](StructureTest& t) { t.context.addComponent(t.id(t.a), t.mesh); }, {}, {}},
        {"delete with nothing selected", [](StructureTest& t) { t.context.deleteSelected(); }, {}, {}},
        {"duplicate a missing entity",
         [](StructureTest& t) {
             // Selecting does not look the identifier up, so the missing entity is only noticed
             // when duplicating.
             t.context.select(Uuid(5));
             t.context.duplicateSelected();
         },
         {},
         {}},
        {"a free edit that changes nothing",
         [](StructureTest& t) { t.context.edit(QStringLiteral("Look"), [](Scene&) {}); },
         {},
         {}},
    };
    for (const StructureCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string before = document();
        testCase.act(*this);
        EXPECT_EQ(context.undoStack().count(), 0);
        EXPECT_EQ(document(), before);
        EXPECT_FALSE(context.isDirty());
    }
}

TEST_F(StructureTest, WithoutASceneEditsDoNothing)
{
    // Only the model lets go of the scene; the fixture still owns it, so identifiers can be read
    // and entities counted below.
    context.setScene(nullptr, false);
    EXPECT_EQ(context.createEntity(QStringLiteral("X"), {}, false), nullEntity);
    EXPECT_FALSE(context.reparent(id(a), Uuid(), 0));
    context.edit(QStringLiteral("Edit"), [](Scene&) { ADD_FAILURE() << "ran without a scene"; });
    EXPECT_EQ(context.undoStack().count(), 0);
    // The three roots and B's four children are all still there.
    EXPECT_EQ(scene.entityCount(), 7u);
}

} // namespace
} // namespace orvane::editor::test
