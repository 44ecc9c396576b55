// The history as a whole: the dirty flag following the saved step, patches from
// outside the history, values beyond their fields' ranges around structural steps, and
// random runs of edits whose every undo and redo gives back its step's document.

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <QSignalSpy>

#include <orvane/core/LogLevel.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/test/LogCapture.h>

#include "EditorContextFixture.h"

namespace orvane::editor::test {
namespace {

using HistoryTest = EditorContextTest;

std::vector<bool> flags(const QSignalSpy& spy)
{
    std::vector<bool> result;
    for (const QList<QVariant>& arguments : spy) {
        result.push_back(arguments.front().toBool());
    }
    return result;
}

TEST_F(HistoryTest, DirtyFollowsTheSavedStep)
{
    QSignalSpy dirty(&context, &EditorContext::dirtyChanged);
    context.markSaved();
    context.renameEntity(id(a), QStringLiteral("Hero"));
    context.undoStack().undo();
    EXPECT_EQ(flags(dirty), (std::vector<bool>{true, false}));
    EXPECT_FALSE(context.isDirty());

    // Saved after the edit: undoing away from it dirties, redoing back cleans.
    context.undoStack().redo();
    context.markSaved();
    context.undoStack().undo();
    EXPECT_TRUE(context.isDirty());
    context.undoStack().redo();
    EXPECT_FALSE(context.isDirty());

    // While playing the clean state says nothing about the edit scene.
    context.renameEntity(id(a), QStringLiteral("Villain"));
    context.setScene(&scene, true);
    dirty.clear();
    context.undoStack().undo();
    EXPECT_TRUE(context.isDirty());
    EXPECT_EQ(dirty.count(), 0);
    context.setScene(&scene, false);

    context.resetHistory();
    EXPECT_EQ(context.undoStack().count(), 0);
    EXPECT_TRUE(context.undoStack().isClean());
    EXPECT_FALSE(context.isDirty());
    EXPECT_EQ(flags(dirty), std::vector<bool>{false});
}

// A change the file lacks that no step made (another participant's) keeps the scene
// unsaved whichever way the history moves back to its saved step; only a save or a new
// history ends that.
TEST_F(HistoryTest, AChangeOutsideTheHistoryLeavesTheSavedStepOutOfReach)
{
    struct Way {
        const char* name;
        std::function<void()> beforeTheChange;
        std::function<void()> backToTheSavedStep;
    };
    const Way ways[] = {
        {"an own edit after the save, undone", [&] { context.renameEntity(id(b), QStringLiteral("Own")); },
         [&] { context.undoStack().undo(); }},
        {"an own edit saved and undone, redone",
         [&] {
             context.renameEntity(id(b), QStringLiteral("Saved"));
             context.markSaved();
             context.undoStack().undo();
         },
         [&] { context.undoStack().redo(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        context.resetHistory();
        way.beforeTheChange();
        context.markChangedOutsideHistory();
        EXPECT_TRUE(context.isDirty());
        way.backToTheSavedStep();
        EXPECT_TRUE(context.isDirty());
        EXPECT_FALSE(context.undoStack().isClean());
        // The local history itself still works both ways.
        EXPECT_TRUE(context.undoStack().canUndo() || context.undoStack().canRedo());
    }

    context.markSaved();
    EXPECT_FALSE(context.isDirty());
    context.renameEntity(id(c), QStringLiteral("After the save"));
    context.undoStack().undo();
    EXPECT_FALSE(context.isDirty()) << "a save makes its step the saved one again";

    context.markChangedOutsideHistory();
    context.resetHistory();
    EXPECT_FALSE(context.isDirty());
}

TEST_F(HistoryTest, SetDirtySignalsOnlyChanges)
{
    QSignalSpy dirty(&context, &EditorContext::dirtyChanged);
    context.setDirty(false);
    context.setDirty(true);
    context.setDirty(true);
    context.markSaved();
    context.markSaved();
    EXPECT_EQ(flags(dirty), (std::vector<bool>{true, false}));
}

TEST_F(HistoryTest, APartlyFailingPatchIsLoggedAndTheRestApplied)
{
    context.setSelection({id(a), id(c)});
    context.setDirty(true);
    ScenePatch patch;
    patch.removals.push_back(id(c));
    patch.upserts.push_back(nlohmann::json{{"uuid", id(a).toString()}, {"full", 3}});
    patch.name = "Renamed";

    orvane::test::LogCapture log;
    QSignalSpy selection(&context, &EditorContext::selectionChanged);
    QSignalSpy structure(&context, &EditorContext::structureChanged);
    QSignalSpy values(&context, &EditorContext::valuesChanged);
    QSignalSpy dirty(&context, &EditorContext::dirtyChanged);
    context.applyPatch(patch);

    const auto errors = log.texts(LogLevel::Error, "Editor");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().rfind("scene change only partly applied: ", 0), 0u) << errors.front();
    EXPECT_EQ(scene.findByUuid(id(c)), nullEntity);
    EXPECT_EQ(scene.name(), "Renamed");
    EXPECT_EQ(context.selection(), std::vector<Uuid>{id(a)});
    ASSERT_EQ(selection.count(), 1);
    EXPECT_EQ(selection.front().front().value<Uuid>(), id(a));
    EXPECT_EQ(structure.count(), 1);
    EXPECT_EQ(values.count(), 1);
    EXPECT_EQ(context.undoStack().count(), 0);
    EXPECT_EQ(dirty.count(), 0);
    EXPECT_TRUE(context.isDirty());

    // An empty patch is no change at all.
    context.applyPatch(ScenePatch{});
    EXPECT_EQ(structure.count(), 1);
}

// Where two documents first differ, as "line N: <got> | <expected>"; empty when they
// are equal, so that a failure shows the line that differs, not two whole documents.
std::string firstDifference(const std::string& got, const std::string& expected)
{
    std::istringstream gotLines(got);
    std::istringstream expectedLines(expected);
    std::string a;
    std::string b;
    for (int line = 1;; ++line) {
        const bool moreGot = static_cast<bool>(std::getline(gotLines, a));
        const bool moreExpected = static_cast<bool>(std::getline(expectedLines, b));
        if (!moreGot && !moreExpected) {
            return {};
        }
        if (!moreGot || !moreExpected || a != b) {
            return "line " + std::to_string(line) + ": " + (moreGot ? a : "(end)") + " | " +
                   (moreExpected ? b : "(end)");
        }
    }
}

// Values beyond a field's range, set through each way the model takes values, come
// back from structural steps around them as they were set: the model keeps them at
// the field's bound, which scene patches carry unchanged.
TEST_F(HistoryTest, ValuesSetBeyondTheirRangeComeBackFromStructuralStepsAsSet)
{
    const FieldDesc& position = *component("Transform").findField("position");
    struct Setter {
        const char* name;
        std::function<void(HistoryTest&)> set;
        const FieldDesc& field;
        FieldValue kept;
    };
    const Setter setters[] = {
        {"setField",
         [](HistoryTest& t) { EXPECT_TRUE(t.context.setField(t.id(t.a), t.mesh, t.roughness, 0.0f).has_value()); },
         roughness, 0.02f},
        {"setFieldOnSelection",
         [](HistoryTest& t) {
             t.context.select(t.id(t.a));
             EXPECT_TRUE(t.context.setFieldOnSelection(t.mesh, t.roughness, 7.0f).has_value());
         },
         roughness, 1.0f},
        {"a structural edit's own write",
         [](HistoryTest& t) {
             t.context.edit(QStringLiteral("Polish"), [&t](Scene& scene) {
                 t.roughness.set(scene.registry(), scene.findByUuid(t.id(t.a)), FieldValue(-3.0f));
             });
         },
         roughness, 0.02f},
        {"commitTransform",
         [](HistoryTest& t) {
             auto& transform = t.scene.registry().get<TransformComponent>(t.a);
             const TransformComponent before = transform;
             transform.position.x = 2.5e6f;
             t.context.commitTransform(t.id(t.a), QStringLiteral("Move"), before);
         },
         position, glm::vec3(1e6f, 0.0f, 0.0f)},
    };
    // Each row runs its steps and answers the document they should leave.
    struct Steps {
        const char* name;
        std::function<std::string(HistoryTest&)> run;
    };
    const Steps steps[] = {
        {"delete, undo",
         [](HistoryTest& t) {
             std::string expected = t.document();
             t.context.select(t.id(t.a));
             t.context.deleteSelected();
             t.context.undoStack().undo();
             return expected;
         }},
        {"remove a component, undo",
         [](HistoryTest& t) {
             std::string expected = t.document();
             t.context.removeComponent(t.id(t.a), t.mesh);
             t.context.undoStack().undo();
             return expected;
         }},
        {"duplicate, undo, redo",
         [](HistoryTest& t) {
             t.context.select(t.id(t.a));
             t.context.duplicateSelected();
             std::string expected = t.document();
             t.context.undoStack().undo();
             t.context.undoStack().redo();
             return expected;
         }},
    };
    const std::string start = document();
    for (const Setter& setter : setters) {
        for (const Steps& step : steps) {
            SCOPED_TRACE(std::string(setter.name) + ", then " + step.name);
            setter.set(*this);
            EXPECT_EQ(setter.field.get(scene.registry(), a), setter.kept);
            const std::string expected = step.run(*this);
            EXPECT_EQ(firstDifference(document(), expected), "");
            context.undoStack().setIndex(0);
            EXPECT_EQ(firstDifference(document(), start), "");
            refreshHandles();
        }
    }
}

// The entities in document order: a walk that picks them by place takes the same
// path in every process, whatever identifiers they were given.
std::vector<Uuid> inOrder(const Scene& scene)
{
    std::vector<Uuid> ids;
    std::vector<Entity> pending(scene.roots().rbegin(), scene.roots().rend());
    while (!pending.empty()) {
        const Entity entity = pending.back();
        pending.pop_back();
        ids.push_back(scene.uuidOf(entity));
        const auto& children = scene.childrenOf(entity);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return ids;
}

// One random edit through the model, of every kind it records, or an undo.
void randomEdit(HistoryTest& t, std::mt19937& random)
{
    const std::vector<Uuid> ids = inOrder(t.scene);
    const auto pick = [&]() -> Uuid {
        return ids.empty() ? Uuid() : ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(random)];
    };
    const auto number = [&](int limit) { return std::uniform_int_distribution<int>(0, limit)(random); };
    const ComponentDesc& light = t.component("Light");
    EditorContext& m = t.context;
    switch (number(11)) {
    case 0:
        m.select(pick());
        m.createEntity(QStringLiteral("New %1").arg(number(99)), {}, number(1) == 1);
        break;
    case 1:
        if (ids.size() > 3) {
            m.setSelection({pick(), pick()});
            m.deleteSelected();
        }
        break;
    case 2:
        if (ids.size() < 20) {
            m.setSelection({pick()});
            m.duplicateSelected();
        }
        break;
    case 3:
        m.renameEntity(pick(), QStringLiteral("Name %1").arg(number(20)));
        break;
    case 4:
        m.reparent(pick(), number(3) == 0 ? Uuid() : pick(), number(4) - 1);
        break;
    case 5:
        m.addComponent(pick(), number(1) == 0 ? light : t.mesh);
        break;
    case 6:
        m.removeComponent(pick(), number(1) == 0 ? light : t.mesh);
        break;
    case 7: // -0.2 and 1.4 lie beyond the roughness range
        (void)m.setField(pick(), t.mesh, t.roughness, static_cast<float>(number(4)) * 0.4f - 0.2f);
        break;
    case 8:
        m.setSelection({pick(), pick(), pick()});
        (void)m.setFieldOnSelection(light, *light.findField("intensity"), static_cast<float>(number(5)));
        break;
    case 9:
        m.setEnvironment(number(1) == 0 ? QStringLiteral("Fog") : QStringLiteral("Exposure"),
                         [&](EnvironmentSettings& s) {
                             s.fogDensity = static_cast<float>(number(10)) / 100.0f;
                             s.exposure = static_cast<float>(number(10)) / 10.0f;
                         });
        break;
    case 10:
        if (const Entity entity = t.scene.findByUuid(pick()); entity != nullEntity) {
            auto& transform = t.scene.registry().get<TransformComponent>(entity);
            const TransformComponent before = transform;
            transform.position.x += static_cast<float>(number(4));
            m.commitTransforms(QStringLiteral("Move"), {{t.scene.uuidOf(entity), before}});
        }
        break;
    default:
        m.undoStack().undo(); // later edits drop what this undid
        break;
    }
    t.advance(std::chrono::milliseconds(number(1500)));
}

// Random runs of edits and undos, each seed one path: every undo, during the run and
// from its end back to the start, gives back the document from before its step, and
// every redo the one after it.
class RandomHistoryTest : public HistoryTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(RandomHistoryTest, EveryUndoAndRedoGivesBackItsStepsDocument)
{
    context.undoStack().setUndoLimit(0); // every step kept, to walk back to the start
    std::mt19937 random(GetParam());
    // The document at each index of the undo stack.
    std::vector<std::string> documents{document()};
    for (int i = 0; i < 150; ++i) {
        const int before = context.undoStack().index();
        randomEdit(*this, random);
        const auto index = static_cast<std::size_t>(context.undoStack().index());
        if (static_cast<int>(index) < before) {
            ASSERT_EQ(firstDifference(document(), documents[index]), "") << "undo during the run, edit " << i;
        } else {
            documents.resize(index + 1);
            documents[index] = document();
        }
    }
    const int end = context.undoStack().index();
    ASSERT_GT(end, 50);
    for (int index = end; index > 0; --index) {
        context.undoStack().undo();
        ASSERT_EQ(firstDifference(document(), documents[static_cast<std::size_t>(index - 1)]), "")
            << "undo to index " << index - 1;
    }
    for (int index = 1; index <= end; ++index) {
        context.undoStack().redo();
        ASSERT_EQ(firstDifference(document(), documents[static_cast<std::size_t>(index)]), "")
            << "redo to index " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomHistoryTest, ::testing::Range(std::uint32_t{1}, std::uint32_t{9}));

} // namespace
} // namespace orvane::editor::test
