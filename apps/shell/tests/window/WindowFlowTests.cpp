// The hub and editor windows of one process as a user moves between them: opening a
// project from the hub, closing it back to the hub, a second open, a project that does
// not load, and UI snapshots quitting over unsaved changes without a question.

#include <filesystem>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/hub/HubWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectRegistry.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "Application.h"

namespace orvane::app {
namespace {

namespace fs = std::filesystem;
using orvane::test::ScopedVariable;

constexpr int kWaitMs = 30000;
constexpr int kFlowLoopTimedOut = 98;
constexpr int kLaterLoopEnded = 97;

AppOptions checkedOptions()
{
    AppOptions options;
    options.validation = true;
    return options;
}

QAction* windowAction(QWidget& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text().remove('&') == text) {
            return action;
        }
    }
    return nullptr;
}

class WindowFlowTest : public orvane::test::XvfbWindowTest {
protected:
    fs::path project(const std::string& name)
    {
        Result<Project> created = Project::create(folder_.path() / name, name, ProjectTemplate::Empty);
        EXPECT_TRUE(created.has_value());
        return created ? created->descriptorPath() : fs::path();
    }

    orvane::test::TempDir folder_;
    ScopedVariable dataHome_{"XDG_DATA_HOME", (folder_.path() / "data").string()};
    ScopedVariable configHome_{"XDG_CONFIG_HOME", (folder_.path() / "config").string()};
    ScopedVariable noUpdateCheck_{"ORVANE_NO_UPDATE_CHECK", "1"};
    AppContext context_{checkedOptions()};
};

TEST_F(WindowFlowTest, OpeningFromTheHubShowsTheEditorAndCloseProjectBringsTheHubBack)
{
    const fs::path descriptor = project("Small");
    Application application(context_);
    application.showHub();
    ASSERT_NE(application.hub(), nullptr);
    EXPECT_TRUE(application.hub()->isVisible());

    emit application.hub()->openProjectRequested(toQString(descriptor));
    // The request is answered after the hub's own handler, not inside it.
    EXPECT_EQ(application.editor(), nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return application.editor() != nullptr && application.hub() == nullptr; }, kWaitMs));
    editor::EditorWindow* editor = application.editor();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->project().descriptorPath(), descriptor);
    ASSERT_FALSE(context_.recentProjects().entries().empty());
    EXPECT_EQ(context_.recentProjects().entries().front().path, descriptor);
    ProjectRegistry saved(ProjectRegistry::defaultStorageFile());
    ASSERT_TRUE(saved.load().has_value());
    ASSERT_FALSE(saved.entries().empty());
    EXPECT_EQ(saved.entries().front().path, descriptor);

    QPointer<editor::EditorWindow> closed = editor;
    QAction* closeProject = windowAction(*editor, "Close Project");
    ASSERT_NE(closeProject, nullptr);
    closeProject->trigger();
    EXPECT_EQ(application.editor(), nullptr);
    ASSERT_NE(application.hub(), nullptr);
    EXPECT_TRUE(application.hub()->isVisible());
    ASSERT_FALSE(closed.isNull());
    EXPECT_FALSE(closed->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }, kWaitMs)) << "the closed editor was not deleted";
}

TEST_F(WindowFlowTest, ASecondOpenLeavesTheFirstEditorOpenAndUntracked)
{
    const fs::path first = project("First");
    const fs::path second = project("Second");
    QPointer<editor::EditorWindow> untracked;
    {
        Application application(context_);
        ASSERT_TRUE(application.openEditor(toQString(first)));
        untracked = application.editor();
        ASSERT_TRUE(application.openEditor(toQString(second)));
        ASSERT_NE(application.editor(), nullptr);
        EXPECT_NE(application.editor(), untracked.data());
        EXPECT_EQ(application.editor()->project().descriptorPath(), second);
        ASSERT_FALSE(untracked.isNull());
        EXPECT_TRUE(untracked->isVisible());

        // Retiring the tracked one leaves the other alone.
        application.closeEditor();
        QTest::qWait(0);
        EXPECT_FALSE(untracked.isNull());
        EXPECT_TRUE(untracked->isVisible());
        ASSERT_NE(application.hub(), nullptr);
    }
    // The untracked window is no longer the Application's to delete.
    ASSERT_FALSE(untracked.isNull());
    delete untracked.data();
}

TEST_F(WindowFlowTest, AProjectThatDoesNotLoadFallsBackToTheHubWithItsReason)
{
    Application application(context_);
    QString seen;
    orvane::test::DialogAnswer answer("a \"Cannot open project\" box", orvane::test::DialogAnswer::Source::Modal,
                                      [&seen](QWidget& widget) -> std::string {
                                          auto* box = qobject_cast<QMessageBox*>(&widget);
                                          if (box == nullptr) {
                                              return "not a message box";
                                          }
                                          seen = box->windowTitle();
                                          box->button(QMessageBox::Ok)->click();
                                          return {};
                                      });
    EXPECT_FALSE(application.openEditor(toQString(folder_.path() / "Nowhere" / "Nowhere.orvane")));
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(seen, "Cannot open project");
    EXPECT_EQ(application.editor(), nullptr);
    ASSERT_NE(application.hub(), nullptr);
    EXPECT_TRUE(application.hub()->isVisible());
}

// Quitting closes the windows; a question would wait for an answer nobody gives and
// the loop would hit its limit. The quit ends that loop and no later one: the next
// loop of this process runs until it is told to end.
TEST_F(WindowFlowTest, SnapshotsQuitOverUnsavedChangesWithoutAsking)
{
    const fs::path descriptor = project("Dirty");
    {
        const ScopedVariable snapshot("ORVANE_UI_SNAPSHOT", (folder_.path() / "shot").string());
        const ScopedVariable delay("ORVANE_UI_SNAPSHOT_DELAY_MS", "500");
        const ScopedVariable quit("ORVANE_UI_SNAPSHOT_QUIT", "1");
        Application application(context_);
        ASSERT_TRUE(application.openEditor(toQString(descriptor)));
        application.editor()->resize(640, 400);
        application.editor()->context().setDirty(true);
        // Scoped, so it cannot fire into a later test of this process.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(kFlowLoopTimedOut); });
        limit.start(kWaitMs);
        EXPECT_EQ(QApplication::exec(), 0);
    }
    EXPECT_TRUE(fs::exists(folder_.path() / "shot_0.png"));
    EXPECT_FALSE(fs::exists(folder_.path() / "shot_1.png"));

    // As a later test would: wait a moment (events processed outside any loop), then
    // run a dialog's loop.
    QCoreApplication::processEvents();
    QEventLoop later;
    QTimer::singleShot(0, &later, [&later] { later.exit(kLaterLoopEnded); });
    EXPECT_EQ(later.exec(), kLaterLoopEnded) << "a quit outlived the loop it ended";
}

} // namespace
} // namespace orvane::app
