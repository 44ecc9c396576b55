// A hostile participant's patch in a live session between editor windows of one
// process over 127.0.0.1: one patch that adds a parent chain 40,000 deep. It runs in
// the release build, not under the sanitizers with the other session tests: 40,000
// entities passing through the host and two windows take the sanitizer build close
// to a minute and a gigabyte, the release build a few seconds.

#include <cstdint>
#include <filesystem>
#include <memory>

#include <QDockWidget>
#include <QTest>
#include <QTreeView>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/collab/CollabClient.h>
#include <orvane/core/Uuid.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "SessionWindows.h"

namespace orvane::editor {
namespace {

class SessionChainTest : public orvane::test::XvfbWindowTest {
protected:
    std::unique_ptr<EditorWindow> open(const char* folder)
    {
        auto project = Project::create(dir_.path() / folder, "Demo", ProjectTemplate::Empty);
        EXPECT_TRUE(project.has_value());
        return std::make_unique<EditorWindow>(app_, std::move(*project));
    }

    orvane::test::TempDir dir_;
    // The host identity is made in the user's data folder: this test's own.
    orvane::test::ScopedVariable dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    app::AppContext app_{app::AppOptions{}};
};

// One participant sends one patch that adds a parent chain 40,000 deep: the host
// applies and relays it, and the hosting and the joined window both take it, show it
// in their hierarchies and stay in the session.
TEST_F(SessionChainTest, AChainFortyThousandDeepFromAPeerReachesHostAndGuest)
{
    constexpr int kDepth = 40'000;
    auto host = open("Host");
    hostOnLoopback(*host);
    auto guest = open("Guest");
    JoinedClient joined = joinSession(*host, QStringLiteral("Guest"));
    guest->attachSession(std::move(joined.client), joined.scene, joined.sequence);
    const std::uint64_t before = host->editScene()->entityCount();

    ScenePatch chain;
    chain.upserts.reserve(kDepth);
    for (int i = 0; i < kDepth; ++i) {
        nlohmann::json record = {{"uuid", Uuid(0x7000'0000u + i + 1).toString()}, {"full", true}, {"index", 0}};
        if (i > 0) {
            record["parent"] = Uuid(0x7000'0000u + i).toString();
        }
        chain.upserts.push_back(std::move(record));
    }
    JoinedClient sender = joinSession(*host, QStringLiteral("Sender"));
    sender.client->sendPatch(chain);

    const auto holdsTheChain = [&](const EditorWindow& window) {
        return window.editScene()->entityCount() == before + kDepth;
    };
    // 40,000 entities pass through the host and two windows of this one process.
    constexpr int kChainWaitMs = 60000;
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdsTheChain(*host) && holdsTheChain(*guest); }, kChainWaitMs));
    const Uuid bottom(0x7000'0000u + kDepth);
    for (EditorWindow* window : {host.get(), guest.get()}) {
        SCOPED_TRACE(window == host.get() ? "host" : "guest");
        window->context().select(bottom);
        auto* hierarchy = window->findChild<QDockWidget*>(QStringLiteral("dock.hierarchy"))->findChild<QTreeView*>();
        ASSERT_NE(hierarchy, nullptr);
        EXPECT_EQ(static_cast<std::uint64_t>(hierarchy->model()->rowCount()), window->editScene()->entityCount());
        EXPECT_EQ(hierarchy->currentIndex().row(), kDepth - 1); // the chain went first
        EXPECT_TRUE(window->inSession());
    }
}

} // namespace
} // namespace orvane::editor
