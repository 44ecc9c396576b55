/*
 * Plays whole sessions between a real host and two real clients over loopback. The tests edit a
 * member's scene directly; that member's session picks the edit up, sends it to the host, and the
 * host numbers it and relays it to everyone, the sender included. Everything needs the event loop
 * to run, so results are awaited with qWaitFor instead of being read straight after an edit. Each
 * test joins both members first and judges agreement by comparing scene digests with the host's
 * document.
 */
#include <orvane/collab/CollabSession.h>

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/collab/CollabServer.h>
#include <orvane/collab/SceneSync.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/LogCapture.h>

#include "CollabTestEnvironment.h"
#include "session/client/SessionMember.h"
#include "session/client/SessionTesting.h"
#include "session/session/ServerTesting.h"
#include "session/session/SessionTestIdentity.h"
#include "wire/SceneDigest.h"

namespace orvane::collab::loopback_tests {

using Json = nlohmann::json;
using test::SessionMember;

constexpr std::uint64_t kCrate = 7;

// A host on 127.0.0.1 and two participants, A and B, each with its own project
// folder, scene, client and session, all in this process.
class CollabSessionLoopbackTest : public test::SettingsTest {
protected:
    CollabSessionLoopbackTest()
    {
        CollabServer::Options options = test::sessionTestHostOptions();
        options.projectRoot = hostProject_.root();
        Scene scene("Main");
        scene.createEntity("Crate", Uuid(kCrate));
        const auto started = server_.start(options, SceneSerializer::toJson(scene));
        // A fatal assertion cannot be used in a constructor, so a failed start is only recorded
        // here and the test body still runs.
        EXPECT_TRUE(started.has_value());
    }

    // Needs the started server, whose port it reads. A fatal failure in here leaves only this
    // helper, not the test that called it.
    void joinBoth()
    {
        const Address address{QStringLiteral("127.0.0.1"), server_.port(), test::sessionTestIdentity().fingerprint};
        a_.connect(address, "A");
        ASSERT_TRUE(a_.waitJoined());
        b_.connect(address, "B");
        ASSERT_TRUE(b_.waitJoined());
    }
    QString hostDigest() const { return sceneDigest(server_.document()); }

    // Destruction runs upwards from the bottom: the members go before the server, and the server
    // before the folder its projectRoot names.
    orvane::test::LogCapture log_;
    test::AssetTestProject hostProject_;
    CollabServer server_;
    SessionMember a_;
    SessionMember b_;
};

TEST_F(CollabSessionLoopbackTest, EditsReachTheOthersAndEchoesStayQuiet)
{
    joinBoth();
    // Both scenes became the host's.
    EXPECT_EQ(a_.digest(), hostDigest());
    EXPECT_EQ(b_.digest(), hostDigest());
    // Taking over the host's scene on joining counts as one remote change, so later counts start
    // from 1.
    EXPECT_EQ(a_.remoteChanges, 1);
    EXPECT_EQ(b_.remoteChanges, 1);

    a_.scene.rename(a_.scene.findByUuid(Uuid(kCrate)), "Box");
    QElapsedTimer travel;
    travel.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b_.nameOf(kCrate) == "Box"; }, 5000));
    // Two ticks of 66 ms, with room for a loaded machine.
    EXPECT_LT(travel.elapsed(), 1000);
    EXPECT_EQ(b_.remoteChanges, 2);
    EXPECT_EQ(b_.session->lastSequence(), 1u);

    // B may have the rename before A has its echo, so A's sequence is awaited separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return a_.session->lastSequence() == 1; }, 5000));
    EXPECT_EQ(a_.remoteChanges, 1); // the echo changed nothing
    EXPECT_TRUE(a_.session->sync().idle());
    EXPECT_EQ(server_.sequence(), 1u);
    EXPECT_EQ(a_.digest(), hostDigest());
    EXPECT_EQ(b_.digest(), hostDigest());
}

TEST_F(CollabSessionLoopbackTest, PendingLocalChangeGoesOutBeforeARemoteOneIsMerged)
{
    joinBoth();
    // A's own ticking is stopped: only B's change arriving can send A's edit.
    CollabSessionTesting::stopTicking(*a_.session);
    a_.scene.rename(a_.scene.findByUuid(Uuid(kCrate)), "From A");
    b_.scene.createEntity("From B", Uuid(8));

    // B's new entity becomes change 1; its arrival makes A send the rename, which becomes change
    // 2. Without that flush the sequence would stay at 1 and this wait would time out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.sequence() == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b_.nameOf(kCrate) == "From A"; }, 5000));
    EXPECT_EQ(a_.nameOf(kCrate), "From A");
    EXPECT_EQ(a_.nameOf(8), "From B");
    ASSERT_TRUE(QTest::qWaitFor([&] { return a_.session->lastSequence() == 2; }, 5000));
    EXPECT_TRUE(a_.session->sync().idle());
    EXPECT_EQ(a_.digest(), hostDigest());
    EXPECT_EQ(b_.digest(), hostDigest());
}

TEST_F(CollabSessionLoopbackTest, DriftIsRepairedByOneSnapshot)
{
    joinBoth();
    CollabServerTesting::setDigestInterval(server_, 100);
    // A change that bypasses the session: B's scene now differs from the host's.
    b_.scene.rename(b_.scene.findByUuid(Uuid(kCrate)), "Drifted");
    // Marks the renamed scene as already shared. Otherwise the next tick would send the rename as
    // an ordinary edit and the host would follow it.
    b_.session->sync().markSynced();

    // The count alone would not show that the host's name came back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b_.resyncs == 1 && b_.nameOf(kCrate) == "Crate"; }, 5000));
    QTest::qWait(400); // several more digests
    EXPECT_EQ(b_.resyncs, 1);
    EXPECT_EQ(a_.resyncs, 0);
    EXPECT_EQ(b_.digest(), hostDigest());
    const auto warnings = log_.texts(LogLevel::Warn, "Collab");
    // Still seq 0, as no change ever went through the host.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "scene drifted from the host (seq 0); reloading it"), 1);
}

TEST_F(CollabSessionLoopbackTest, ModelAddedOnOneSideReachesEveryoneWithItsBuffer)
{
    // Relative to Content/Models, "box.bin" is Content/Models/box.bin, while
    // "../../Scripts/secret.png" leads to Scripts/secret.png.
    const QByteArray model = R"({"asset":{"version":"2.0"},"buffers":[{"uri":"box.bin","byteLength":64}],)"
                             R"("images":[{"uri":"../../Scripts/secret.png"}]})";
    const QByteArray buffer = test::randomBytes(64);
    a_.project.write("Content/Models/box.gltf", model);
    a_.project.write("Content/Models/box.bin", buffer);
    // The file does exist on A, so its absence elsewhere cannot be put down to A lacking it.
    a_.project.write("Scripts/secret.png", "not for the session");
    joinBoth();

    const Entity ship = a_.scene.createEntity("Ship", Uuid(20));
    a_.scene.registry().emplace<MeshRendererComponent>(ship).meshAsset = "Content/Models/box.gltf#Box";

    for (const test::AssetTestProject* project : {&hostProject_, &b_.project}) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return project->exists("Content/Models/box.gltf") && project->exists("Content/Models/box.bin"); },
            10'000));
        EXPECT_EQ(project->read("Content/Models/box.gltf"), model);
        EXPECT_EQ(project->read("Content/Models/box.bin"), buffer);
        // The image climbs out of "Content/": nobody asks for it.
        EXPECT_FALSE(project->exists("Scripts/secret.png"));
    }
    // The model and its buffer make two; a lower bound, because an announcement of a file already
    // present counts too.
    EXPECT_GE(b_.assetsArrived, 2);
    EXPECT_EQ(b_.nameOf(20), "Ship");
}

} // namespace orvane::collab::loopback_tests
