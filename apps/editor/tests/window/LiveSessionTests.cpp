// The live-session topic on its own, over a bare main window, editing model, viewport
// client and session panel: what it asks of the window (stop play before a session,
// say when one began, the join question) and what it shows (commands, chip), while
// hosting alone on 127.0.0.1 and after leaving.

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/collab/CollabPanel.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "LiveSession.h"
#include "WindowActions.h"

namespace orvane::editor {
namespace {

constexpr int kSessionWaitMs = 10000;

class LiveSessionObjectTest : public orvane::test::WindowTest {
protected:
    LiveSessionObjectTest()
    {
        context_.setScene(edit_.get(), false);
        session_ = new LiveSession(window_, app_, project_, assets_, context_, client_, *panel_,
                                   {.editScene = [this] { return edit_.get(); },
                                    .beforeSession = [this] { calls_.push_back("before"); },
                                    .began = [this] { calls_.push_back("began"); },
                                    .join = [this] { calls_.push_back("join"); }});
        session_->registerActions(actions_);
        QObject::connect(session_, &LiveSession::stateChanged, [this] { chips_.push_back(session_->chipText()); });
    }
    ~LiveSessionObjectTest() override { delete session_; }

    bool enabled(const char* id) const { return window_.findChild<QAction*>(QString::fromLatin1(id))->isEnabled(); }

    orvane::test::TempDir dir_;
    // The host identity is made in the user's data folder: this test's own.
    orvane::test::ScopedVariable dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    app::AppContext app_{app::AppOptions{}};
    Project project_ = *Project::create(dir_.path() / "Demo", "Demo", ProjectTemplate::Empty);
    AssetLibrary assets_{project_.rootDir()};
    std::unique_ptr<Scene> edit_ = createTemplateScene(ProjectTemplate::Empty);
    EditorContext context_;
    EditorViewportClient client_{context_};
    QMainWindow window_;
    collab::CollabPanel* panel_ = new collab::CollabPanel(&window_);
    WindowActions actions_{window_};
    LiveSession* session_ = nullptr;
    std::vector<std::string> calls_;
    std::vector<QString> chips_;
};

TEST_F(LiveSessionObjectTest, HostingAloneStopsPlayFirstAndLeavingTakesEverythingBack)
{
    EXPECT_TRUE(enabled("session.host"));
    EXPECT_TRUE(enabled("session.join"));
    EXPECT_FALSE(enabled("session.leave"));

    SessionHostOptions options;
    options.port = 0;
    options.localOnly = true;
    options.displayName = QStringLiteral("Host");
    ASSERT_TRUE(session_->startHosting(options).has_value());
    // Hosting starts before its own join is admitted: play stops at once and again as
    // the session begins, and the window hears of the session only then.
    EXPECT_EQ(calls_, std::vector<std::string>{"before"});
    EXPECT_FALSE(session_->active());
    EXPECT_FALSE(enabled("session.host"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session_->active(); }, kSessionWaitMs));
    EXPECT_EQ(calls_, (std::vector<std::string>{"before", "before", "began"}));
    EXPECT_EQ(session_->chipText(), "● HOSTING · 1 person(s)");
    EXPECT_EQ(chips_.back(), session_->chipText());
    EXPECT_EQ(window_.statusBar()->currentMessage(), "Hosting a live session.");
    EXPECT_TRUE(enabled("session.leave"));
    EXPECT_FALSE(enabled("session.join"));

    // The panel asks through the commands: alone, leaving asks nothing.
    emit panel_->leaveRequested();
    EXPECT_FALSE(session_->active());
    EXPECT_EQ(session_->server(), nullptr);
    EXPECT_EQ(session_->client(), nullptr);
    EXPECT_EQ(chips_.back(), QString());
    EXPECT_EQ(window_.statusBar()->currentMessage(), "You left the session.");
    EXPECT_TRUE(enabled("session.host"));
    EXPECT_FALSE(enabled("session.leave"));

    emit panel_->joinRequested();
    EXPECT_EQ(calls_.back(), "join");
}

} // namespace
} // namespace orvane::editor
