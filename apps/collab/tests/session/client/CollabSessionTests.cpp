#include <orvane/collab/CollabSession.h>

#include <chrono>
#include <string>
#include <vector>

#include <QSignalSpy>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/collab/SceneSync.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/SceneIndex.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/TimerBounds.h>

#include "CollabTestEnvironment.h"
#include "session/client/ScriptedHost.h"
#include "session/client/SessionMember.h"
#include "session/client/SessionTesting.h"
#include "wire/Frame.h"
#include "wire/SceneDigest.h"

namespace orvane::collab::session_tests {

using Json = nlohmann::json;

// The scene every participant starts from: "Main" with a crate whose mesh is a model
// the participant's project may lack.
Json startingScene()
{
    Scene scene("Main");
    const Entity crate = scene.createEntity("Crate", Uuid(7));
    scene.registry().emplace<MeshRendererComponent>(crate).meshAsset = "Content/crate.gltf#Crate";
    return SceneSerializer::toJson(scene);
}

Json patchAddingMesh(std::uint64_t uuid, const std::string& meshAsset)
{
    const Scene before("Main");
    Scene after("Main");
    const Entity entity = after.createEntity("Added", Uuid(uuid));
    after.registry().emplace<MeshRendererComponent>(entity).meshAsset = meshAsset;
    return ScenePatch::between(SceneIndex::fromScene(before), SceneIndex::fromScene(after)).toJson();
}

// One session on a scripted host, which stands in for the host and every other
// participant; the session does not tick on its own.
// The settings base makes the application before the members' sockets exist.
class CollabSessionTest : public test::SettingsTest {
protected:
    void join(const Json& scene = startingScene(), unsigned long long seq = 4)
    {
        member_.connect(host_.address(), "Ann");
        ASSERT_TRUE(host_.waitHello());
        host_.welcome(1, QByteArray(32, 'k'), false, {{"scene", scene}, {"seq", seq}});
        ASSERT_TRUE(member_.waitJoined());
        CollabSessionTesting::stopTicking(*member_.session);
        host_.inbox.take("hello");
    }
    // Sends a message and waits until the client handled everything before it.
    void deliver(const Json& message)
    {
        host_.send(message);
        host_.send({{"t", "chat"}, {"from", 2}, {"text", "marker"}});
        QSignalSpy chat(&member_.client, &CollabClient::chatReceived);
        ASSERT_TRUE(chat.wait(5000));
    }
    // Delivers a digest and waits for the session's verdict on it.
    void deliverDigest(unsigned long long seq, const QString& digest)
    {
        deliver({{"t", "digest"}, {"seq", seq}, {"digest", digest.toStdString()}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !CollabSessionTesting::comparingDigests(*member_.session); }, 10'000));
    }
    // Waits until the host has what the client sent so far: a chat line sent after it
    // comes after.
    void waitSentSoFar()
    {
        member_.client.sendChat(QStringLiteral("marker"));
        EXPECT_TRUE(host_.inbox.take("chat", 10'000).has_value());
    }
    // What the client asked for so far.
    std::vector<std::string> requestedPaths()
    {
        waitSentSoFar();
        std::vector<std::string> paths;
        while (auto get = host_.inbox.take("assetGet", 0)) {
            paths.push_back((*get)["path"]);
        }
        return paths;
    }

    test::ScriptedHost host_;
    test::SessionMember member_{"Main"};
};

TEST_F(CollabSessionTest, BeginWithAnEqualSceneChangesNothingButFetchesMissingFiles)
{
    // The open scene already equals the welcome's.
    const Entity crate = member_.scene.createEntity("Crate", Uuid(7));
    member_.scene.registry().emplace<MeshRendererComponent>(crate).meshAsset = "Content/crate.gltf#Crate";
    join();
    EXPECT_EQ(member_.remoteChanges, 0);
    EXPECT_EQ(member_.session->lastSequence(), 4u);
    EXPECT_EQ(requestedPaths(), std::vector<std::string>{"Content/crate.gltf"});
}

TEST_F(CollabSessionTest, DigestsAreComparedOnlyWhenTheyDescribeTheLocalState)
{
    join();
    QSignalSpy resyncing(member_.session.get(), &CollabSession::resyncing);
    const QString wrong = QStringLiteral("00000000000000000000");
    const QString welcomed = sceneDigest(startingScene());

    // A digest of an older state is ignored.
    deliverDigest(3, wrong);
    EXPECT_FALSE(host_.inbox.receives("resync", 100));

    // An edit not taken yet is no drift: the host's digest describes the scene as last
    // synchronised, and that is what it is compared with. The edit waits for a tick.
    member_.scene.rename(member_.scene.findByUuid(Uuid(7)), "Box");
    deliverDigest(4, welcomed);
    EXPECT_EQ(resyncing.size(), 0);
    EXPECT_FALSE(host_.inbox.receives("patch", 100));
    member_.session->tick();
    const auto sent = host_.inbox.take("patch", 10'000);
    ASSERT_TRUE(sent.has_value());
    // Waiting for the echo, digests are ignored.
    deliverDigest(4, wrong);
    EXPECT_FALSE(host_.inbox.receives("resync", 100));
    deliver({{"t", "patch"}, {"seq", 5}, {"from", 1}, {"patch", (*sent)["patch"]}});
    EXPECT_TRUE(member_.session->sync().idle());
    EXPECT_EQ(member_.session->lastSequence(), 5u);
    EXPECT_EQ(member_.remoteChanges, 1); // begin only: the echo is quiet

    // Two mismatches before the snapshot: one request, one signal.
    deliverDigest(5, wrong);
    deliverDigest(5, wrong);
    EXPECT_EQ(resyncing.size(), 1);
    EXPECT_TRUE(host_.inbox.take("resync", 10'000).has_value());
    EXPECT_FALSE(host_.inbox.receives("resync", 100));

    // The snapshot first sends what is pending. The host took the snapshot before that
    // change, as it answered "resync" first: the scene takes the snapshot and keeps the
    // change, which the host applies next.
    member_.scene.createEntity("Late", Uuid(9));
    deliver({{"t", "snapshot"}, {"seq", 6}, {"scene", startingScene()}});
    const auto late = host_.inbox.take("patch", 10'000);
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(member_.nameOf(7), "Crate");
    EXPECT_EQ(member_.nameOf(9), "Late");
    EXPECT_EQ(member_.session->lastSequence(), 6u);
    EXPECT_EQ(member_.remoteChanges, 2);
    deliver({{"t", "patch"}, {"seq", 7}, {"from", 1}, {"patch", (*late)["patch"]}});
    EXPECT_TRUE(member_.session->sync().idle());
    EXPECT_EQ(member_.nameOf(9), "Late");

    // A matching digest afterwards changes nothing; a new mismatch may ask again.
    deliverDigest(7, member_.digest());
    EXPECT_EQ(resyncing.size(), 1);
    deliverDigest(7, wrong);
    EXPECT_EQ(resyncing.size(), 2);
}

Json renaming(std::uint64_t uuid, const std::string& name)
{
    ScenePatch patch;
    patch.upserts.push_back({{"uuid", Uuid(uuid).toString()}, {"name", name}});
    return patch.toJson();
}

// A window that ends or closes takes the host's scene straight from the host, ahead
// of what it has yet to work through. Known to hold every change of this user, the
// host's scene wins everywhere; what still arrives from before it changes nothing,
// and what comes after merges as ever. Not known to, the pending changes keep their
// values, as with any snapshot.
TEST_F(CollabSessionTest, TheHostsSceneTakenStraightFromTheHostOutranksWhatArrivesFromBefore)
{
    join();
    EXPECT_FALSE(member_.session->sendLastChanges());
    member_.scene.rename(member_.scene.findByUuid(Uuid(7)), "Box");
    EXPECT_TRUE(member_.session->sendLastChanges());
    const auto sent = host_.inbox.take("patch", 10'000);
    ASSERT_TRUE(sent.has_value());

    // The host applied this user's rename (5) and then another's (6).
    Scene hosts("Main");
    hosts.registry().emplace<MeshRendererComponent>(hosts.createEntity("Crate", Uuid(7))).meshAsset =
        "Content/crate.gltf#Crate";
    hosts.createEntity("Other", Uuid(8));
    member_.session->takeHostScene(SceneSerializer::toJson(hosts), 6, true);
    EXPECT_EQ(member_.nameOf(7), "Crate");
    EXPECT_EQ(member_.nameOf(8), "Other");
    EXPECT_TRUE(member_.session->sync().idle());
    EXPECT_EQ(member_.session->lastSequence(), 6u);
    EXPECT_EQ(member_.remoteChanges, 2);

    deliver({{"t", "patch"}, {"seq", 5}, {"from", 1}, {"patch", (*sent)["patch"]}});
    deliver({{"t", "patch"}, {"seq", 6}, {"from", 2}, {"patch", renaming(7, "Crate")}});
    deliver({{"t", "snapshot"}, {"seq", 6}, {"scene", startingScene()}});
    EXPECT_EQ(member_.nameOf(8), "Other");
    EXPECT_TRUE(member_.session->sync().idle());
    EXPECT_EQ(member_.remoteChanges, 2);
    deliver({{"t", "patch"}, {"seq", 7}, {"from", 2}, {"patch", renaming(8, "Later")}});
    EXPECT_EQ(member_.nameOf(8), "Later");
    EXPECT_EQ(member_.session->lastSequence(), 7u);

    // Unconfirmed, this user's rename stays over the host's value.
    member_.scene.rename(member_.scene.findByUuid(Uuid(7)), "Mine");
    EXPECT_TRUE(member_.session->sendLastChanges());
    member_.session->takeHostScene(SceneSerializer::toJson(hosts), 9, false);
    EXPECT_EQ(member_.nameOf(7), "Mine");
    EXPECT_EQ(member_.nameOf(8), "Other");
    EXPECT_FALSE(member_.session->sync().idle());
}

TEST_F(CollabSessionTest, RemotePatchFlushesLocalChangesAndFetchesItsFiles)
{
    member_.project.write("Content/crate.gltf", "{}");
    join();
    EXPECT_TRUE(requestedPaths().empty());

    member_.scene.rename(member_.scene.findByUuid(Uuid(7)), "Mine");
    deliver({{"t", "patch"}, {"seq", 5}, {"from", 2}, {"patch", patchAddingMesh(30, "Content/ship.gltf#Hull")}});
    // The local change left before the remote one was merged.
    EXPECT_TRUE(host_.inbox.take("patch", 10'000).has_value());
    EXPECT_EQ(member_.nameOf(30), "Added");
    EXPECT_EQ(member_.remoteChanges, 2);
    EXPECT_EQ(requestedPaths(), std::vector<std::string>{"Content/ship.gltf"});

    // Unsafe references are never asked for; one already asked for is not asked again.
    deliver({{"t", "patch"}, {"seq", 6}, {"from", 2}, {"patch", patchAddingMesh(31, "../outside.gltf")}});
    deliver({{"t", "patch"}, {"seq", 7}, {"from", 2}, {"patch", patchAddingMesh(32, "Content/ship.gltf#Deck")}});
    EXPECT_TRUE(requestedPaths().empty());
}

TEST_F(CollabSessionTest, AssetsTheHostLacksOrAnnounces)
{
    member_.project.write("Content/present.omat", "m");
    join();
    ASSERT_EQ(requestedPaths(), std::vector<std::string>{"Content/crate.gltf"});

    // Refused now, asked again once the host announces it.
    deliver({{"t", "assetMissing"}, {"path", "Content/crate.gltf"}});
    EXPECT_EQ(member_.assetsArrived, 0);
    deliver({{"t", "assetAvailable"}, {"path", "Content/crate.gltf"}});
    EXPECT_EQ(member_.assetsArrived, 1);
    EXPECT_EQ(requestedPaths(), std::vector<std::string>{"Content/crate.gltf"});

    // A file that is here and was never refused: only the signal.
    deliver({{"t", "assetAvailable"}, {"path", "Content/present.omat"}});
    EXPECT_EQ(member_.assetsArrived, 2);
    EXPECT_TRUE(requestedPaths().empty());
}

TEST_F(CollabSessionTest, ReceivedModelsBringTheirFilesButNeverOnesOutsideContent)
{
    Scene scene("Main");
    const Entity upper = scene.createEntity("Upper", Uuid(1));
    scene.registry().emplace<MeshRendererComponent>(upper).meshAsset = "Content/Models/Ship.GLTF";
    const Entity binary = scene.createEntity("Binary", Uuid(2));
    scene.registry().emplace<MeshRendererComponent>(binary).meshAsset = "Content/Models/boat.glb";
    join(SceneSerializer::toJson(scene));
    ASSERT_EQ(requestedPaths(), (std::vector<std::string>{"Content/Models/Ship.GLTF", "Content/Models/boat.glb"}));

    const QByteArray model = R"({"buffers":[{"uri":"ship.bin"},{"uri":"data:application/octet-stream;base64,AA=="}],)"
                             R"("images":[{"uri":"../textures/hull%20paint.png"},{"uri":"../../Scripts/x.png"}]})";
    host_.sendBytes(encodeChunk({"Content/Models/Ship.GLTF", 0, static_cast<std::uint64_t>(model.size()), model}));
    // A binary model is not examined, whatever it holds.
    host_.sendBytes(encodeChunk({"Content/Models/boat.glb", 0, static_cast<std::uint64_t>(model.size()), model}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return member_.assetsArrived == 2; }, 5000));
    EXPECT_EQ(requestedPaths(),
              (std::vector<std::string>{"Content/Models/ship.bin", "Content/textures/hull paint.png"}));
}

TEST_F(CollabSessionTest, PresenceFollowsMovementAndRefreshesWhenIdle)
{
    join();
    // No refresh while the steps below run, however slowly the machine runs them; the
    // idle step sets the short one it checks.
    CollabSessionTesting::setPresenceRefresh(*member_.session, 60'000);
    CollabSession::Pose pose;
    member_.session->poseProvider = [&] { return pose; };
    // Presence goes over the connection here, in order with chat: once the marker
    // arrived, so has every pose the tick sent.
    const auto sentAfterTick = [&] {
        member_.session->tick();
        waitSentSoFar();
        const std::size_t count = host_.inbox.count("presence");
        host_.inbox.clear();
        return count;
    };

    EXPECT_EQ(sentAfterTick(), 1u); // the first pose always goes
    struct Step {
        const char* name;
        std::function<void()> change;
        std::size_t sent;
    };
    const Step steps[] = {
        {"no change", [] {}, 0},
        {"a move within 0.001", [&] { pose.position.x += 0.0005f; }, 0},
        {"a slight turn", [&] { pose.forward = glm::normalize(glm::vec3(0.001f, 0.0f, -1.0f)); }, 0},
        {"a real move", [&] { pose.position.x += 0.01f; }, 1},
        {"a turn", [&] { pose.forward = glm::vec3(1.0f, 0.0f, 0.0f); }, 1},
        {"another selection", [&] { pose.selection = QStringLiteral("0000000000000007"); }, 1},
        {"idle past the refresh",
         [&] {
             CollabSessionTesting::setPresenceRefresh(*member_.session, 150);
             QTest::qWait(170);
         },
         1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(sentAfterTick(), step.sent);
    }

    // Ticking on its own, a moving user sends at most once per 66 ms tick (a coarse
    // timer's tick, which may come a little early).
    member_.session->poseProvider = [&] {
        pose.position.y += 1.0f;
        return pose;
    };
    CollabSessionTesting::startTicking(*member_.session);
    QElapsedTimer window;
    window.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_.inbox.count("presence") >= 2; }, 10'000));
    // What arrived was sent meanwhile: no more than one per tick that could have fired.
    const auto count = static_cast<qint64>(host_.inbox.count("presence"));
    const auto elapsed = window.elapsed();
    EXPECT_LE(count, elapsed / orvane::test::earliestFiring(std::chrono::milliseconds(66)).count() + 1);
}

} // namespace orvane::collab::session_tests
