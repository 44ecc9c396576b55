#include <orvane/collab/CollabClient.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/collab/CollabServer.h>
#include <orvane/collab/HostIdentity.h>
#include <orvane/collab/KnownHosts.h>
#include <orvane/collab/TunnelService.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/LogCapture.h>

#include "CollabTestEnvironment.h"
#include "session/client/ClientTesting.h"
#include "session/client/LoopbackHostThread.h"
#include "session/client/ThreadedHost.h"
#include "session/client/ThrowawayAuthority.h"
#include "session/session/SessionTestIdentity.h"

namespace orvane::collab::join_tests {

using Json = nlohmann::json;

const QString kLoopback = QStringLiteral("127.0.0.1");
const QString kNotConfirmed = QStringLiteral("The host's identity has not been confirmed yet.");
const QString kMismatch = QStringLiteral("The host's certificate does not match the one expected for this address. "
                                         "Someone may be intercepting the connection - not connecting.");

// What a client reported about one join attempt.
struct Outcome {
    std::optional<Json> scene;
    unsigned long long seq = 0;
    std::optional<QString> failure;
    int untrusted = 0;
    QByteArray untrustedFingerprint;
    std::chrono::milliseconds after{}; // from the watch's start to the attempt's end
};

// Notes what a client reports about its join attempt while the watch lives.
class AttemptWatch {
public:
    explicit AttemptWatch(CollabClient& client)
    {
        clock_.start();
        connections_[0] =
            QObject::connect(&client, &CollabClient::joined, [this](const Json& scene, unsigned long long seq) {
                outcome.scene = scene;
                outcome.seq = seq;
                ended();
            });
        connections_[1] = QObject::connect(&client, &CollabClient::joinFailed, [this](const QString& reason) {
            outcome.failure = reason;
            ended();
        });
        connections_[2] = QObject::connect(&client, &CollabClient::untrustedHost,
                                           [this](const QString&, unsigned short, const QByteArray& fingerprint) {
                                               // Reported before the attempt ends.
                                               EXPECT_FALSE(outcome.failure.has_value());
                                               ++outcome.untrusted;
                                               outcome.untrustedFingerprint = fingerprint;
                                           });
    }
    ~AttemptWatch()
    {
        for (const QMetaObject::Connection& connection : connections_) {
            QObject::disconnect(connection);
        }
    }
    AttemptWatch(const AttemptWatch&) = delete;
    AttemptWatch& operator=(const AttemptWatch&) = delete;

    bool over() const { return outcome.scene || outcome.failure; }
    bool waitOver(int ms = 20'000) const
    {
        return QTest::qWaitFor([this] { return over(); }, ms);
    }

    Outcome outcome;

private:
    void ended() { outcome.after = std::chrono::milliseconds(clock_.elapsed()); }

    QElapsedTimer clock_;
    QMetaObject::Connection connections_[3];
};

// The text of a join given up on a host at `port` when `seconds` ran out.
QString noAnswer(quint16 port, const QString& seconds)
{
    return QStringLiteral("No answer from 127.0.0.1:%1 within %2 seconds. Check that the host is still in the "
                          "session and that the address is right. With a tunnel (%3), check that it is running "
                          "and forwards TCP to the port the host chose (7777 unless changed).")
        .arg(port)
        .arg(seconds, QString::fromLatin1(kTunnelService.name));
}

// A host that takes one connection and, instead of finishing the handshake, sends one
// byte of it every `drip`: on a thread of its own, it is never silent for long, however
// long the test's thread is held.
test::LoopbackHostThread<>::Serve tricklingHandshake(std::chrono::milliseconds drip)
{
    return [drip](QTcpServer& listener, const std::atomic<bool>& stopping) {
        if (!listener.waitForNewConnection(5'000)) {
            return;
        }
        const std::unique_ptr<QTcpSocket> socket(listener.nextPendingConnection());
        socket->write(QByteArray("\x16\x03\x03\x02\x00", 5)); // a TLS record of 512 bytes begins
        while (!stopping) {
            if (socket->waitForReadyRead(static_cast<int>(drip.count()))) {
                socket->readAll(); // the client's side of the handshake
                continue;
            }
            if (socket->state() != QAbstractSocket::ConnectedState) {
                return;
            }
            socket->write(QByteArray(1, '\0'));
            socket->waitForBytesWritten(1'000);
        }
    };
}

class CollabClientJoinTest : public test::SettingsTest {
protected:
    static CollabServer::Options options(const QString& password = {})
    {
        return test::sessionTestHostOptions(password);
    }
    void startServer(const CollabServer::Options& hostOptions)
    {
        Scene scene("Main");
        scene.createEntity("Crate", Uuid(7));
        const auto started = server_.start(hostOptions, SceneSerializer::toJson(scene));
        ASSERT_TRUE(started.has_value()) << started.error().message;
    }
    Address pinned(const QByteArray& fingerprint) const { return {kLoopback, server_.port(), fingerprint}; }

    // Connects and waits until the attempt ends one way or the other.
    static Outcome attempt(CollabClient& client, const Address& address, const QString& name,
                           const QString& password = {})
    {
        const AttemptWatch watch(client);
        client.connectTo(address, name, password);
        EXPECT_TRUE(watch.waitOver());
        return watch.outcome;
    }

    orvane::test::LogCapture log_;
    CollabServer server_;
};

TEST_F(CollabClientJoinTest, PinnedJoinGivesSceneAndParticipantsUntilLeaving)
{
    startServer(options());
    CollabClient ann;
    const Outcome annJoin = attempt(ann, pinned(test::sessionTestIdentity().fingerprint), "  Ann  ");
    ASSERT_TRUE(annJoin.scene.has_value()) << annJoin.failure->toStdString();
    EXPECT_EQ(*annJoin.scene, server_.document());
    EXPECT_EQ(annJoin.seq, 0u);
    EXPECT_EQ(ann.state(), CollabClient::Joined);
    EXPECT_EQ(ann.id(), 1);
    EXPECT_EQ(ann.sessionName(), "Jam");
    EXPECT_EQ(ann.projectName(), "Platformer");
    EXPECT_EQ(ann.hostFingerprint(), test::sessionTestIdentity().fingerprint);
    EXPECT_TRUE(ann.encryption().contains(QStringLiteral("TLS"))) << ann.encryption().toStdString();
    ASSERT_EQ(ann.participants().size(), 1u);
    EXPECT_EQ(ann.participants().at(1).name, "Ann");
    EXPECT_EQ(ann.participants().at(1).color, QColor(QStringLiteral("#f2a03d")));

    QSignalSpy annParticipants(&ann, &CollabClient::participantsChanged);
    CollabClient bo;
    ASSERT_TRUE(attempt(bo, pinned(test::sessionTestIdentity().fingerprint), "Bo").scene.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ann.participants().size() == 2; }, 5000));
    EXPECT_EQ(ann.participants().at(2).name, "Bo");
    EXPECT_EQ(bo.participants().size(), 2u);

    QSignalSpy annLeft(&ann, &CollabClient::left);
    ann.disconnectFromHost();
    ASSERT_EQ(annLeft.size(), 1);
    EXPECT_EQ(annLeft.at(0).at(0).toString(), "You left the session.");
    EXPECT_EQ(ann.state(), CollabClient::Disconnected);
    EXPECT_EQ(ann.id(), 0);
    EXPECT_TRUE(ann.participants().empty());
    EXPECT_FALSE(ann.latencyMs().has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bo.participants().size() == 1; }, 5000));

    // Without a connection, leaving does nothing.
    const auto signalsBefore = annParticipants.size();
    ann.disconnectFromHost();
    EXPECT_EQ(annLeft.size(), 1);
    EXPECT_EQ(annParticipants.size(), signalsBefore);

    // The host going away ends the session for whoever is left.
    QSignalSpy boLeft(&bo, &CollabClient::left);
    server_.stop();
    ASSERT_TRUE(boLeft.wait(5000));
    EXPECT_EQ(boLeft.at(0).at(0).toString(), "The host closed the session.");
}

TEST_F(CollabClientJoinTest, HostIdentityMustBePinnedOrRemembered)
{
    startServer(options());
    QSignalSpy admitted(&server_, &CollabServer::clientsChanged);
    const QByteArray actual = test::sessionTestIdentity().fingerprint;
    const QByteArray other(64, 'a');

    CollabClient client;
    const Outcome unknown = attempt(client, pinned({}), "Ann");
    EXPECT_EQ(unknown.failure, kNotConfirmed);
    EXPECT_EQ(unknown.untrusted, 1);
    EXPECT_EQ(unknown.untrustedFingerprint, actual);

    const Outcome wrongPin = attempt(client, pinned(other), "Ann");
    EXPECT_EQ(wrongPin.failure, kMismatch);
    EXPECT_EQ(wrongPin.untrusted, 0);
    const auto errors = log_.texts(LogLevel::Error, "Collab");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "host certificate " + formatFingerprint(actual, 4).toStdString() +
                                 " does not match the expected aaaa aaaa aaaa aaaa …");

    KnownHosts::remember(kLoopback, server_.port(), other);
    EXPECT_EQ(attempt(client, pinned({}), "Ann").failure, kMismatch);
    EXPECT_EQ(admitted.size(), 0);

    // Once the user confirmed the host, the same join succeeds.
    KnownHosts::remember(kLoopback, server_.port(), actual);
    const Outcome remembered = attempt(client, pinned({}), "Ann");
    EXPECT_TRUE(remembered.scene.has_value());
    EXPECT_EQ(client.hostFingerprint(), actual);
}

TEST_F(CollabClientJoinTest, CertificateTrustedByAnAuthorityStillNeedsThePin)
{
    const test::IssuedHost issued = test::issueHostCertificate();
    ASSERT_FALSE(issued.certificate.isNull());
    ASSERT_FALSE(issued.privateKey.isNull());
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(issued.authority);
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(saved); });

    CollabServer::Options hostOptions = options();
    hostOptions.certificate = issued.certificate;
    hostOptions.privateKey = issued.privateKey;
    hostOptions.fingerprint = certificateFingerprint(issued.certificate);
    startServer(hostOptions);
    QSignalSpy admitted(&server_, &CollabServer::clientsChanged);

    // The TLS layer itself accepts this host: no certificate errors reach the client.
    QSslSocket probe;
    QSignalSpy probeErrors(&probe, &QSslSocket::sslErrors);
    probe.connectToHostEncrypted(kLoopback, server_.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.isEncrypted(); }, 10'000));
    EXPECT_EQ(probeErrors.size(), 0);
    probe.abort();

    struct Case {
        const char* name;
        QByteArray pin;
        QString failure;
        int untrusted;
    };
    const Case cases[] = {
        {"no pin, nothing remembered", {}, kNotConfirmed, 1},
        {"another pin", test::sessionTestIdentity().fingerprint, kMismatch, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollabClient client;
        const Outcome outcome = attempt(client, pinned(c.pin), "Ann", "secret");
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.untrusted, c.untrusted);
    }
    // No "hello" (with its password) ever reached the host.
    QTest::qWait(100);
    EXPECT_EQ(admitted.size(), 0);
    const auto infos = log_.texts(LogLevel::Info, "Collab");
    EXPECT_TRUE(std::none_of(infos.begin(), infos.end(),
                             [](const std::string& line) { return line.find("joined from") != std::string::npos; }));

    CollabClient pinnedClient;
    EXPECT_TRUE(attempt(pinnedClient, pinned(hostOptions.fingerprint), "Ann").scene.has_value());
}

TEST_F(CollabClientJoinTest, HostsRefusalEndsTheAttempt)
{
    startServer(options("s3cret"));
    CollabClient client;
    const Address address = pinned(test::sessionTestIdentity().fingerprint);
    EXPECT_EQ(attempt(client, address, "Ann", "wrong").failure, "Wrong session password.");
    EXPECT_EQ(client.state(), CollabClient::Disconnected);
    const auto warnings = log_.texts(LogLevel::Warn, "Collab");
    const std::string expected =
        "could not join 127.0.0.1:" + std::to_string(server_.port()) + ": Wrong session password.";
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), expected), warnings.end());

    // The same object joins again with the right password.
    EXPECT_TRUE(attempt(client, address, "Ann", "s3cret").scene.has_value());
}

// The joiner's thread is held busy past the silence limit right after it asked to
// connect, before it saw the connection up: that time was its own, and a host that
// answers once it speaks gets it in.
TEST_F(CollabClientJoinTest, AJoinerBusyPastTheLimitStillJoinsAHostThatAnswers)
{
    // The host's thread answers each flight of the handshake, which on a loaded machine
    // under the sanitizers can take a fifth of a second; the joiner's busy time stays
    // well inside the 5 s the host gives the handshake.
    constexpr std::chrono::milliseconds kSilence(1'000);
    test::ThreadedHost host;
    CollabClient client;
    CollabClientTesting::setJoinLimits(client, {kSilence, 10 * kSilence});
    const AttemptWatch watch(client);
    client.connectTo(host.address(), "Ann", {});
    std::this_thread::sleep_for(kSilence * 3 / 2);
    ASSERT_TRUE(watch.waitOver(60'000));
    EXPECT_TRUE(watch.outcome.scene.has_value()) << watch.outcome.failure.value_or(QString()).toStdString();
    EXPECT_EQ(client.sessionName(), "Jam");
}

// A host that takes the connection and never speaks is given up on once it has been
// silent for the limit; one that sends a byte now and then never is, and is given up
// on at the attempt's overall limit instead.
TEST_F(CollabClientJoinTest, HostsThatNeverFinishTheHandshakeAreGivenUpOn)
{
    constexpr std::chrono::milliseconds kSilence(250);
    constexpr std::chrono::milliseconds kOverall(600);
    QTcpServer silent; // the system accepts its connections; it never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const test::LoopbackHostThread<> trickling(tricklingHandshake(kSilence / 5));
    ASSERT_NE(trickling.port(), 0);

    struct Case {
        const char* name;
        quint16 port;
        const char* seconds;
        std::chrono::milliseconds limit;
    };
    const Case cases[] = {
        {"silent", silent.serverPort(), "0.25", kSilence},
        {"trickling", trickling.port(), "0.6", kOverall},
    };
    CollabClient clients[std::size(cases)];
    std::vector<std::unique_ptr<AttemptWatch>> watches;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        CollabClientTesting::setJoinLimits(clients[i], {kSilence, kOverall});
        watches.push_back(std::make_unique<AttemptWatch>(clients[i]));
        clients[i].connectTo({kLoopback, cases[i].port, {}}, "Ann", {});
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(watches[i]->waitOver(5'000));
        EXPECT_EQ(watches[i]->outcome.failure.value_or(QString()).toStdString(),
                  noAnswer(cases[i].port, QString::fromLatin1(cases[i].seconds)).toStdString());
        EXPECT_GE(watches[i]->outcome.after, cases[i].limit);
    }
}

// Nothing listens at the address: the reason names it and what to check there.
TEST_F(CollabClientJoinTest, ARefusedConnectionNamesTheAddressAndWhatToCheck)
{
    QTcpSocket holder; // holds a port on which nothing listens
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0));
    CollabClient client;
    const Outcome outcome = attempt(client, {kLoopback, holder.localPort(), {}}, "Ann");
    EXPECT_EQ(outcome.failure.value_or(QString()).toStdString(),
              "Cannot connect to 127.0.0.1:" + std::to_string(holder.localPort()) +
                  ": connection refused; is the host's session running and its port open?");
    EXPECT_EQ(client.state(), CollabClient::Disconnected);
}

} // namespace orvane::collab::join_tests
