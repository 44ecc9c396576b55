// Editor windows in a live session on the X display, renaming in the Hierarchy: a
// guest's rename confirmed with Return right before it leaves reaches the host, the
// key and the leaving arriving as one burst of input; and a rename being typed, on the
// host or on a guest, outlives the other participants' changes to the scene around it,
// but not one that deletes its entity.

#include <cstdint>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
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
#include <orvane/scene/ScenePatch.h>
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

// The Hierarchy's rename field, on the host and on a guest, stays open on its entity
// with the text and the cursor the user left while another participant renames and
// adds entities around it, and moves that very entity under one the user collapsed;
// Return then renames it everywhere. Another rename
// interrupted by the peer deleting its entity closes with a word in the status bar and
// renames nothing.
TEST_F(SessionKeysTest, ARenameBeingTypedOutlivesOtherParticipantsChanges)
{
    const Uuid crateId(std::uint64_t(42));
    const Uuid lampId(std::uint64_t(43));
    const Uuid treeId(std::uint64_t(44));
    const Uuid boxId(std::uint64_t(77));
    for (const bool hosting : {true, false}) {
        SCOPED_TRACE(hosting ? "on the host" : "on a guest");
        auto project = Project::create(dir_.path() / (hosting ? "Host" : "Guest"), "Demo", ProjectTemplate::Empty);
        ASSERT_TRUE(project.has_value());
        auto window = std::make_unique<EditorWindow>(app_, std::move(*project));
        window->context().edit("Add", [&](Scene& scene) {
            scene.createEntity("Crate", crateId);
            const Entity lamp = scene.createEntity("Lamp", lampId);
            scene.createEntity("Tree", treeId, lamp);
        });
        std::unique_ptr<collab::SessionHost> separateHost;
        if (hosting) {
            hostOnLoopback(*window);
        } else {
            separateHost = hostWithoutWindow(*window->editScene(), window->project().rootDir());
            ASSERT_NE(separateHost, nullptr);
            JoinedClient joined = joinSession(*separateHost, QStringLiteral("Guest"));
            ASSERT_TRUE(joined.admitted);
            window->attachSession(std::move(joined.client), joined.scene, joined.sequence);
        }
        collab::SessionHost& host = hosting ? *window->sessionServer() : *separateHost;
        JoinedClient peer = joinSession(host, QStringLiteral("Peer"));
        ASSERT_TRUE(peer.admitted);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

        const Scene& scene = *window->editScene();
        const auto nameOf = [&](Uuid id) {
            const Entity entity = scene.findByUuid(id);
            return isNull(entity) ? std::string("(none)") : scene.nameOf(entity);
        };
        // The peer's change, once this window took it.
        const auto peerChanges = [&](const ScenePatch& change, const std::function<bool()>& taken) {
            peer.client->sendPatch(change);
            ASSERT_TRUE(peer.client->waitForEchoes(std::chrono::milliseconds(kSessionWaitMs)));
            ASSERT_TRUE(QTest::qWaitFor(taken, kSessionWaitMs));
        };
        auto* dock = window->findChild<QDockWidget*>(QStringLiteral("dock.hierarchy"));
        dock->raise();
        auto* tree = dock->findChild<QTreeView*>();
        // The rename field: the line edit of the tree that has the focus.
        const auto field = [&]() -> QLineEdit* {
            auto* focus = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return focus != nullptr && tree->isAncestorOf(focus) ? focus : nullptr;
        };
        // The field is open and has the focus, once the window is active again (the X
        // server may hand the activation around as windows come and go).
        const auto fieldStaysOpen = [&] { return QTest::qWaitFor([&] { return field() != nullptr; }, kSessionWaitMs); };
        const auto startRenaming = [&](Uuid id) {
            const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                               QString::fromStdString(nameOf(id)), 1, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            tree->setFocus(Qt::OtherFocusReason);
            tree->setCurrentIndex(found.front());
            tree->edit(found.front());
            ASSERT_TRUE(QTest::qWaitFor([&] { return field() != nullptr; }, kSessionWaitMs));
            field()->selectAll();
        };

        // The user keeps the lamp's children out of sight.
        tree->setFocus(Qt::OtherFocusReason);
        tree->setCurrentIndex(
            tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Lamp")).front());
        QTest::keyClick(tree, Qt::Key_Left);
        ASSERT_TRUE(tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Tree")).empty());

        startRenaming(crateId);
        QTest::keyClicks(field(), QStringLiteral("Ren"));
        ScenePatch rename;
        rename.upserts.push_back({{"uuid", lampId.toString()}, {"name", "Lamp 1"}});
        peerChanges(rename, [&] { return nameOf(lampId) == "Lamp 1"; });
        ASSERT_NE(field(), nullptr) << "the field closed at a rename of another entity";
        QTest::keyClicks(field(), QStringLiteral("amed"));
        ScenePatch add;
        add.upserts.push_back({{"uuid", boxId.toString()}, {"full", true}, {"index", 0}, {"name", "Box"}});
        peerChanges(add, [&] { return nameOf(boxId) == "Box"; });
        ASSERT_TRUE(fieldStaysOpen()) << "the field closed at a new entity";
        QTest::keyClick(field(), Qt::Key_Home);
        ScenePatch move;
        move.upserts.push_back({{"uuid", crateId.toString()}, {"move", {{"parent", lampId.toString()}, {"index", 0}}}});
        peerChanges(move, [&] { return scene.parentOf(scene.findByUuid(crateId)) == scene.findByUuid(lampId); });
        ASSERT_TRUE(fieldStaysOpen()) << "the field closed when its entity moved out of sight";
        QTest::keyClicks(field(), QStringLiteral("X"));
        EXPECT_EQ(field()->text(), "XRenamed");
        QTest::keyClick(field(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return nameOf(crateId) == "XRenamed"; }, kSessionWaitMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto shared = host.scene(0);
                return shared && nameInDocument(shared->document, crateId) == "XRenamed";
            },
            kSessionWaitMs));

        startRenaming(lampId);
        QTest::keyClicks(field(), QStringLiteral("Gone"));
        ScenePatch removal;
        removal.removals.push_back(lampId);
        peerChanges(removal, [&] { return nameOf(lampId) == "(none)"; });
        EXPECT_EQ(field(), nullptr);
        for (const QLineEdit* shown : tree->viewport()->findChildren<QLineEdit*>()) {
            EXPECT_FALSE(shown->isVisible()) << "a rename field is still open";
        }
        EXPECT_EQ(window->statusBar()->currentMessage(), "\u201cLamp 1\u201d was deleted while you were renaming it.");
        QCoreApplication::processEvents();
        const auto shared = host.scene(0);
        ASSERT_TRUE(shared.has_value());
        EXPECT_EQ(shared->document.dump().find("Gone"), std::string::npos);

        // The guest's window has its own copy of the scene to keep or not.
        std::vector<orvane::test::DialogAnswer> answers;
        if (hosting) {
            answers.push_back(orvane::test::answerMessageBox("End Session", QMessageBox::Yes));
        }
        answers.push_back(orvane::test::answerMessageBox("Unsaved changes", QMessageBox::Discard));
        EXPECT_TRUE(window->close());
        for (const auto& answer : answers) {
            EXPECT_TRUE(answer.answered());
        }
    }
}

} // namespace
} // namespace orvane::editor
