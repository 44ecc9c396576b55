// A guest's window on the X display that renames an entity in the Hierarchy with Return
// and leaves the session at once, the key and the leaving arriving as one burst of
// input: the rename reaches the host before the guest goes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/collab/SessionHost.h>
#include <orvane/core/Uuid.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/FindAction.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "SessionWindows.h"

namespace orvane::editor {
namespace {

class SessionKeysTest : public orvane::test::XvfbWindowTest {
protected:
    orvane::test::TempDir dir_;
    // The host identity is made in the user's data folder: this test's own.
    orvane::test::ScopedVariable dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    app::AppContext app_{app::AppOptions{}};
};

TEST_F(SessionKeysTest, AGuestsRenameConfirmedWithReturnRightBeforeGoingReachesTheHost)
{
    struct Way {
        const char* name;
        // Posts the way out right behind the Return key, before either is handled.
        std::function<void(EditorWindow&)> post;
        // The box the way out asks, if any, and its answer.
        std::function<std::unique_ptr<orvane::test::DialogAnswer>()> answer;
    };
    const Way ways[] = {
        {"Leave Session",
         [](EditorWindow& window) {
             QMetaObject::invokeMethod(orvane::test::findAction(window, "Leave Session"), &QAction::trigger,
                                       Qt::QueuedConnection);
         },
         [] { return nullptr; }},
        {"closing the window",
         [](EditorWindow& window) {
             QMetaObject::invokeMethod(
                 &window, [&window] { window.close(); }, Qt::QueuedConnection);
         },
         // The guest's copy of the scene is its own to save or not.
         [] {
             return std::make_unique<orvane::test::DialogAnswer>(
                 orvane::test::answerMessageBox("Unsaved changes", QMessageBox::Discard));
         }},
    };
    const Uuid crateId(std::uint64_t(42));
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto project = Project::create(dir_.path() / way.name, "Demo", ProjectTemplate::Empty);
        ASSERT_TRUE(project.has_value());
        auto guest = std::make_unique<EditorWindow>(app_, std::move(*project));
        guest->context().edit("Add", [&](Scene& scene) { scene.createEntity("Crate", crateId); });
        const std::unique_ptr<collab::SessionHost> host =
            hostWithoutWindow(*guest->editScene(), guest->project().rootDir());
        ASSERT_NE(host, nullptr);
        JoinedClient joined = joinSession(*host, QStringLiteral("Guest"));
        ASSERT_NE(joined.client, nullptr);
        guest->attachSession(std::move(joined.client), joined.scene, joined.sequence);
        ASSERT_TRUE(guest->inSession());
        guest->show();
        QApplication::setActiveWindow(guest.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(guest.get()));

        auto* dock = guest->findChild<QDockWidget*>(QStringLiteral("dock.hierarchy"));
        dock->raise();
        auto* tree = dock->findChild<QTreeView*>();
        const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                           QStringLiteral("Crate"), 1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        const QModelIndex crate = found.front();
        tree->setFocus(Qt::OtherFocusReason);
        tree->setCurrentIndex(crate);
        tree->edit(crate);
        auto* editor = tree->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, kSessionWaitMs));
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Renamed"));

        const auto answer = way.answer();
        QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
        way.post(*guest);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !guest->inSession(); }, kSessionWaitMs));
        if (answer != nullptr) {
            EXPECT_TRUE(answer->answered());
        }
        const auto scene = host->scene(0);
        ASSERT_TRUE(scene.has_value()) << "the host took no change";
        EXPECT_EQ(nameInDocument(scene->document, crateId), "Renamed");
    }
}

} // namespace
} // namespace orvane::editor
