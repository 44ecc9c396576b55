// What the host lets wait for a participant that reads slowly: a file it downloads
// goes out only as the participant takes it, so however large, it never passes the
// host's limit on a slow reader.

#include <algorithm>
#include <optional>

#include <QHostAddress>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/collab/CollabServer.h>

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

} // namespace orvane::collab::backlog_tests
