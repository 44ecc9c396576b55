// The selection: its invariants (no null, no repeats, the primary last), when it
// signals, pruning on a scene switch, and the roots of a selection.

#include <functional>
#include <string>
#include <vector>

#include <QSignalSpy>

#include "EditorContextFixture.h"

namespace orvane::editor::test {
namespace {

using SelectionTest = EditorContextTest;

// Each row starts from its own selection, runs one operation and compares the list, the primary
// and the number of signals. The primary is not listed in the row but taken from the end of the
// expected list.
TEST_F(SelectionTest, OperationsKeepTheInvariantsAndSignalOnlyOnChange)
{
    const Uuid idA = id(a);
    const Uuid idB = id(b);
    const Uuid idC = id(c);
    struct Case {
        const char* name;
        std::vector<Uuid> start;
        std::function<void(EditorContext&)> act;
        std::vector<Uuid> expected;
        int emitted;
    };
    // The signal follows the whole list, not just its primary: going from B, A to A alone emits
    // once although A was the primary before and after.
    const std::vector<Case> cases = {
        {"nulls and repeats dropped, last occurrence kept",
         {},
         [&](EditorContext& m) {
             // The null goes, and of the two A's the later one stays, so A, null, B, A becomes B,
             // A with A as the primary.
             m.setSelection({idA, Uuid(), idB, idA});
         },
         {idB, idA},
         1},
        {"the same selection again",
         {idB, idA},
         [&](EditorContext& m) {
             m.setSelection({idB, idA});
         },
         {idB, idA},
         0},
        {"select the sole selected entity", {idA}, [&](EditorContext& m) { m.select(idA); }, {idA}, 0},
        {"select the primary of two", {idB, idA}, [&](EditorContext& m) { m.select(idA); }, {idA}, 1},
        {"select null", {idA}, [&](EditorContext& m) { m.select(Uuid()); }, {}, 1},
        {"clear an empty selection", {}, [&](EditorContext& m) { m.clearSelection(); }, {}, 0},
        {"toggle the primary off", {idA, idB}, [&](EditorContext& m) { m.toggleSelected(idB); }, {idA}, 1},
        {"toggle another on", {idA}, [&](EditorContext& m) { m.toggleSelected(idC); }, {idA, idC}, 1},
        {"toggle null", {idA}, [&](EditorContext& m) { m.toggleSelected(Uuid()); }, {idA}, 0},
        {"identifiers are not looked up", {}, [&](EditorContext& m) { m.select(Uuid(99)); }, {Uuid(99)}, 1},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        context.setSelection(testCase.start);
        // The spy is made after the start selection is set, so that call's own signal is not
        // counted.
        QSignalSpy spy(&context, &EditorContext::selectionChanged);
        testCase.act(context);
        EXPECT_EQ(context.selection(), testCase.expected);
        const Uuid primary = testCase.expected.empty() ? Uuid() : testCase.expected.back();
        EXPECT_EQ(context.selectedUuid(), primary);
        // Fatal, because reading the first signal below needs one to be there.
        ASSERT_EQ(spy.count(), testCase.emitted);
        if (testCase.emitted == 1) {
            EXPECT_EQ(spy.front().front().value<Uuid>(), primary);
        }
        for (const Uuid selected : testCase.expected) {
            EXPECT_TRUE(context.isSelected(selected));
        }
    }
}

TEST_F(SelectionTest, SceneSwitchPrunesAndAlwaysSignalsInOrder)
{
    const Uuid gone(12345);
    std::vector<std::string> heard;
    QObject::connect(&context, &EditorContext::sceneReplaced, [&] { heard.push_back("scene"); });
    QObject::connect(&context, &EditorContext::selectionChanged,
                     [&](Uuid primary) { heard.push_back("selection " + primary.toString()); });

    // Identifiers are kept unchecked here, so the one that names no entity stays in the selection
    // until the scene switch prunes it.
    context.setSelection({id(a), gone});
    heard.clear();
    // The same scene object is passed again; the call still counts as a switch, here into play
    // mode.
    context.setScene(&scene, true);
    EXPECT_EQ(context.selection(), std::vector<Uuid>{id(a)});
    EXPECT_TRUE(context.isPlaying());
    EXPECT_EQ(heard, (std::vector<std::string>{"scene", "selection " + id(a).toString()}));

    // Nothing to prune: both signals all the same.
    heard.clear();
    context.setScene(&scene, false);
    EXPECT_EQ(heard, (std::vector<std::string>{"scene", "selection " + id(a).toString()}));

    context.setScene(nullptr, false);
    EXPECT_TRUE(context.selection().empty());
    EXPECT_EQ(context.selectedEntity(), nullEntity);
    EXPECT_FALSE(context.isSelected(id(a)));
}

TEST_F(SelectionTest, RootsSkipEntitiesUnderASelectedAncestorAndMissingOnes)
{
    // B2a lies two levels below B and its direct parent B2 is never selected, so finding B takes a
    // walk past the parent.
    const Entity grandchild = scene.createEntity("B2a", Uuid(), bChildren[1]);
    context.setSelection({id(grandchild), id(c), Uuid(777), id(b), id(bChildren[0])});
    // B2a and B1 fall away under B and 777 matches no entity; C and B remain in selection order,
    // not scene order.
    EXPECT_EQ(context.selectedRoots(), (std::vector<Entity>{c, b}));
    // The primary is still the last one selected, even though it is not among the roots.
    EXPECT_EQ(context.selectedEntity(), bChildren[0]);

    // With B unselected, neither entity has a selected ancestor: B1 is only a sibling of B2a's
    // parent.
    context.setSelection({id(grandchild), id(bChildren[0])});
    EXPECT_EQ(context.selectedRoots(), (std::vector<Entity>{grandchild, bChildren[0]}));
}

} // namespace
} // namespace orvane::editor::test
