// What the host lets wait for a participant that reads slowly: a file it downloads
// goes out only as the participant takes it, so however large, it never passes the
// host's limit on a slow reader; and the hosting editor's own connection, whose
// window fell behind, is held back and brought up to date instead of cut off.

#include <algorithm>
#include <optional>
#include <string>

#include <QHostAddress>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/collab/CollabServer.h>
#include <orvane/scene/ScenePatch.h>

#include "../assets/AssetTestProject.h"
#include "RawParticipant.h"
#include "ServerTest.h"
#include "ServerTesting.h"
#include "SessionTestIdentity.h"
#include "assets/AssetPath.h"
#include "assets/AssetReceiver.h"
#include "wire/Frame.h"
#include "wire/FrameReader.h"

namespace orvane::collab::backlog_tests {

using test::RawParticipant;
using HostBacklogTest = test::ServerTest;

// A change that renames the scene, with a name `bytes` long that starts with `number`.
nlohmann::json renaming(int number, std::size_t bytes)
{
    ScenePatch patch;
    patch.name = std::to_string(number) + std::string(bytes, 'n');
    return {{"t", "patch"}, {"patch", patch.toJson()}};
}

// A download that does not fit the limit on a slow reader: while the guest reads
// nothing, what waits for it stays near the sender's pause, so neither the file nor
// the answers to its pings put it past the limit; once it reads, the file lands whole.
TEST_F(HostBacklogTest, AFileLargerThanTheSlowReaderLimitReachesAGuestThatReadsSlowly)
{
    constexpr qint64 kLimit = 1024 * 1024;
    const QByteArray bytes = test::randomBytes(4 * kLimit, 11);
    test::AssetTestProject project;
    project.write("Content/big.bin", bytes);
    CollabServer::Options options = test::sessionTestHostOptions();
    options.projectRoot = project.root();
    startHost(options);
    CollabServerTesting::setMaxUnsentBytes(server_, kLimit);

    auto guest = join("Ada");
    // So that the kernel takes in little of what the guest leaves unread.
    CollabServerTesting::setSendBuffer(server_, 1, 64 * 1024);
    test::AssetTestProject guestProject;
    AssetReceiver receiver(guestProject.root());
    receiver.expect("Content/big.bin");
    std::optional<AssetReceiver::Outcome> outcome;
    guest->onChunk = [&](const AssetChunk& chunk) {
        QString reason;
        if (const auto result = receiver.accept(chunk, &reason); result != AssetReceiver::Outcome::Pending) {
            outcome = result;
        }
    };
    guest->stopReading();
    guest->send({{"t", "assetGet"}, {"path", "Content/big.bin"}});
    // Each ping's answer makes the host check its limit.
    constexpr int kPings = 10;
    qint64 mostUnsent = 0;
    for (int i = 0; i < kPings; ++i) {
        guest->send({{"t", "ping"}, {"time", static_cast<double>(i)}});
        QTest::qWait(30);
        mostUnsent = std::max(mostUnsent, CollabServerTesting::unsentTo(server_, 1));
    }
    const qint64 oneChunkFrame = 4 + FrameReader::kMaxChunkFrameLength;
    EXPECT_LE(mostUnsent, kAssetPauseThreshold + oneChunkFrame + 4096);

    guest->resumeReading();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value() || guest->closed(); }, 60'000));
    ASSERT_TRUE(outcome == AssetReceiver::Outcome::Complete) << "the download ended unfinished";
    EXPECT_EQ(test::sha256(guestProject.read("Content/big.bin")), test::sha256(bytes));
    for (int i = 0; i < kPings; ++i) {
        EXPECT_TRUE(guest->take("pong").has_value());
    }
    EXPECT_EQ(server_.clientCount(), 1);
    EXPECT_FALSE(warned("dropping client 1 (Ada): send buffer overflow"));
}

// The hosting editor's own connection stops reading, as its window does when it falls
// behind, while a participant renames the scene again and again, twice as much as
// would cut a guest off: the host holds back what the scene's snapshot replaces
// instead, so what waits for it stays within its backlog (and one catch-up), and
// once it reads again it gets the scene as it now is and what else it missed.
TEST_F(HostBacklogTest, TheOwnJoinThatFallsBehindIsHeldBackAndCatchesUpFromASnapshot)
{
    constexpr qint64 kBacklog = 256 * 1024;
    constexpr qint64 kGuestLimit = 8 * kBacklog;
    constexpr std::size_t kNameBytes = 16 * 1024;
    startHost(test::sessionTestHostOptions());
    CollabServerTesting::setMaxUnsentBytes(server_, kGuestLimit);
    CollabServerTesting::setOwnJoinBacklog(server_, kBacklog);
    const auto own = server_.openOwnJoin();
    ASSERT_TRUE(own.has_value()) << own.error().message;
    RawParticipant host(own->address.port);
    ASSERT_TRUE(host.waitEncrypted());
    host.hello("Host", own->ticket.toStdString());
    const auto welcome = host.take("welcome");
    ASSERT_TRUE(welcome.has_value());
    const int hostId = (*welcome)["id"];
    // So that the kernel takes in little of what it leaves unread.
    CollabServerTesting::setSendBuffer(server_, hostId, 64 * 1024);
    auto ada = join("Ada");
    ASSERT_TRUE(host.take("userJoined").has_value());
    host.stopReading();

    int renames = 0;
    qint64 mostWaiting = 0;
    const auto renameSome = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ada->send(renaming(renames++, kNameBytes));
        }
        while (ada->take("patch", 0)) {
        }
        mostWaiting = std::max(mostWaiting, CollabServerTesting::unsentTo(server_, hostId));
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            renameSome(16);
            return CollabServerTesting::ownJoinBehind(server_) || server_.clientCount() < 2;
        },
        30'000));
    ASSERT_EQ(server_.clientCount(), 2) << "the host cut its own window off";
    while (static_cast<qint64>(renames * kNameBytes) < 2 * kGuestLimit) {
        renameSome(16);
    }
    const std::string line(500, 'h');
    auto bob = join("Bob");
    bob->send({{"t", "chat"}, {"text", line}});
    ada->send({{"t", "presence"}, {"p", {1, 2, 3}}});
    for (RawParticipant* participant : {ada.get(), bob.get()}) {
        participant->send({{"t", "ping"}, {"time", 1.0}});
        ASSERT_TRUE(participant->take("pong").has_value()); // what it sent before is handled
    }
    // Its backlog, and at most a catch-up (a snapshot with a long name) and the change
    // that passed them.
    EXPECT_LE(mostWaiting, kBacklog + 3 * static_cast<qint64>(kNameBytes));
    EXPECT_EQ(server_.clientCount(), 3);

    host.resumeReading();
    std::optional<nlohmann::json> snapshot;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            while (const auto next = host.take("snapshot", 0)) {
                snapshot = next;
            }
            return snapshot.has_value() && (*snapshot)["seq"] == server_.sequence();
        },
        20'000));
    EXPECT_EQ((*snapshot)["scene"], server_.document());
    const auto joined = host.take("userJoined");
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ((*joined)["user"]["name"], "Bob");
    const auto chat = host.take("chat");
    ASSERT_TRUE(chat.has_value());
    EXPECT_EQ((*chat)["text"], line);
    const auto presence = host.take("presence");
    ASSERT_TRUE(presence.has_value());
    EXPECT_EQ((*presence)["p"], nlohmann::json::array({1, 2, 3}));

    // Caught up, it hears every change again.
    renameSome(1);
    bool latest = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            while (const auto patch = host.take("patch", 0)) {
                latest = latest || (*patch)["seq"] == server_.sequence();
            }
            return latest;
        },
        10'000));
    EXPECT_FALSE(CollabServerTesting::ownJoinBehind(server_));
    EXPECT_FALSE(host.closed());
    EXPECT_EQ(server_.clientCount(), 3);
}

} // namespace orvane::collab::backlog_tests
