// Who gets into a session while others crowd its door: connections waiting for a
// held-back wrong-password refusal, a process that keeps opening connections through
// the joiner's own address (a tunnel), and an address whose connections wasted the
// host's handshakes. An honest joiner gets in beside each of them.

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/collab/CollabClient.h>
#include <orvane/collab/CollabServer.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "RawParticipant.h"
#include "ServerTest.h"
#include "ServerTesting.h"
#include "SessionTestIdentity.h"
#include "session/ConnectionRate.h"
#include "session/TlsListener.h"

namespace orvane::collab::admission_tests {

using test::RawParticipant;
using HostAdmissionTest = test::ServerTest;

// Enough wrong passwords before the test that each further one from the address waits
// for its refusal far longer than the test runs.
constexpr int kGuessesBefore = 10;

// Joins through a client of the editor's own (on its thread) and tells whether it got
// in, with the reason when not.
::testing::AssertionResult joinsAsAGuest(const CollabServer& server, const QString& password = {})
{
    CollabClient joiner;
    QSignalSpy failed(&joiner, &CollabClient::joinFailed);
    joiner.connectTo({QStringLiteral("127.0.0.1"), server.port(), test::sessionTestIdentity().fingerprint},
                     QStringLiteral("Ada"), password);
    if (!QTest::qWaitFor([&] { return joiner.state() == CollabClient::Joined || !failed.isEmpty(); }, 20'000)) {
        return ::testing::AssertionFailure() << "neither joined nor refused";
    }
    if (!failed.isEmpty()) {
        return ::testing::AssertionFailure() << failed.at(0).at(0).toString().toStdString();
    }
    return ::testing::AssertionSuccess();
}

// Connections waiting for a held-back refusal make way for a joiner like silent ones
// do, after them: the one pushed out is closed without its refusal, and the others go
// on waiting.
TEST_F(HostAdmissionTest, HeldRefusalsNeverKeepAJoinerOut)
{
    struct Case {
        const char* name;
        std::vector<const char*> guessersFrom; // eight guessing connections from each
    };
    const Case cases[] = {
        {"eight from the joiner's address", {"127.0.0.1"}},
        {"eight from each of four other addresses", {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startHost(test::sessionTestHostOptions("s3cret"));
        std::vector<std::unique_ptr<RawParticipant>> guessers;
        for (const char* address : c.guessersFrom) {
            CollabServerTesting::countWrongPasswords(server_, QHostAddress(address), kGuessesBefore);
            for (int i = 0; i < 8; ++i) {
                guessers.push_back(std::make_unique<RawParticipant>(server_.port(), QHostAddress(address)));
            }
        }
        for (const auto& guesser : guessers) {
            ASSERT_TRUE(guesser->waitEncrypted());
            guesser->hello("Eve", "guess");
        }
        const int held = static_cast<int>(guessers.size());
        ASSERT_TRUE(QTest::qWaitFor([&] { return CollabServerTesting::heldRefusals(server_) == held; }, 10'000));

        auto joiner = connect();
        joiner->hello("Ada", "s3cret");
        EXPECT_TRUE(joiner->receives("welcome", 10'000));
        EXPECT_EQ(server_.clientCount(), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return CollabServerTesting::heldRefusals(server_) == held - 1; }, 5'000));
        int closed = 0;
        for (const auto& guesser : guessers) {
            closed += guesser->closed() ? 1 : 0;
            EXPECT_EQ(guesser->pending(), 0U) << "a guesser heard more than a close";
        }
        EXPECT_EQ(closed, 1);
        EXPECT_TRUE(warned("dropping client 0 (): refusal held back, closed for a newer connection"));
    }
}

// Opens plain TCP connections to 127.0.0.1 on a thread of its own as fast as the host
// takes them, keeping the newest 16 open, as a process looping on connect would.
class ConnectLoop {
public:
    explicit ConnectLoop(quint16 port) : thread_([this, port] { run(port); }) {}
    ~ConnectLoop()
    {
        stop_ = true;
        thread_.join();
    }
    ConnectLoop(const ConnectLoop&) = delete;
    ConnectLoop& operator=(const ConnectLoop&) = delete;

    int opened() const { return opened_; }

private:
    void run(quint16 port)
    {
        sockaddr_in host{};
        host.sin_family = AF_INET;
        host.sin_port = htons(port);
        host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::deque<int> open;
        while (!stop_) {
            const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // A host that takes no more for now holds a connect at most this long.
            const timeval wait{0, 200'000};
            ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
            if (::connect(socket, reinterpret_cast<const sockaddr*>(&host), sizeof(host)) == 0) {
                ++opened_;
                open.push_back(socket);
            } else {
                ::close(socket);
            }
            if (open.size() > 16) {
                ::close(open.front());
                open.pop_front();
            }
        }
        for (const int socket : open) {
            ::close(socket);
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> opened_{0};
    std::thread thread_; // last: it runs on the members above
};

// Through a tunnel every joiner comes from 127.0.0.1, as does a process that keeps
// opening connections there: those never say a word, so they use up nothing of the
// address's rate, and hold no more than its few handshake places.
TEST_F(HostAdmissionTest, AJoinerThroughATunnelGetsInBesideALoopOpeningConnections)
{
    startHost(test::sessionTestHostOptions("s3cret"));
    const ConnectLoop loop(server_.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.opened() > 32; }, 10'000));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(joinsAsAGuest(server_, QStringLiteral("s3cret")));
        EXPECT_LE(CollabServerTesting::handshakes(server_).total, TlsListener::kMaxHandshakesPerSource);
    }
    const int joinedAt = loop.opened();
    EXPECT_TRUE(QTest::qWaitFor([&] { return loop.opened() > joinedAt + 32; }, 10'000)) << "the loop had stopped";
}

// An address whose connections wasted the host's handshakes is turned away for a
// while; its joiner's client, closed during the handshake, tries again by itself.
TEST_F(HostAdmissionTest, AJoinTurnedAwayForItsAddressesRateIsTriedAgainByTheClient)
{
    startHost(test::sessionTestHostOptions());
    // Empty, and so for a little longer than one refill.
    CollabServerTesting::chargeRate(server_, QHostAddress::LocalHost, ConnectionRate::kBurst + 1);
    EXPECT_TRUE(joinsAsAGuest(server_));
    const auto retries = log_.texts(LogLevel::Info, "Collab");
    const std::string tried =
        "127.0.0.1:" + std::to_string(server_.port()) + " ended the connection during the handshake; trying again";
    EXPECT_TRUE(std::find(retries.begin(), retries.end(), tried) != retries.end()) << "the first try got in";
}

} // namespace orvane::collab::admission_tests
