// Ending live sessions on scenes large enough that a window runs behind: a host
// whose window has yet to work through its guests' changes ends, and closes, with
// all of them; a guest that leaves right after an edit leaves it with the host. The
// live-session topic runs over a bare main window, as in LiveSessionTests.cpp. These
// run in the release build, not under the sanitizers with the other session tests:
// tens of thousands of entities passing through hosts, guests and windows take the
// sanitizer build close to a minute, the release build a few seconds.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QEventLoop>
#include <QThread>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <orvane/collab/Address.h>
#include <orvane/collab/CollabClient.h>
#include <orvane/collab/CollabPanel.h>
#include <orvane/collab/SessionHost.h>
#include <orvane/core/Uuid.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "LiveSession.h"
#include "SessionWindows.h"
#include "TopicWindow.h"

namespace orvane::editor {
namespace {

// Hosting or joining a scene of tens of thousands of entities: a join of 40,000 took
// 21 s on two cores beside two busy loops, and a loaded machine gives each program a
// fraction of that. A wait that succeeds returns at once.
constexpr int kLargeSceneWaitMs = 4 * 60 * 1000;

std::string nameIn(const Scene& scene, Uuid id)
{
    return scene.nameOf(scene.findByUuid(id));
}

// A guest on a thread of its own that renames entities, one patch each, as soon as it
// joined, and counts the renames the host echoed. The test's thread, where a hosting
// window lives, serves no event while it waits for them: that window falls behind by
// every one.
class RenamingGuest {
public:
    RenamingGuest(const collab::Address& address, std::vector<Uuid> entities)
        : thread_(QThread::create([this, address, entities] {
              collab::CollabClient client;
              QObject::connect(&client, &collab::CollabClient::joined, [&] {
                  for (const Uuid id : entities) {
                      ScenePatch rename;
                      rename.upserts.push_back({{"uuid", id.toString()}, {"name", renamed(id)}});
                      client.sendPatch(rename);
                  }
              });
              QObject::connect(&client, &collab::CollabClient::patchReceived,
                               [&](const ScenePatch&, int from, unsigned long long) {
                                   if (from == client.id()) {
                                       const std::lock_guard lock(mutex_);
                                       ++echoed_;
                                       counted_.notify_all();
                                   }
                               });
              client.connectTo(address, QStringLiteral("Guest"), {});
              QEventLoop loop;
              loop.exec(); // until the thread is told to quit
          }))
    {
        thread_->start();
    }
    ~RenamingGuest()
    {
        thread_->quit();
        thread_->wait();
    }
    RenamingGuest(const RenamingGuest&) = delete;
    RenamingGuest& operator=(const RenamingGuest&) = delete;

    static std::string renamed(Uuid id) { return "Renamed " + id.toString(); }

    // The renames echoed so far, once `count` were or `bound` passed.
    int echoed(int count, std::chrono::milliseconds bound)
    {
        std::unique_lock lock(mutex_);
        counted_.wait_for(lock, bound, [&] { return echoed_ >= count; });
        return echoed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable counted_;
    int echoed_ = 0;
    std::unique_ptr<QThread> thread_;
};

class LargeSceneSessionTest : public orvane::test::XvfbWindowTest {
protected:
    LargeSceneSessionTest()
    {
        session_ = new LiveSession(top_.where(), *panel_,
                                   {.editScene = [this] { return top_.edit.get(); },
                                    .beforeSession = [] {},
                                    .began = [] {},
                                    .remoteChange = [] {},
                                    .join = [] {}});
        session_->registerActions(top_.actions);
    }
    // Before the panel it shows itself in, which the window would delete first.
    ~LargeSceneSessionTest() override { delete session_; }

    orvane::test::TempDir dir_;
    // The host identity is made in the user's data folder: this test's own.
    orvane::test::ScopedVariable dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    TopicWindow top_{dir_.path() / "Demo", ProjectTemplate::Empty};
    collab::CollabPanel* panel_ = new collab::CollabPanel(&top_.window);
    LiveSession* session_ = nullptr;
};

// Hosts on a free port of 127.0.0.1 and waits until the own join was admitted.
void hostOnLoopback(LiveSession& session)
{
    SessionHostOptions options;
    options.port = 0;
    options.localOnly = true;
    options.displayName = QStringLiteral("Host");
    auto started = session.startHosting(options);
    ASSERT_TRUE(started.has_value()) << started.error().message;
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.active(); }, kLargeSceneWaitMs));
}

// A host on a scene of 20,000 entities whose window has yet to work through every
// rename its guests saw echoed. Closing the window takes them in before the question
// about saving the scene, and the session goes on; End Session, while the window is
// behind the next guest's renames, ends with those too: the scene it saves holds all,
// and the host's own renames that no tick sent. The test's thread serves no event from
// the renames to the end.
TEST_F(LargeSceneSessionTest, AHostBehindItsGuestsEndsWithEveryChangeItTook)
{
    constexpr int kEntities = 20'000;
    constexpr int kRenames = 20;
    const auto spread = [](int first) {
        std::vector<Uuid> ids;
        for (int i = 0; i < kRenames; ++i) {
            ids.push_back(Uuid(std::uint64_t(first + i * (kEntities / kRenames))));
        }
        return ids;
    };
    const std::vector<Uuid> beforeClosing = spread(1);
    const std::vector<Uuid> beforeEnding = spread(2);
    const auto holds = [this](const std::vector<Uuid>& ids) {
        for (const Uuid id : ids) {
            EXPECT_EQ(nameIn(*top_.edit, id), RenamingGuest::renamed(id));
        }
    };
    addEntities(*top_.edit, kEntities);
    hostOnLoopback(*session_);
    const collab::Address address{QStringLiteral("127.0.0.1"), session_->server()->port(),
                                  session_->server()->fingerprint()};

    const Uuid hosts(std::uint64_t(3));
    RenamingGuest first(address, beforeClosing);
    ASSERT_EQ(first.echoed(kRenames, std::chrono::milliseconds(kLargeSceneWaitMs)), kRenames);
    top_.edit->rename(top_.edit->findByUuid(hosts), "The host's own");
    // What closing the window does before it asks about saving the scene.
    session_->catchUp();
    {
        SCOPED_TRACE("the scene the question about saving asks about");
        holds(beforeClosing);
        EXPECT_EQ(nameIn(*top_.edit, hosts), "The host's own");
    }
    ASSERT_TRUE(session_->active());
    EXPECT_TRUE(top_.context.isDirty());

    RenamingGuest second(address, beforeEnding);
    ASSERT_EQ(second.echoed(kRenames, std::chrono::milliseconds(kLargeSceneWaitMs)), kRenames);
    top_.edit->rename(top_.edit->findByUuid(hosts), "The host's last");
    // End Session once its question was answered (whose event loop would let the
    // window work through some of them).
    session_->leave(QStringLiteral("You left the session."));
    EXPECT_FALSE(session_->active());
    SCOPED_TRACE("the scene once the session ended");
    holds(beforeClosing);
    holds(beforeEnding);
    EXPECT_EQ(nameIn(*top_.edit, hosts), "The host's last");
}

// A guest on a scene of 40,000 entities, where finding the changes takes a while and
// the tick waits longer, renames an entity and leaves before any tick: the rename
// goes to the host, whose scene has it once the guest has left.
TEST_F(LargeSceneSessionTest, AGuestThatLeavesRightAfterAnEditLeavesItWithTheHost)
{
    constexpr int kEntities = 40'000;
    addEntities(*top_.edit, kEntities);
    const std::unique_ptr<collab::SessionHost> host = hostWithoutWindow(*top_.edit, dir_.path());
    ASSERT_NE(host, nullptr);
    JoinedClient joined = joinSession(*host, QStringLiteral("Guest"), {}, kLargeSceneWaitMs);
    ASSERT_TRUE(joined.admitted);
    session_->attach(std::move(joined.client), joined.scene, joined.sequence);
    ASSERT_TRUE(session_->active());

    const Uuid edited(std::uint64_t(kEntities / 2));
    top_.edit->rename(top_.edit->findByUuid(edited), "Left behind?");
    {
        const orvane::test::NoDialog noWarning;
        session_->leave(QStringLiteral("You left the session."));
    }
    EXPECT_FALSE(session_->active());
    const auto scene = host->scene(0);
    ASSERT_TRUE(scene.has_value()) << "the host took no change";
    EXPECT_EQ(nameInDocument(scene->document, edited), "Left behind?");
}

} // namespace
} // namespace orvane::editor
