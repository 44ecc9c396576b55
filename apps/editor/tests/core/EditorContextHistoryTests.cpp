// The history as a whole: the dirty flag following the saved step, patches from
// outside the history, and a long random run of edits that undoes to the start and
// redoes to the end.

#include <algorithm>
#include <chrono>
#include <random>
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

// One random edit through the model, of every kind it records.
void randomEdit(HistoryTest& t, std::mt19937& random)
{
    const auto all = t.handles();
    std::vector<Uuid> ids;
    for (const auto& entry : all) {
        ids.push_back(entry.first);
    }
    std::sort(ids.begin(), ids.end());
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
        if (all.size() > 3) {
            m.setSelection({pick(), pick()});
            m.deleteSelected();
        }
        break;
    case 2:
        if (all.size() < 40) {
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
    case 7:
        m.setField(pick(), t.mesh, t.roughness, static_cast<float>(number(10)) / 10.0f);
        break;
    case 8:
        m.setSelection({pick(), pick(), pick()});
        m.setFieldOnSelection(light, *light.findField("intensity"), static_cast<float>(number(5)));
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

TEST_F(HistoryTest, ARandomRunUndoesToTheStartAndRedoesToTheEnd)
{
    context.undoStack().setUndoLimit(0); // every step kept, to walk back to the start
    const std::string start = document();
    std::mt19937 random(20261214);
    for (int i = 0; i < 500; ++i) {
        randomEdit(*this, random);
    }
    const std::string end = document();
    const int endIndex = context.undoStack().index();
    ASSERT_GT(endIndex, 100);

    context.undoStack().setIndex(0);
    EXPECT_EQ(document(), start);
    context.undoStack().setIndex(endIndex);
    EXPECT_EQ(document(), end);
}

} // namespace
} // namespace orvane::editor::test
