#include <orvane/collab/CollabServer.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/collab/HostIdentity.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneIndex.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/LogCapture.h>

#include "../assets/AssetTestProject.h"
#include "ClientHello.h"
#include "CollabTestEnvironment.h"
#include "RawParticipant.h"
#include "ServerTest.h"
#include "ServerTesting.h"
#include "SessionTestIdentity.h"
#include "session/ConnectionRate.h"
#include "session/TlsListener.h"
#include "wire/Datagram.h"
#include "wire/Frame.h"
#include "wire/FrameReader.h"
#include "wire/SceneDigest.h"

namespace orvane::collab {

namespace {

using Json = nlohmann::json;
using test::clientHello;
using test::RawParticipant;

using test::sceneDocument;

CollabServer::Options hostOptions(const QString& password = {})
{
    return test::sessionTestHostOptions(password);
}

using CollabServerTest = test::ServerTest;

// How long a handshake may leave its move unmade before it makes way, as at the host.
constexpr std::chrono::seconds kPace(3);

TEST_F(CollabServerTest, StartFailures)
{
    // A document the serializer refuses: its error, nothing stored.
    const auto refused = server_.start(hostOptions(), Json::array());
    ASSERT_FALSE(refused.has_value());
    EXPECT_FALSE(refused.error().message.empty());
    EXPECT_FALSE(server_.isRunning());
    EXPECT_TRUE(server_.document().is_null());

    CollabServer::Options noCertificate = hostOptions();
    noCertificate.certificate = QSslCertificate();
    const auto uncertified = server_.start(noCertificate, sceneDocument());
    ASSERT_FALSE(uncertified.has_value());
    EXPECT_EQ(uncertified.error().message, "the session needs a host certificate");
    EXPECT_FALSE(server_.isRunning());

    QTcpServer busy;
    ASSERT_TRUE(busy.listen(QHostAddress::LocalHost, 0));
    CollabServer::Options taken = hostOptions();
    taken.port = busy.serverPort();
    const auto notListening = server_.start(taken, sceneDocument());
    ASSERT_FALSE(notListening.has_value());
    EXPECT_TRUE(notListening.error().message.starts_with("cannot listen on TCP port " +
                                                         std::to_string(busy.serverPort()) + ": "));
    EXPECT_FALSE(server_.isRunning());
}

TEST_F(CollabServerTest, BusyUdpPortLeavesPresenceOnTcp)
{
    // The system hands out UDP and TCP ports from one range, so the TCP port of the
    // number it gave the busy UDP socket may be some connection's: then another
    // number is tried.
    std::unique_ptr<QUdpSocket> busy;
    std::expected<void, Error> started;
    for (int attempt = 0; attempt < 20 && (!busy || !started); ++attempt) {
        busy = std::make_unique<QUdpSocket>();
        ASSERT_TRUE(busy->bind(QHostAddress::LocalHost, 0));
        CollabServer::Options options = hostOptions();
        options.port = busy->localPort();
        started = server_.start(options, sceneDocument());
    }
    ASSERT_TRUE(started.has_value()) << started.error().message;
    EXPECT_TRUE(server_.isRunning());
    EXPECT_FALSE(server_.udpAvailable());
    auto participant = join("Ada");
    EXPECT_EQ((*participant->take("welcome"))["udp"], false);
}

TEST_F(CollabServerTest, Admission)
{
    startHost(hostOptions("s3cret"));
    EXPECT_TRUE(server_.udpAvailable());
    QSignalSpy changed(&server_, &CollabServer::clientsChanged);

    struct Refusal {
        const char* name;
        Json hello;
        std::string reason;
    };
    const Refusal refusals[] = {
        {"no version",
         {{"t", "hello"}, {"name", "A"}, {"password", "s3cret"}},
         "This session uses a different Orvane version (protocol 1)."},
        {"version 2 before the password",
         {{"t", "hello"}, {"v", 2}, {"name", "A"}, {"password", "wrong"}},
         "This session uses a different Orvane version (protocol 1)."},
        {"wrong password",
         {{"t", "hello"}, {"v", 1}, {"name", "A"}, {"password", "S3cret"}},
         "Wrong session password."},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        auto participant = connect();
        participant->send(c.hello);
        const auto reject = participant->take("reject");
        ASSERT_TRUE(reject.has_value());
        EXPECT_EQ((*reject)["reason"], c.reason);
        EXPECT_TRUE(participant->waitClosed());
    }
    EXPECT_EQ(server_.clientCount(), 0);
    EXPECT_EQ(changed.size(), 0);

    // Missing name: "Guest"; ids and colours in order of admission.
    auto first = connect();
    first->send({{"t", "hello"}, {"v", 1}, {"password", "s3cret"}});
    const auto welcome = first->take("welcome");
    ASSERT_TRUE(welcome.has_value());
    EXPECT_EQ((*welcome)["id"], 1);
    EXPECT_EQ((*welcome)["color"], "#f2a03d");
    EXPECT_EQ((*welcome)["session"], "Jam");
    EXPECT_EQ((*welcome)["project"], "Platformer");
    EXPECT_EQ((*welcome)["udp"], true);
    EXPECT_EQ((*welcome)["udpKey"].get<std::string>().size(), 44u);
    EXPECT_EQ((*welcome)["users"], Json::parse(R"([{"id":1,"name":"Guest","color":"#f2a03d"}])"));
    EXPECT_EQ((*welcome)["presence"], Json::array());
    EXPECT_EQ((*welcome)["seq"], 0);
    EXPECT_EQ((*welcome)["scene"], server_.document());
    EXPECT_EQ(changed.size(), 1);

    auto second = join("Bob", "s3cret");
    const auto secondWelcome = second->take("welcome");
    EXPECT_EQ((*secondWelcome)["id"], 2);
    EXPECT_EQ((*secondWelcome)["color"], "#4fb3ff");
    EXPECT_EQ((*secondWelcome)["users"].size(), 2u);
    const auto joined = first->take("userJoined");
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ((*joined)["user"], Json::parse(R"({"id":2,"name":"Bob","color":"#4fb3ff"})"));
    EXPECT_FALSE(second->receives("userJoined", 200));
    EXPECT_EQ(changed.size(), 2);

    // A second hello changes nothing.
    second->hello("Bob again", "s3cret");
    second->send({{"t", "ping"}, {"time", 5.0}});
    ASSERT_TRUE(second->take("pong").has_value());
    EXPECT_FALSE(second->receives("welcome", 0));
    EXPECT_EQ(server_.clientCount(), 2);

    // Leaving: "userLeft" to the others and one clientsChanged.
    first->socket().disconnectFromHost();
    const auto left = second->take("userLeft");
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ((*left)["id"], 1);
    EXPECT_EQ(server_.clientCount(), 1);
    EXPECT_EQ(changed.size(), 3);

    // Ids go on after a new start, and an empty session password admits anything.
    server_.stop();
    EXPECT_TRUE(second->waitClosed());
    startHost(hostOptions());
    auto third = join("Cy", "anything");
    const auto thirdWelcome = third->take("welcome");
    EXPECT_EQ((*thirdWelcome)["id"], 3);
    EXPECT_EQ((*thirdWelcome)["color"], "#7bd88f");
}

TEST_F(CollabServerTest, NinthParticipantWrapsToTheFirstColour)
{
    startHost(hostOptions());
    const char* const colours[] = {"#f2a03d", "#4fb3ff", "#7bd88f", "#ff6b9a", "#c792ea",
                                   "#ffd166", "#5ce1e6", "#ff8c66", "#f2a03d"};
    std::vector<std::unique_ptr<RawParticipant>> participants;
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        participants.push_back(join("P" + std::to_string(i + 1)));
        const auto welcome = participants.back()->take("welcome");
        ASSERT_TRUE(welcome.has_value());
        EXPECT_EQ((*welcome)["id"], i + 1);
        EXPECT_EQ((*welcome)["color"], colours[i]);
    }
    const auto joined = participants.front()->take("userJoined");
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ((*joined)["user"]["color"], "#4fb3ff");
    EXPECT_EQ(server_.clientCount(), 9);
}

TEST_F(CollabServerTest, ConnectionsThatMisbehaveBeforeHelloAreDropped)
{
    startHost(hostOptions());
    QByteArray tooLarge(5, '\0');
    tooLarge[1] = 1; // length 65,537
    tooLarge[2] = 0;
    tooLarge[3] = 1;
    struct Case {
        const char* name;
        QByteArray bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"message before hello", encodeMessage({{"t", "chat"}, {"text", "hi"}}), "expected hello"},
        {"chunk before hello", encodeChunk({"Content/a.bin", 0, 1, "x"}), "data before hello"},
        {"oversized header before hello", tooLarge, "frame of 65537 bytes exceeds the limit"},
        {"malformed frame", encodeFrame(7, "x"), "malformed frame"},
        {"version of the wrong type", encodeMessage({{"t", "hello"}, {"v", "1"}}), "malformed message"},
        {"name of the wrong type", encodeMessage({{"t", "hello"}, {"v", 1}, {"name", 5}}), "malformed message"},
        {"password of the wrong type", encodeMessage({{"t", "hello"}, {"v", 1}, {"password", Json::array()}}),
         "malformed message"},
        {"no hello within the deadline", {}, "no hello"},
    };
    auto admitted = join("Ada");
    // Each from an address of its own: one address may open only a few connections
    // at once and then one each half second.
    int source = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the silent one meets a short deadline: a test thread held for a moment
        // must not turn another case's drop into "no hello".
        const bool silent = c.bytes.isEmpty();
        CollabServerTesting::setHelloDeadline(server_, std::chrono::milliseconds(silent ? 300 : 10'000));
        auto participant = connect(QHostAddress(QStringLiteral("127.0.0.%1").arg(source++)));
        participant->sendBytes(c.bytes);
        EXPECT_TRUE(participant->waitClosed());
        EXPECT_TRUE(warned("dropping client 0 (): " + c.reason));
        EXPECT_FALSE(participant->receives("reject", 0));
    }
    // The admitted participant outlived everyone's drops.
    EXPECT_EQ(server_.clientCount(), 1);
    admitted->send({{"t", "ping"}});
    const auto pong = admitted->take("pong");
    ASSERT_TRUE(pong.has_value());
    EXPECT_EQ((*pong)["time"], 0.0);
}

TEST_F(CollabServerTest, RealHelloDeadlineIsTenSeconds)
{
    startHost(hostOptions());
    // Its deadline comes before the silent one's, and leaves it in the session.
    auto admitted = join("Ada");
    auto silent = connect();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(silent->waitClosed(15'000));
    EXPECT_GE(clock.elapsed(), 9'000);
    EXPECT_TRUE(warned("dropping client 0 (): no hello"));
    admitted->send({{"t", "ping"}});
    EXPECT_TRUE(admitted->take("pong").has_value());
    EXPECT_EQ(server_.clientCount(), 1);
}

// Only admitted participants take places: a full session turns newcomers away, and a
// connection that waited while the last place went is told so at its "hello".
TEST_F(CollabServerTest, AdmittedParticipantsFillTheSession)
{
    CollabServer::Options options = hostOptions("s3cret");
    options.maxClients = 2;
    startHost(options);
    auto waiting = connect(QHostAddress("127.0.0.2"));
    auto ada = join("Ada", "s3cret");
    auto bob = join("Bob", "s3cret");
    EXPECT_EQ(server_.clientCount(), 2);

    auto late = connect(QHostAddress("127.0.0.3"));
    const auto full = late->take("reject");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ((*full)["reason"], "The session is full.");
    EXPECT_TRUE(late->waitClosed());

    waiting->hello("Cy", "s3cret");
    const auto taken = waiting->take("reject");
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ((*taken)["reason"], "The session is full.");
    EXPECT_TRUE(waiting->waitClosed());
    EXPECT_FALSE(waiting->receives("welcome", 0));

    // A place that comes free is taken by the next joiner.
    bob.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.clientCount() == 1; }, 5'000));
    auto cy = connect(QHostAddress("127.0.0.3"));
    cy->hello("Cy", "s3cret");
    EXPECT_TRUE(cy->take("welcome").has_value());
    EXPECT_EQ(server_.clientCount(), 2);
}

// Connections that finish TLS and say nothing wait in place of no one: an honest
// joiner pushes out the oldest of them where its address's or everyone's waiting
// connections are at their cap, and is admitted.
TEST_F(CollabServerTest, ConnectionsThatSayNothingAfterTlsNeverKeepAJoinerOut)
{
    struct Case {
        const char* name;
        std::vector<const char*> silentFrom; // eight connections from each
        bool oneIsPushedOut;
    };
    const Case cases[] = {
        {"eight from the joiner's address", {"127.0.0.1"}, true},
        {"eight from each of two other addresses", {"127.0.0.2", "127.0.0.3"}, false},
        {"eight from each of four other addresses", {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startHost(hostOptions("s3cret")); // a new listener: no address has used its connections yet
        std::vector<std::unique_ptr<RawParticipant>> silent;
        for (const char* address : c.silentFrom) {
            for (int i = 0; i < 8; ++i) {
                silent.push_back(std::make_unique<RawParticipant>(server_.port(), QHostAddress(address)));
            }
        }
        for (const auto& participant : silent) {
            ASSERT_TRUE(participant->waitEncrypted());
        }
        const auto closed = [&] {
            return std::count_if(silent.begin(), silent.end(), [](const auto& s) { return s->closed(); });
        };
        auto joiner = connect();
        joiner->hello("Ada", "s3cret");
        ASSERT_TRUE(joiner->receives("welcome", 10'000));
        EXPECT_EQ(server_.clientCount(), 1);
        if (c.oneIsPushedOut) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return closed() == 1; }, 5'000));
            EXPECT_TRUE(warned("dropping client 0 (): no hello before a newer connection needed its place"));
        }
        EXPECT_EQ(closed(), c.oneIsPushedOut ? 1 : 0);
    }
}

// Plain TCP connections to the host that never say a word.
std::vector<std::unique_ptr<QTcpSocket>> silentConnections(quint16 port, int count,
                                                           const QHostAddress& from = QHostAddress::LocalHost)
{
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(from);
        socket->connectToHost(QHostAddress::LocalHost, port);
        // The host takes connections on this thread: its queue of them must not fill.
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 5'000));
        sockets.push_back(std::move(socket));
    }
    return sockets;
}

bool closedByHost(QTcpSocket& socket)
{
    return socket.state() == QAbstractSocket::UnconnectedState;
}

// Connections that never say a word cost their address nothing but a place: past
// the address's places, each new one pushes out the oldest, and a participant from
// the same address still gets in at once.
TEST_F(CollabServerTest, AFloodOfSilentConnectionsFromOneAddressHoldsItsPlacesAndKeepsNobodyOut)
{
    startHost(hostOptions());
    constexpr int kPlaces = TlsListener::kMaxHandshakesPerSource;
    auto silent = silentConnections(server_.port(), 2 * kPlaces);
    const auto closed = [&] {
        return std::count_if(silent.begin(), silent.end(), [](auto& s) { return closedByHost(*s); });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed() == kPlaces; }, 5'000));
    EXPECT_TRUE(closedByHost(*silent.front()));
    EXPECT_FALSE(closedByHost(*silent.back()));
    EXPECT_EQ(CollabServerTesting::handshakes(server_).total, kPlaces);

    auto other = connect(QHostAddress("127.0.0.2"));
    other->hello("Bob");
    ASSERT_TRUE(other->take("welcome").has_value());
    auto participant = connect();
    participant->hello("Ada");
    ASSERT_TRUE(participant->take("welcome").has_value());
    EXPECT_EQ(server_.clientCount(), 2);
}

TEST_F(CollabServerTest, JoinersArrivingTogetherThroughOneAddressAllJoin)
{
    startHost(hostOptions());
    // As five people coming in through one tunnel at once: all accepted before any
    // has spoken.
    std::vector<std::unique_ptr<RawParticipant>> joiners;
    for (int i = 0; i < 5; ++i) {
        joiners.push_back(std::make_unique<RawParticipant>(server_.port()));
    }
    for (std::size_t i = 0; i < joiners.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(joiners[i]->waitEncrypted());
        joiners[i]->hello("Joiner " + std::to_string(i));
    }
    for (auto& joiner : joiners) {
        EXPECT_TRUE(joiner->receives("welcome", 10'000));
    }
    EXPECT_EQ(server_.clientCount(), 5);
}

// A connection that sent the start of a TLS record and no more.
std::unique_ptr<QTcpSocket> speakingConnection(quint16 port)
{
    auto socket = std::move(silentConnections(port, 1).front());
    socket->write(QByteArray("\x16\x03\x01", 3));
    return socket;
}

// A place in the handshakes is kept by a client that keeps a real client's pace, or
// waits for the host; one whose move has been its own for longer (answered and
// stalled, however it trickles, or a first flight left unfinished) makes way for a
// newcomer, the oldest first.
TEST_F(CollabServerTest, HandshakesKeepTheirPlacesOnlyWhileTheirClientsKeepThePace)
{
    startHost(hostOptions());
    CollabServerTesting::setHandshakeLimits(
        server_, {std::chrono::seconds(10), std::chrono::seconds(60), std::chrono::hours(1)});
    // From one address: one the host answered that then trickles, one that sent the
    // start of a record and no more, and more like it up to the address's places.
    QTcpSocket answered;
    answered.connectToHost(QHostAddress::LocalHost, server_.port());
    ASSERT_TRUE(answered.waitForConnected(5'000));
    answered.write(clientHello());
    ASSERT_TRUE(QTest::qWaitFor([&] { return CollabServerTesting::handshakes(server_).answered == 1; }, 5'000));
    answered.write(QByteArray("\x17\x03\x03\x40\x00", 5)); // an encrypted record of 16 KiB begins
    std::vector<std::unique_ptr<QTcpSocket>> speaking;
    while (speaking.size() < std::size_t{TlsListener::kMaxHandshakesPerSource} - 1) {
        speaking.push_back(speakingConnection(server_.port()));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return CollabServerTesting::handshakes(server_).spoken == TlsListener::kMaxHandshakesPerSource; },
        5'000));

    // All of them keep the pace: a newcomer finds no place.
    auto turnedAway = speakingConnection(server_.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedByHost(*turnedAway); }, 5'000));

    // Once their moves have been their own past the pace, the oldest makes way: the
    // answered one, though a byte of it came after the host's answer.
    CollabServerTesting::setHandshakeLimits(
        server_, {std::chrono::seconds(10), std::chrono::seconds(60), std::chrono::milliseconds(100)});
    QTest::qWait(200);
    answered.write(QByteArray(1, '\0'));
    ASSERT_TRUE(answered.waitForBytesWritten(5'000));
    // Once the host has taken the byte in, the move is the client's again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CollabServerTesting::handshakes(server_).hostsMove == 0; }, 5'000));
    auto first = speakingConnection(server_.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedByHost(answered); }, 5'000));
    auto second = speakingConnection(server_.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedByHost(*speaking.front()); }, 5'000));
    EXPECT_FALSE(closedByHost(*first));
    EXPECT_FALSE(closedByHost(*second));
    EXPECT_FALSE(closedByHost(*speaking.back()));
}

// A connection whose handshake waits for its address's rate has no more of what it
// sends read than its first flight needs; the rest waits in the kernel, and once its
// turn comes the TLS layer takes it and ends the connection on it.
TEST_F(CollabServerTest, WhatAWaitingHandshakeSendsWaitsInTheKernel)
{
    startHost(hostOptions());
    const QByteArray flood = clientHello() + QByteArray(4 * 1024 * 1024, '\x17');
    // The address's turn comes far later than this test could take, until the rate
    // is given back below.
    constexpr int kWasted = 1'000;
    CollabServerTesting::chargeRate(server_, QHostAddress::LocalHost, kWasted);
    auto flooding = std::move(silentConnections(server_.port(), 1).front());
    flooding->write(flood);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return CollabServerTesting::bytesBeforeHandshakes(server_) >= TlsListener::kBytesBeforeHandshake; },
        30'000));
    EXPECT_EQ(CollabServerTesting::handshakes(server_).waiting, 1);
    EXPECT_EQ(CollabServerTesting::bytesBeforeHandshakes(server_), TlsListener::kBytesBeforeHandshake);
    CollabServerTesting::refundRate(server_, QHostAddress::LocalHost, kWasted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedByHost(*flooding); }, 30'000));
    EXPECT_TRUE(std::ranges::any_of(warnings(), [](const std::string& line) {
        return line.starts_with("connection from 127.0.0.1 failed before joining");
    }));
}

// A source alone holds its places; past all the host's places the source holding the
// most gives up its oldest silent connection to a newcomer from a source holding
// fewer, so a crowd of sources shuts no one out, and someone new still joins.
TEST_F(CollabServerTest, ACrowdOfSourcesTakesPlacesFromTheSourceHoldingTheMostAndSomeoneNewStillJoins)
{
    startHost(hostOptions());
    QTcpSocket speaking;
    speaking.connectToHost(QHostAddress::LocalHost, server_.port());
    ASSERT_TRUE(speaking.waitForConnected(5'000));
    speaking.write(QByteArray("\x16\x03\x01", 3)); // the start of a TLS record, and no more
    ASSERT_TRUE(QTest::qWaitFor([&] { return CollabServerTesting::handshakes(server_).spoken == 1; }, 5'000));
    constexpr int kAlone = TlsListener::kMaxHandshakesPerSource;
    auto alone = silentConnections(server_.port(), kAlone, QHostAddress("127.0.0.2"));
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int source = 3; 1 + kAlone + static_cast<int>(crowd.size()) <= TlsListener::kMaxHandshakes; ++source) {
        auto more = silentConnections(server_.port(), TlsListener::kMinShare,
                                      QHostAddress(QStringLiteral("127.0.0.%1").arg(source)));
        std::move(more.begin(), more.end(), std::back_inserter(crowd));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedByHost(*alone.front()); }, 5'000));
    EXPECT_EQ(CollabServerTesting::handshakes(server_).total, TlsListener::kMaxHandshakes);
    EXPECT_FALSE(closedByHost(speaking));
    EXPECT_TRUE(std::ranges::none_of(crowd, [](const auto& socket) { return closedByHost(*socket); }));

    auto participant = connect(QHostAddress("127.0.0.200"));
    participant->hello("Bob");
    ASSERT_TRUE(participant->take("welcome").has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedByHost(*alone[1]); }, 5'000));
    EXPECT_FALSE(closedByHost(*alone[2]));

    CollabServerTesting::setHandshakeLimits(server_, {std::chrono::milliseconds(200), std::chrono::seconds(60), kPace});
    auto late = silentConnections(server_.port(), 1, QHostAddress("127.0.0.201"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedByHost(*late.front()); }, 5'000));
    EXPECT_TRUE(warned("connection from 127.0.0.201 failed before joining: silent for 0.2 s in its TLS handshake"));
    EXPECT_EQ(server_.clientCount(), 1);
}

TEST_F(CollabServerTest, TheOwnJoinComesInApartWithItsOneTimeTicket)
{
    CollabServer::Options options = hostOptions("s3cret");
    options.maxClients = 2;
    startHost(options);
    // The session is full of participants from the host's own address.
    auto first = join("Ada", "s3cret");
    auto second = join("Bob", "s3cret");
    auto refused = connect();
    ASSERT_TRUE(refused->take("reject").has_value());

    const auto own = server_.openOwnJoin();
    ASSERT_TRUE(own.has_value()) << own.error().message;
    EXPECT_EQ(own->address.host, "127.0.0.1");
    EXPECT_NE(own->address.port, server_.port());
    EXPECT_EQ(own->address.fingerprint, server_.fingerprint());
    auto host = std::make_unique<RawParticipant>(own->address.port);
    ASSERT_TRUE(host->waitEncrypted());
    // Its way in takes no second connection.
    QTcpSocket intruder;
    intruder.connectToHost(QHostAddress::LocalHost, own->address.port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedByHost(intruder); }, 5'000));
    host->hello("Host", own->ticket.toStdString());
    ASSERT_TRUE(host->take("welcome").has_value());
    EXPECT_EQ(server_.clientCount(), 3);

    // A ticket works once, and the session's password is no ticket.
    for (const QString& given : {own->ticket, QStringLiteral("s3cret")}) {
        SCOPED_TRACE(given.toStdString());
        const auto again = server_.openOwnJoin();
        ASSERT_TRUE(again.has_value());
        EXPECT_NE(again->ticket, own->ticket);
        auto other = std::make_unique<RawParticipant>(again->address.port);
        ASSERT_TRUE(other->waitEncrypted());
        other->hello("Mallory", given.toStdString());
        const auto reject = other->take("reject");
        ASSERT_TRUE(reject.has_value());
        EXPECT_EQ((*reject)["reason"], "Wrong session password.");
    }
    EXPECT_EQ(server_.clientCount(), 3);
}

// A participant on a thread of its own, so that it goes on speaking while the host's
// thread is busy: it connects, waits for the word, then makes its TLS handshake (its
// first flight handed to the kernel is told by sent()), says "hello" and reads until
// "welcome" comes or the connection ends.
class ThreadedJoiner {
public:
    explicit ThreadedJoiner(quint16 port) : thread_(QThread::create([this, port] { run(port); })) { thread_->start(); }
    ~ThreadedJoiner()
    {
        go();
        thread_->wait();
    }
    ThreadedJoiner(const ThreadedJoiner&) = delete;
    ThreadedJoiner& operator=(const ThreadedJoiner&) = delete;

    bool connected() const { return connected_; }
    bool sent() const { return sent_; }
    void go()
    {
        go_ = true;
        go_.notify_one();
    }
    // Wait for it with the event loop running: the host answers only from there.
    bool finished() const { return thread_->isFinished(); }
    bool welcomed() const { return welcomed_; }

private:
    void run(quint16 port)
    {
        constexpr int kWaitMs = 30'000;
        QSslSocket socket;
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(kWaitMs)) {
            return;
        }
        connected_ = true;
        go_.wait(false);
        socket.startClientEncryption();
        socket.flush();
        sent_ = true;
        if (!socket.waitForEncrypted(kWaitMs)) {
            return;
        }
        socket.write(encodeMessage({{"t", "hello"}, {"v", 1}, {"name", "Ada"}}));
        FrameReader reader;
        bool welcomed = false;
        do {
            reader.append(socket.readAll());
            while (auto frame = reader.next()) {
                welcomed = welcomed || (frame->kind == 0 && frame->message["t"] == "welcome");
            }
        } while (!welcomed && socket.waitForReadyRead(kWaitMs));
        welcomed_ = welcomed;
    }

    std::atomic<bool> connected_{false};
    std::atomic<bool> sent_{false};
    std::atomic<bool> go_{false};
    std::atomic<bool> welcomed_{false};
    std::unique_ptr<QThread> thread_;
};

// The client's bytes waited unread while the host's thread was busy past the silence
// limit: that time was the host's, not the client's, so the client gets in. The
// host's thread serves nothing from the joiner's acceptance until its first flight
// has waited twice the limit, so the limit can only have run out on that wait;
// once the host has answered, the joiner's own pace is no longer what is tested.
TEST_F(CollabServerTest, AHostBusyPastTheHandshakeLimitStillTakesTheJoinerItKeptWaiting)
{
    startHost(hostOptions());
    constexpr std::chrono::milliseconds kSilence(200);
    CollabServerTesting::setHandshakeLimits(server_, {kSilence, std::chrono::minutes(1), kPace});
    ThreadedJoiner joiner(server_.port());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return joiner.connected() && CollabServerTesting::handshakes(server_).total == 1; }, 30'000));
    joiner.go();
    // The host's thread busy, from here on, while the joiner's first flight waits unread.
    const auto busySince = std::chrono::steady_clock::now();
    while (!joiner.sent() && std::chrono::steady_clock::now() - busySince < std::chrono::seconds(30)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(joiner.sent());
    std::this_thread::sleep_for(2 * kSilence);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const TlsListener::Counts counts = CollabServerTesting::handshakes(server_);
            return counts.answered == 1 || counts.total == 0;
        },
        30'000));
    CollabServerTesting::setHandshakeLimits(server_, {std::chrono::minutes(1), std::chrono::minutes(1), kPace});
    ASSERT_TRUE(QTest::qWaitFor([&] { return joiner.finished(); }, 60'000));
    EXPECT_TRUE(joiner.welcomed());
    EXPECT_EQ(warnings(), std::vector<std::string>{});
}

// A client that never speaks goes after the silence limit; one that sends a byte now
// and then is never silent, and goes at the handshake limit instead. This thread both
// drips and hosts: where a loaded machine held it past the silence limit, the client
// was silent in fact for that long, and going for silence is then what is right.
TEST_F(CollabServerTest, SilentAndTricklingHandshakesAreCutOff)
{
    startHost(hostOptions());
    constexpr std::chrono::milliseconds kSilence(400);
    constexpr std::chrono::milliseconds kHandshake(700);
    CollabServerTesting::setHandshakeLimits(server_, {kSilence, kHandshake, kPace});
    QElapsedTimer clock;
    clock.start();
    auto silent = silentConnections(server_.port(), 1, QHostAddress("127.0.0.2"));
    auto trickling = silentConnections(server_.port(), 1, QHostAddress("127.0.0.3"));
    QElapsedTimer sinceDrip;
    sinceDrip.start();
    qint64 longestDripGap = 0;
    trickling.front()->write(QByteArray("\x16\x03\x01\x02\x00", 5)); // a TLS record of 512 bytes begins
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        longestDripGap = std::max(longestDripGap, sinceDrip.restart());
        trickling.front()->write(QByteArray(1, '\0'));
        trickling.front()->flush();
    });
    // Out of step with the host's checks: a byte that arrives just as one runs waits
    // unread and wins the client one more round, which only makes the test longer.
    drip.start(kSilence / 9);
    const auto dripHeld = [&] { return std::max(longestDripGap, sinceDrip.elapsed()) >= kSilence.count(); };

    ASSERT_TRUE(QTest::qWaitFor([&] { return closedByHost(*silent.front()); }, 30'000));
    EXPECT_TRUE(warned("connection from 127.0.0.2 failed before joining: silent for 0.4 s in its TLS handshake"));
    EXPECT_TRUE(!closedByHost(*trickling.front()) || dripHeld());
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedByHost(*trickling.front()); }, 30'000));
    if (dripHeld()) {
        EXPECT_TRUE(warned("connection from 127.0.0.3 failed before joining: no TLS handshake within 0.7 s") ||
                    warned("connection from 127.0.0.3 failed before joining: silent for 0.4 s in its TLS handshake"))
            << "the longest gap between bytes: " << longestDripGap << " ms";
    } else {
        EXPECT_GE(clock.elapsed(), kHandshake.count());
        EXPECT_TRUE(warned("connection from 127.0.0.3 failed before joining: no TLS handshake within 0.7 s"));
    }
}

TEST_F(CollabServerTest, WrongPasswordsAreAnsweredMoreSlowlyAfterTheFifth)
{
    startHost(hostOptions("s3cret"));
    const auto refusalTime = [&](const std::string& password) {
        const int participants = server_.clientCount();
        auto guesser = connect();
        QElapsedTimer clock;
        clock.start();
        guesser->hello("Eve", password);
        EXPECT_TRUE(guesser->take("reject", 5'000).has_value());
        const qint64 elapsed = clock.elapsed();
        // Quick or held for its delay, the refusal is all a guesser gets: no welcome,
        // no scene, and it never counted as a participant.
        EXPECT_TRUE(guesser->waitClosed());
        EXPECT_EQ(guesser->pending(), 0U) << "more than the refusal reached the guesser";
        EXPECT_EQ(server_.clientCount(), participants);
        return elapsed;
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(refusalTime("guess"), 900);
    }
    EXPECT_GE(refusalTime("guess"), 950);
    EXPECT_TRUE(warned("wrong session password from 127.0.0.1"));

    // A guesser held for its refusal cannot slip in while it waits: the right
    // password and a request for the scene on the same connection get nothing.
    auto held = connect();
    held->hello("Eve", "guess");
    held->hello("Eve", "s3cret");
    held->send({{"t", "resync"}});
    const auto reject = held->take("reject", 5'000);
    ASSERT_TRUE(reject.has_value());
    EXPECT_EQ((*reject)["reason"], "Wrong session password.");
    EXPECT_TRUE(held->waitClosed());
    EXPECT_FALSE(held->receives("welcome", 0));
    EXPECT_FALSE(held->receives("snapshot", 0));
    EXPECT_EQ(server_.clientCount(), 0);

    // A right password resets the count.
    auto ada = join("Ada", "s3cret");
    EXPECT_LT(refusalTime("guess"), 900);
}

TEST_F(CollabServerTest, PeersThatDoNotReadAreDroppedAndOthersKeepReceiving)
{
    startHost(hostOptions(), sceneDocument(2'000));
    // At the real 96 MiB the host would hold well over 100 MiB of plain and encrypted
    // output in this process while other suites run beside it; the rule is the same.
    CollabServerTesting::setMaxUnsentBytes(server_, 4 * 1024 * 1024);
    auto reader = join("Ada");
    auto stalled = join("Sam");
    stalled->socket().setReadBufferSize(64 * 1024);
    QObject::disconnect(&stalled->socket(), &QSslSocket::readyRead, nullptr, nullptr);
    const std::size_t snapshot = encodeMessage({{"t", "snapshot"}, {"seq", 0}, {"scene", server_.document()}}).size();
    // Beyond what the loopback buffers of both ends absorb.
    for (std::size_t sent = 0; sent < 32u * 1024 * 1024; sent += snapshot) {
        stalled->send({{"t", "resync"}});
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return warned("dropping client 2 (Sam): send buffer overflow"); }, 60'000));
    EXPECT_EQ(server_.clientCount(), 1);

    reader->send({{"t", "chat"}, {"text", "  still here  "}});
    const auto chat = reader->take("chat");
    ASSERT_TRUE(chat.has_value());
    EXPECT_EQ((*chat)["text"], "still here");
    EXPECT_EQ((*chat)["from"], 1);
}

// A patch that adds an entity whose mesh and material name these files.
Json patchAdding(std::uint64_t uuid, const std::string& meshAsset, const std::string& material)
{
    const Scene before("Main");
    Scene after("Main");
    const Entity entity = after.createEntity("Ship", Uuid(uuid));
    auto& mesh = after.registry().emplace<MeshRendererComponent>(entity);
    mesh.meshAsset = meshAsset;
    mesh.material = material;
    return ScenePatch::between(SceneIndex::fromScene(before), SceneIndex::fromScene(after)).toJson();
}

TEST_F(CollabServerTest, ChangesAndAssetsAreRelayed)
{
    test::AssetTestProject project;
    project.write("Content/have.omat", "material");
    CollabServer::Options options = hostOptions();
    options.projectRoot = project.root();
    startHost(options);
    auto a = join("Ada");
    auto b = join("Bob");

    // A change reaches everyone, its author included, numbered and signed; the host
    // asks the author once for each file it lacks, never for ones it has or unsafe ones.
    a->send({{"t", "patch"}, {"patch", patchAdding(10, "Content/ship.gltf#Hull", "Content/have.omat")}});
    for (auto* participant : {a.get(), b.get()}) {
        const auto relayed = participant->take("patch");
        ASSERT_TRUE(relayed.has_value());
        EXPECT_EQ((*relayed)["seq"], 1);
        EXPECT_EQ((*relayed)["from"], 1);
    }
    a->send({{"t", "patch"}, {"patch", patchAdding(11, "Content/ship.gltf#Deck", "../outside.omat")}});
    ASSERT_TRUE(a->take("patch").has_value());
    const auto get = a->take("assetGet");
    ASSERT_TRUE(get.has_value());
    EXPECT_EQ((*get)["path"], "Content/ship.gltf");
    EXPECT_FALSE(a->receives("assetGet", 300));
    EXPECT_FALSE(b->receives("assetGet", 0));
    EXPECT_EQ(server_.sequence(), 2u);

    // A broken change is neither applied, numbered nor relayed; wrong types are ignored.
    a->send({{"t", "patch"}, {"patch", "x"}});
    a->send({{"t", "patch"}});
    a->send({{"t", "assetGet"}, {"path", 1}});
    a->send({{"t", "chat"}, {"text", Json::object()}});
    a->send({{"t", "ping"}, {"time", "now"}});
    a->send({{"t", "ping"}, {"time", 7.5}});
    const auto pong = a->take("pong");
    ASSERT_TRUE(pong.has_value());
    EXPECT_EQ((*pong)["time"], 7.5);
    EXPECT_EQ(server_.sequence(), 2u);
    EXPECT_TRUE(warned("invalid change from Ada: patch is not an object"));

    // While the host still fetches the file, nobody gets it from the host.
    b->send({{"t", "assetGet"}, {"path", "Content/ship.gltf"}});
    const auto missing = b->take("assetMissing");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ((*missing)["path"], "Content/ship.gltf");
    // B's "assetMissing" for a file the host asked A for changes nothing.
    b->send({{"t", "assetMissing"}, {"path", "Content/ship.gltf"}});

    // A uploads it; everyone hears, and then B is served.
    a->sendBytes(encodeChunk({"Content/ship.gltf", 0, 8, "gltf-one"}));
    for (auto* participant : {a.get(), b.get()}) {
        const auto available = participant->take("assetAvailable");
        ASSERT_TRUE(available.has_value());
        EXPECT_EQ((*available)["path"], "Content/ship.gltf");
    }
    EXPECT_EQ(project.read("Content/ship.gltf"), "gltf-one");
    b->send({{"t", "assetGet"}, {"path", "Content/ship.gltf"}});
    b->send({{"t", "assetGet"}, {"path", "Content/none.png"}});
    const auto none = b->take("assetMissing");
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ((*none)["path"], "Content/none.png");

    // A chunk nobody asked for is refused and ends nothing.
    a->sendBytes(encodeChunk({"Content/unasked.bin", 0, 1, "x"}));
    a->send({{"t", "ping"}, {"time", 1.0}});
    ASSERT_TRUE(a->take("pong").has_value());
    EXPECT_TRUE(warned("upload rejected: unexpected file Content/unasked.bin"));
    EXPECT_FALSE(project.exists("Content/unasked.bin"));
    EXPECT_EQ(server_.clientCount(), 2);
}

// A change adding one entity for each of `count` missing files.
Json patchAddingMissing(int count)
{
    const Scene before("Main");
    Scene after("Main");
    for (int i = 0; i < count; ++i) {
        const Entity entity = after.createEntity("Clip", Uuid(static_cast<std::uint64_t>(i) + 100));
        after.registry().emplace<MeshRendererComponent>(entity).meshAsset =
            "Content/Audio/clip" + std::to_string(i) + ".wav";
    }
    return ScenePatch::between(SceneIndex::fromScene(before), SceneIndex::fromScene(after)).toJson();
}

int openDescriptors()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

int unfinishedFiles(const std::filesystem::path& folder)
{
    std::error_code error;
    return static_cast<int>(
        std::count_if(std::filesystem::recursive_directory_iterator(folder, error), {},
                      [](const auto& entry) { return entry.path().filename().string().starts_with(kDownloadPrefix); }));
}

TEST_F(CollabServerTest, UploadsAreAskedAFewAtATimeAndEndWhenSilentOrWhenTheirPeerLeaves)
{
    test::AssetTestProject project;
    CollabServer::Options options = hostOptions();
    options.projectRoot = project.root();
    startHost(options);
    constexpr std::chrono::milliseconds kSilence(300);
    CollabServerTesting::setUploadSilence(server_, kSilence);
    auto a = join("Ada");
    const int descriptors = openDescriptors();

    // A change naming 2,000 missing files, each of whose requests gets the first 16
    // bytes of a larger file and nothing more.
    a->send({{"t", "patch"}, {"patch", patchAddingMissing(2'000)}});
    std::vector<std::string> asked;
    int mostDescriptors = 0;
    int mostUnfinished = 0;
    const auto answerAsked = [&] {
        while (const auto get = a->take("assetGet", 0)) {
            const std::string path = (*get)["path"];
            asked.push_back(path);
            a->sendBytes(encodeChunk({QString::fromStdString(path), 0, 1'024, QByteArray(16, 'x')}));
        }
        mostDescriptors = std::max(mostDescriptors, openDescriptors());
        mostUnfinished = std::max(mostUnfinished, unfinishedFiles(project.file("Content")));
    };
    // Generous: the host takes in and relays the whole change first, which under
    // the sanitizers beside busy processes has taken more than 10 s.
    const auto answerUntil = [&](std::size_t count) {
        return QTest::qWaitFor(
            [&] {
                answerAsked();
                return asked.size() >= count;
            },
            60'000);
    };
    ASSERT_TRUE(answerUntil(8));
    EXPECT_TRUE(warned("976 files Ada refers to are not fetched: the host already awaits 1024"));
    // The next ones are asked only as silent uploads are given up.
    ASSERT_TRUE(answerUntil(24));
    EXPECT_TRUE(warned("upload of " + asked.front() + " from Ada given up: nothing arrived for 0.3 s"));
    EXPECT_FALSE(project.exists(QString::fromStdString(asked.front())));
    EXPECT_LE(mostUnfinished, 8);
    // Two descriptors per unfinished file (it and its folder), and a few of Qt's.
    EXPECT_LE(mostDescriptors, descriptors + 2 * 8 + 4);

    // A participant that leaves takes its unfinished files with it. Asks the host
    // made before uploads stopped going silent may still be on their way: answered
    // too, they make eight unfinished files.
    CollabServerTesting::setUploadSilence(server_, std::chrono::minutes(1));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            answerAsked();
            return unfinishedFiles(project.file("Content")) == 8;
        },
        30'000));
    a.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return unfinishedFiles(project.file("Content")) == 0; }, 30'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return openDescriptors() <= descriptors; }, 30'000));
}

// Files named like temporaries are the user's (a backup, a draft, a remix): a host
// start removes only what a download left, and only once nothing has written to it
// for a while.
TEST_F(CollabServerTest, AHostStartRemovesTheDownloadsAnEndedHostLeftAndNoFileOfTheUsers)
{
    test::AssetTestProject project;
    CollabServer::Options options = hostOptions();
    options.projectRoot = project.root();
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);

    // A download under way, kept as it stood when its host ended: the unfinished file
    // is copied aside while the upload runs and put back once the host has stopped.
    startHost(options);
    auto a = join("Ada");
    a->send({{"t", "patch"}, {"patch", patchAdding(10, "Content/Audio/clip.wav", "")}});
    ASSERT_TRUE(a->take("assetGet").has_value());
    a->sendBytes(encodeChunk({"Content/Audio/clip.wav", 0, 1'024, QByteArray(16, 'x')}));
    a->send({{"t", "ping"}});
    ASSERT_TRUE(a->take("pong").has_value());
    std::vector<std::filesystem::path> unfinished;
    for (const auto& entry : std::filesystem::directory_iterator(project.file("Content/Audio"))) {
        unfinished.push_back(entry.path());
    }
    ASSERT_EQ(unfinished.size(), 1u);
    orvane::test::TempDir aside;
    std::filesystem::copy_file(unfinished.front(), aside / "download");
    server_.stop();
    a.reset();
    ASSERT_FALSE(std::filesystem::exists(unfinished.front()));
    std::filesystem::copy_file(aside / "download", unfinished.front());
    std::filesystem::last_write_time(unfinished.front(), longAgo);

    struct Case {
        const char* path;
        bool old;
        bool goes;
    };
    const Case cases[] = {
        {"Content/level.tmp.backup", true, false},
        {"Content/Scenes/scene.tmp.draft1", true, false},
        {"Content/Audio/music.tmp.remix1", true, false},
        {"Content/Audio/clip.wav.tmp.AbC123", true, false},
        {"Content/Deep/a/b/.orvane-download.c.png.x1Y2z3", true, true},
        {"Content/Audio/.orvane-download.fresh.wav.AbC123", false, false}, // another process's, being written
        {"Content/Audio/.orvane-download.clip.wav.AbC12", true, false},
        {"Content/Audio/.orvane-download.clip.wav.AbC12-", true, false},
        {"Content/Audio/.orvane-download.AbC123", true, false},
        {"Saved/.orvane-download.state.json.AbC123", true, false},
    };
    for (const Case& c : cases) {
        project.write(c.path, "part");
        if (c.old) {
            std::filesystem::last_write_time(project.file(c.path), longAgo);
        }
    }
    // Nothing is followed out through a link to a folder, nor is a link removed.
    orvane::test::TempDir outside;
    const std::string leftName = ".orvane-download.y.bin.AbC123";
    orvane::test::writeFileBytes(outside / leftName, "theirs");
    std::filesystem::last_write_time(outside / leftName, longAgo);
    std::filesystem::create_directory_symlink(outside.path(), project.file("Content/Linked"));
    std::filesystem::create_symlink(outside / leftName, project.file(QString::fromStdString("Content/" + leftName)));

    startHost(options);
    EXPECT_FALSE(std::filesystem::exists(unfinished.front()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(project.exists(c.path), !c.goes);
    }
    EXPECT_TRUE(std::filesystem::exists(outside / leftName));
    EXPECT_TRUE(std::filesystem::is_symlink(project.file(QString::fromStdString("Content/" + leftName))));
}

TEST_F(CollabServerTest, ArrivedModelsBringTheirFilesFromTheirAuthor)
{
    test::AssetTestProject project;
    CollabServer::Options options = hostOptions();
    options.projectRoot = project.root();
    startHost(options);
    auto a = join("Ada");
    a->send({{"t", "patch"}, {"patch", patchAdding(10, "Content/Models/ship.gltf#Hull", "")}});
    const auto get = a->take("assetGet");
    ASSERT_TRUE(get.has_value());
    EXPECT_EQ((*get)["path"], "Content/Models/ship.gltf");

    const QByteArray model = R"({"buffers":[{"uri":"ship.bin"},{"uri":"data:application/octet-stream;base64,AA=="}],)"
                             R"("images":[{"uri":"../../Scripts/x.png"}]})";
    a->sendBytes(encodeChunk({"Content/Models/ship.gltf", 0, static_cast<std::uint64_t>(model.size()), model}));
    const auto buffer = a->take("assetGet");
    ASSERT_TRUE(buffer.has_value());
    EXPECT_EQ((*buffer)["path"], "Content/Models/ship.bin");
    EXPECT_FALSE(a->receives("assetGet", 300)); // never outside "Content/"
    a->sendBytes(encodeChunk({"Content/Models/ship.bin", 0, 3, "bin"}));
    ASSERT_TRUE(a->take("assetAvailable").has_value());
    const auto available = a->take("assetAvailable");
    ASSERT_TRUE(available.has_value());
    EXPECT_EQ((*available)["path"], "Content/Models/ship.bin");
    EXPECT_EQ(project.read("Content/Models/ship.bin"), "bin");
}

TEST_F(CollabServerTest, PresenceIsCheckedStrippedAndRelayedToTheOthers)
{
    startHost(hostOptions());
    auto a = join("Ada");
    auto b = join("Bob");
    a->send({{"t", "presence"}, {"p", {1, 2, 3}}, {"s", "Cube"}, {"x", 1}, {"id", 9}});
    const auto relayed = b->take("presence");
    ASSERT_TRUE(relayed.has_value());
    EXPECT_EQ(*relayed, Json::parse(R"({"t":"presence","id":1,"p":[1,2,3],"s":"Cube"})"));
    EXPECT_FALSE(a->receives("presence", 300));

    // Refused presences change nothing; without datagrams, "presenceMode" keeps TCP.
    a->send({{"t", "presence"}, {"p", {1, 2}}});
    a->send({{"t", "presence"}, {"p", "abc"}});
    a->send({{"t", "presenceMode"}, {"udp", "yes"}});
    a->send({{"t", "presenceMode"}, {"udp", true}});
    b->send({{"t", "presenceMode"}, {"udp", true}});
    a->send({{"t", "presence"}, {"f", {0, 0, 1}}});
    const auto next = b->take("presence");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*next, Json::parse(R"({"t":"presence","id":1,"f":[0,0,1]})"));

    // Newcomers get the stored presence of the others.
    auto c = join("Cy");
    const auto welcome = c->take("welcome");
    EXPECT_EQ((*welcome)["presence"], Json::parse(R"([{"id":1,"f":[0,0,1]}])"));
}

TEST_F(CollabServerTest, DigestGoesOutOnlyWhileSomeoneIsAdmitted)
{
    startHost(hostOptions());
    CollabServerTesting::setDigestInterval(server_, 50);
    auto waiting = connect();
    // Ten periods: none reaches a connection that is not admitted yet.
    EXPECT_FALSE(waiting->receives("digest", 500));
    waiting->hello("Ada");
    const auto digest = waiting->take("digest", 30'000);
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ((*digest)["seq"], 0);
    waiting->send({{"t", "resync"}});
    const auto snapshot = waiting->take("snapshot");
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ((*snapshot)["seq"], 0);
    EXPECT_EQ(sceneDigest((*snapshot)["scene"]).toStdString(), (*digest)["digest"].get<std::string>());
}

TEST_F(CollabServerTest, DigestIsComputedAwayFromTheLoopAndOnlyAfterAChange)
{
    startHost(hostOptions(), sceneDocument(50));
    CollabServerTesting::setDigestInterval(server_, 50);
    auto a = join("Ada");
    const auto digestsAt = [&](std::uint64_t seq, int count) {
        std::vector<std::string> texts;
        while (static_cast<int>(texts.size()) < count) {
            const auto digest = a->take("digest", 5'000);
            if (!digest.has_value()) {
                ADD_FAILURE() << "no digest at " << seq;
                break;
            }
            if ((*digest)["seq"] == seq) {
                texts.push_back((*digest)["digest"]);
            }
        }
        return texts;
    };

    // An unchanged scene is digested once however often the digest goes out.
    const auto unchanged = digestsAt(0, 4);
    EXPECT_EQ(CollabServerTesting::digestsComputed(server_), 1);
    EXPECT_NE(CollabServerTesting::digestThread(server_), std::this_thread::get_id());
    ASSERT_FALSE(unchanged.empty());
    EXPECT_EQ(unchanged.back(), sceneDigest(server_.document()).toStdString());

    // A change is digested once more, and the digest describes the changed scene.
    a->send({{"t", "patch"}, {"patch", patchAdding(99, "", "")}});
    ASSERT_TRUE(a->take("patch").has_value());
    const auto changed = digestsAt(1, 4);
    EXPECT_EQ(CollabServerTesting::digestsComputed(server_), 2);
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed.back(), sceneDigest(server_.document()).toStdString());
    EXPECT_NE(changed.back(), unchanged.back());
}

// The UDP end of a participant: sends sealed messages to the host and opens what
// comes back with the key from its "welcome".
class DatagramEnd {
public:
    DatagramEnd(const Json& welcome, quint16 hostPort)
        : id_(welcome["id"].get<std::uint32_t>()),
          key_(QByteArray::fromBase64(QByteArray::fromStdString(welcome["udpKey"].get<std::string>()))),
          hostPort_(hostPort)
    {
        EXPECT_TRUE(socket_.bind(QHostAddress::LocalHost, 0));
    }

    void send(const Json& message) { sendBytes(seal(message)); }
    void sendBytes(const QByteArray& bytes) { socket_.writeDatagram(bytes, QHostAddress::LocalHost, hostPort_); }
    QByteArray seal(const Json& message) const { return sealDatagram(message, id_, key_); }

    // The next message that opens, within `ms`.
    std::optional<Json> receive(int ms)
    {
        std::optional<Json> message;
        (void)QTest::qWaitFor(
            [&] {
                while (!message && socket_.hasPendingDatagrams()) {
                    message = openDatagram(socket_.receiveDatagram(kMaxDatagramSize).data(), key_);
                }
                return message.has_value();
            },
            ms);
        return message;
    }

private:
    QUdpSocket socket_;
    std::uint32_t id_;
    QByteArray key_;
    quint16 hostPort_;
};

TEST_F(CollabServerTest, PresenceByDatagramFollowsTheNewestDatagram)
{
    startHost(hostOptions());
    auto a = join("Ada");
    auto b = join("Bob");
    auto c = join("Cy");
    const Json bWelcome = *b->take("welcome");
    DatagramEnd bUdp(bWelcome, server_.port());
    const Json aWelcome = *a->take("welcome");
    DatagramEnd aUdp(aWelcome, server_.port());

    // A datagram hello is answered at its source, sealed with the sender's key.
    bUdp.send({{"t", "hello"}, {"n", 1}});
    const auto ack = bUdp.receive(5'000);
    ASSERT_TRUE(ack.has_value());
    EXPECT_EQ((*ack)["t"], "udpAck");
    b->send({{"t", "presenceMode"}, {"udp", true}});
    b->send({{"t", "ping"}});
    ASSERT_TRUE(b->take("pong").has_value()); // presenceMode handled before this

    // A's presence (sent by datagram) reaches B by datagram and C over TCP, A never.
    aUdp.send({{"t", "presence"}, {"p", {1, 2, 3}}, {"n", 1}});
    const auto byDatagram = bUdp.receive(5'000);
    ASSERT_TRUE(byDatagram.has_value());
    EXPECT_EQ((*byDatagram)["t"], "presence");
    EXPECT_EQ((*byDatagram)["id"], aWelcome["id"]);
    EXPECT_EQ((*byDatagram)["p"], Json::array({1, 2, 3}));
    ASSERT_TRUE(c->take("presence").has_value());
    EXPECT_FALSE(b->receives("presence", 300));
    EXPECT_FALSE(a->receives("presence", 0));

    // A copy of B's hello replayed from another port does not move B's destination.
    DatagramEnd elsewhere(bWelcome, server_.port());
    elsewhere.sendBytes(bUdp.seal({{"t", "hello"}, {"n", 1}}));
    EXPECT_FALSE(elsewhere.receive(300).has_value());
    a->send({{"t", "presence"}, {"s", "Light"}});
    const auto stillHere = bUdp.receive(5'000);
    ASSERT_TRUE(stillHere.has_value());
    EXPECT_EQ((*stillHere)["s"], "Light");

    // A newer datagram from a new port (a NAT that moved) is followed.
    DatagramEnd moved(bWelcome, server_.port());
    moved.send({{"t", "hello"}, {"n", 2}});
    const auto movedAck = moved.receive(5'000);
    ASSERT_TRUE(movedAck.has_value());
    EXPECT_EQ((*movedAck)["t"], "udpAck");
    a->send({{"t", "presence"}, {"s", "Camera"}});
    const auto atNewPort = moved.receive(5'000);
    ASSERT_TRUE(atNewPort.has_value());
    EXPECT_EQ((*atNewPort)["s"], "Camera");
    // The host numbers its own datagrams to each participant.
    EXPECT_GT((*atNewPort)["n"].get<std::uint64_t>(), (*movedAck)["n"].get<std::uint64_t>());
}

} // namespace
} // namespace orvane::collab
