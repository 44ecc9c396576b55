// Who gets into a session while others crowd its door: connections waiting for a
// held-back wrong-password refusal, a process on the joiner's own address (a tunnel)
// that knocks, stalls, loops on handshakes, holds wrong passwords or guesses, and one
// on other addresses that holds every place the host has for handshakes. An honest
// joiner gets in beside each of them.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/collab/CollabClient.h>
#include <orvane/collab/CollabServer.h>
#include <orvane/collab/SessionHost.h>

#include "RawParticipant.h"
#include "ServerTest.h"
#include "ServerTesting.h"
#include "SessionHostTesting.h"
#include "SessionTestIdentity.h"
#include "ClientHello.h"
#include "DoorAttacker.h"
#include "session/ConnectionRate.h"
#include "session/TlsListener.h"

namespace orvane::collab::admission_tests {

using test::DoorAttacker;
using test::RawParticipant;
using HostAdmissionTest = test::ServerTest;

// Enough wrong passwords before the test that each further one from the address waits
// for its refusal far longer than the test runs.
constexpr int kGuessesBefore = 10;

// A join through a client of the editor's own (on its thread), timed from its start
// to its welcome or refusal.
class Joiner {
public:
    Joiner(quint16 port, const QString& password)
    {
        QObject::connect(&client_, &CollabClient::joined, [this] { settledAfterMs_ = clock_.elapsed(); });
        QObject::connect(&client_, &CollabClient::joinFailed, [this](const QString& reason) {
            failure_ = reason;
            settledAfterMs_ = clock_.elapsed();
        });
        clock_.start();
        client_.connectTo({QStringLiteral("127.0.0.1"), port, test::sessionTestIdentity().fingerprint},
                          QStringLiteral("Ada"), password);
    }

    bool settled() const { return settledAfterMs_ >= 0; }
    const QString& failure() const { return failure_; }
    qint64 settledAfterMs() const { return settledAfterMs_; }
    // Whether it got in, with the reason when not.
    ::testing::AssertionResult joined() const
    {
        if (!settled()) {
            return ::testing::AssertionFailure() << "neither joined nor refused";
        }
        if (!failure_.isEmpty()) {
            return ::testing::AssertionFailure() << failure_.toStdString();
        }
        return ::testing::AssertionSuccess();
    }

private:
    QElapsedTimer clock_;
    CollabClient client_;
    qint64 settledAfterMs_ = -1;
    QString failure_;
};

::testing::AssertionResult joinsAsAGuest(quint16 port, const QString& password)
{
    Joiner joiner(port, password);
    // joined() tells a join that never settled.
    static_cast<void>(QTest::qWaitFor([&] { return joiner.settled(); }, 20'000));
    return joiner.joined();
}

// Connections waiting for a held-back refusal make way for a joiner, before one that
// has yet to say "hello" (as a joiner whose hello is on its way has): the one pushed
// out is closed without its refusal, and the others go on waiting.
TEST_F(HostAdmissionTest, HeldRefusalsNeverKeepAJoinerOut)
{
    struct Case {
        const char* name;
        std::vector<const char*> guessersFrom;
        int guessersEach;
        bool quietFirst; // a connection from the joiner's address comes first and says nothing
    };
    const Case cases[] = {
        {"seven from the joiner's address after one that says nothing", {"127.0.0.1"}, 7, true},
        {"eight from each of four other addresses", {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startHost(test::sessionTestHostOptions("s3cret"));
        std::unique_ptr<RawParticipant> quiet = c.quietFirst ? connect() : nullptr;
        std::vector<std::unique_ptr<RawParticipant>> guessers;
        for (const char* address : c.guessersFrom) {
            CollabServerTesting::countWrongPasswords(server_, QHostAddress(address), kGuessesBefore);
            for (int i = 0; i < c.guessersEach; ++i) {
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
        ASSERT_TRUE(joiner->receives("welcome", 10'000));
        EXPECT_EQ(server_.clientCount(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return CollabServerTesting::heldRefusals(server_) == held - 1; }, 5'000));
        int closed = 0;
        for (const auto& guesser : guessers) {
            closed += guesser->closed() ? 1 : 0;
            EXPECT_EQ(guesser->pending(), 0U) << "a guesser heard more than a close";
        }
        EXPECT_EQ(closed, 1);
        EXPECT_TRUE(quiet == nullptr || !quiet->closed());
        EXPECT_TRUE(warned("dropping client 0 (): refusal held back, closed for a newer connection"));
    }
}

// Handshakes of an address that wasted its rate wait their turn, in the order they
// came, one each refill; none is closed for it, and the session client among them
// gets in without trying again. A joiner's handshake is given back to the rate. The
// turns are timed where the host starts each handshake: this thread, which also
// finishes their client side, may be held on a loaded machine.
TEST_F(HostAdmissionTest, HandshakesOfAnAddressThatWastedItsRateWaitTheirTurn)
{
    startHost(test::sessionTestHostOptions("s3cret"));
    auto ada = join("Ada", "s3cret");
    auto bob = join("Bob", "s3cret");
    EXPECT_EQ(CollabServerTesting::sourcesCharged(server_), 0U);

    // Empty, and so for a little longer than one refill.
    const auto charged = std::chrono::system_clock::now();
    CollabServerTesting::chargeRate(server_, QHostAddress::LocalHost, ConnectionRate::kBurst + 1);
    std::vector<std::unique_ptr<RawParticipant>> waiting;
    int encrypted = 0;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(std::make_unique<RawParticipant>(server_.port()));
        QObject::connect(&waiting.back()->socket(), &QSslSocket::encrypted, [&encrypted] { ++encrypted; });
        // Each is taken in before the next comes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return CollabServerTesting::handshakes(server_).waiting == i + 1; }, 30'000));
    }
    EXPECT_TRUE(joinsAsAGuest(server_.port(), QStringLiteral("s3cret")));
    const auto infos = log_.texts(LogLevel::Info, "Collab");
    EXPECT_TRUE(std::none_of(infos.begin(), infos.end(), [](const std::string& line) {
        return line.ends_with("; trying again"); // cut short, or told the host is busy
    }));
    ASSERT_EQ(encrypted, 3) << "the joiner went before those that came first";
    for (const auto& participant : waiting) {
        EXPECT_FALSE(participant->closed());
    }
    // When the host started each handshake since the charge, in 100 ns ticks.
    std::vector<std::int64_t> starts;
    const std::int64_t chargedAt =
        std::chrono::duration_cast<std::chrono::nanoseconds>(charged.time_since_epoch()).count() / 100;
    for (const LogMessage& message : log_.messages()) {
        if (message.text == "connection from 127.0.0.1 (TLS handshake)" && message.time >= chargedAt) {
            starts.push_back(message.time);
        }
    }
    ASSERT_EQ(starts.size(), waiting.size() + 1); // and the joiner's
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        SCOPED_TRACE(i);
        // The address's bucket was empty at the charge: the i-th handshake after it
        // waited for at least i + 1 refills, however late the host's thread was.
        const auto refills = static_cast<std::int64_t>(i + 1) *
                             std::chrono::duration_cast<std::chrono::nanoseconds>(ConnectionRate::kRefill).count() /
                             100;
        EXPECT_GE(starts[i] - chargedAt, refills);
    }
}

// Every place the joiner's address has is kept by a handshake that waits for the
// address's rate: the host turns the joiner away, and after the client's own tries
// the user reads that the host is busy, not that a connection was cut. Those waiting
// keep their places.
TEST_F(HostAdmissionTest, AJoinerWithNoPlaceForItsHandshakeIsToldTheHostIsBusy)
{
    startHost(test::sessionTestHostOptions("s3cret"));
    const QByteArray firstFlight = test::clientHello();
    // Far longer than the test runs.
    CollabServerTesting::chargeRate(server_, QHostAddress::LocalHost, 1'000);
    std::vector<std::unique_ptr<QTcpSocket>> waiting;
    for (int i = 0; i < TlsListener::kMaxHandshakesPerSource; ++i) {
        waiting.push_back(std::make_unique<QTcpSocket>());
        waiting.back()->connectToHost(QHostAddress::LocalHost, server_.port());
        waiting.back()->write(firstFlight);
        // The host takes connections on this thread: its queue of them must not fill.
        ASSERT_TRUE(QTest::qWaitFor([&] { return CollabServerTesting::handshakes(server_).waiting == i + 1; }, 30'000));
    }
    Joiner joiner(server_.port(), QStringLiteral("s3cret"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return joiner.settled(); }, 30'000));
    EXPECT_EQ(joiner.failure(), "The host is busy with other connections; try again.");
    EXPECT_EQ(CollabServerTesting::handshakes(server_).waiting, TlsListener::kMaxHandshakesPerSource);
    EXPECT_TRUE(std::ranges::none_of(
        waiting, [](const auto& socket) { return socket->state() != QAbstractSocket::ConnectedState; }));
}

// How many joins each attack of the table below is given: ORVANE_ADMISSION_JOINS, or
// one (each may wait seconds for its turn, and the suite runs under two sanitizers).
int joinsPerAttack()
{
    bool set = false;
    const int joins = qEnvironmentVariableIntValue("ORVANE_ADMISSION_JOINS", &set);
    return set && joins > 0 ? joins : 1;
}

// The CPU time the calling thread has used, in seconds.
double threadCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// This process's resident memory in megabytes, from /proc/self/status; -1 unread.
long long residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        long long kilobytes = 0;
        if (name == "VmRSS:" && status >> kilobytes) {
            return kilobytes / 1024;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

// A session host on its own thread, as the editor runs one, with the figures of that
// thread.
class MeasuredHost {
public:
    explicit MeasuredHost(const CollabServer::Options& options)
    {
        const auto started = host_.start(options, test::sceneDocument());
        EXPECT_TRUE(started.has_value()) << started.error().message;
    }

    quint16 port() const { return host_.port(); }
    int clientCount() const { return host_.clientCount(); }
    template <typename Work>
    void onServer(Work work)
    {
        SessionHostTesting::onServer(host_, work);
    }
    TlsListener::Counts handshakes()
    {
        TlsListener::Counts counts;
        SessionHostTesting::onServer(host_,
                                     [&](CollabServer& server) { counts = CollabServerTesting::handshakes(server); });
        return counts;
    }
    double cpuSeconds()
    {
        double seconds = 0;
        SessionHostTesting::onServer(host_, [&](CollabServer&) { seconds = threadCpuSeconds(); });
        return seconds;
    }

private:
    SessionHost host_;
};

// An attack of the tables below: what the attacker does and from where, and how the
// test tells that it is under way before the first join.
struct AttackCase {
    const char* name;
    DoorAttacker::Kind kind;
    std::vector<QHostAddress> from;
    int each; // connections from each address
    // The attack is under way once this count of the attacker's reaches `atLeast`:
    // for the handshakes, once every address's burst is spent.
    int (DoorAttacker::*count)() const;
    int atLeast;
    // Whether every address's rate is spent before the attack starts, so that its
    // handshakes wait from the first.
    bool rateSpent;
    // The most handshakes the host may hold at once.
    int places;
    // Whether the attacker holds every place once under way.
    bool fills;
};

// Each attack runs on a host of its own, all side by side, and a joiner from
// 127.0.0.1 (the session client with the password, its own retries and its own 15 s
// limit) goes to each at once, ORVANE_ADMISSION_JOINS times. Every joiner gets in;
// guessing goes no faster than each address's rate, however many connections guess;
// the host holds no more handshakes than its places. The figures of each attack are
// printed: the joins, the CPU time of its host's thread, the rates of handshakes
// answered and of guesses per address, and the resident memory of the whole process.
void joinBesideEachAttack(const std::vector<AttackCase>& cases)
{
    struct Attack {
        explicit Attack(const AttackCase& attack) : c(attack), cpuAtStart(host.cpuSeconds())
        {
            if (c.rateSpent) {
                host.onServer([&](CollabServer& server) {
                    for (const QHostAddress& address : c.from) {
                        CollabServerTesting::chargeRate(server, address, ConnectionRate::kBurst);
                    }
                });
            }
            attacker = std::make_unique<DoorAttacker>(c.kind, host.port(), c.from, c.each);
        }
        const AttackCase& c;
        MeasuredHost host{test::sessionTestHostOptions("s3cret")};
        double cpuAtStart;
        std::unique_ptr<DoorAttacker> attacker;
        int admitted = 0;
        qint64 slowestMs = 0;
    };
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<Attack>> attacks;
    for (const AttackCase& c : cases) {
        attacks.push_back(std::make_unique<Attack>(c));
    }
    // Setting the attacks up is the attackers' and hosts' work side by side: the hosts
    // answer every address's burst of handshakes, which beside the sanitizers on a
    // loaded machine takes more than 15 s.
    constexpr int kUnderWayMs = 120'000;
    for (const auto& attack : attacks) {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (*attack->attacker.*attack->c.count)() >= attack->c.atLeast; }, kUnderWayMs))
            << attack->c.name;
        if (attack->c.fills) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return attack->host.handshakes().total == attack->c.places; }, kUnderWayMs))
                << attack->c.name;
        }
    }

    const int joins = joinsPerAttack();
    for (int round = 0; round < joins; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<Joiner>> joiners;
        for (const auto& attack : attacks) {
            joiners.push_back(std::make_unique<Joiner>(attack->host.port(), QStringLiteral("s3cret")));
        }
        const auto allSettled = [&] {
            return std::ranges::all_of(joiners, [](const auto& joiner) { return joiner->settled(); });
        };
        static_cast<void>(QTest::qWaitFor(allSettled, 20'000)); // each joined() tells one that never settled
        for (std::size_t i = 0; i < attacks.size(); ++i) {
            Attack& attack = *attacks[i];
            SCOPED_TRACE(attack.c.name);
            EXPECT_TRUE(joiners[i]->joined());
            EXPECT_LT(joiners[i]->settledAfterMs(), 15'000);
            attack.admitted += joiners[i]->joined() ? 1 : 0;
            attack.slowestMs = std::max(attack.slowestMs, joiners[i]->settledAfterMs());
            const int movesAtJoin = attack.attacker->moves();
            EXPECT_TRUE(QTest::qWaitFor([&] { return attack.attacker->moves() > movesAtJoin; }, 60'000))
                << "the attack had stopped";
            EXPECT_LE(attack.host.handshakes().total, attack.c.places);
        }
        joiners.clear();
        // Generous: under the sanitizers a host flooded with connections takes seconds
        // to come to the joiner's close.
        for (const auto& attack : attacks) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return attack->host.clientCount() == 0; }, 30'000)) << attack->c.name;
        }
    }

    const double seconds = static_cast<double>(clock.elapsed()) / 1000;
    const auto refills = std::chrono::milliseconds(clock.elapsed()) / ConnectionRate::kRefill;
    for (const auto& attack : attacks) {
        SCOPED_TRACE(attack->c.name);
        const auto addresses = static_cast<int>(attack->c.from.size());
        // The joiners' own handshakes are given back to the rate; one more for rounding.
        EXPECT_LE(attack->attacker->guesses(), addresses * (ConnectionRate::kBurst + refills + 1));
        std::printf("%s: %d of %d joined (slowest %.1f s); its host's thread %.2f s CPU in %.1f s; "
                    "per address %.2f handshakes answered/s, %.2f guesses/s\n",
                    attack->c.name, attack->admitted, joins, static_cast<double>(attack->slowestMs) / 1000,
                    attack->host.cpuSeconds() - attack->cpuAtStart, seconds,
                    attack->attacker->answered() / seconds / addresses,
                    attack->attacker->guesses() / seconds / addresses);
    }
    std::printf("resident memory of the process: %lld MB\n", residentMegabytes());
}

// Through a tunnel every joiner comes from 127.0.0.1, and so does a process without
// the password that holds up to 16 connections there. Whatever it does, the joiner
// gets in beside it.
TEST_F(HostAdmissionTest, AJoinerThroughATunnelGetsInBesideEachAttackFromItsAddress)
{
    using Kind = DoorAttacker::Kind;
    const std::vector<QHostAddress> tunnel{QHostAddress(QHostAddress::LocalHost)};
    constexpr int kEach = DoorAttacker::kConnections;
    constexpr int kPlaces = TlsListener::kMaxHandshakesPerSource;
    joinBesideEachAttack({
        {"silent connections", Kind::Silent, tunnel, kEach, &DoorAttacker::opened, 4 * kEach, false, kPlaces, false},
        {"handshakes stalled after the host's answer", Kind::Stalled, tunnel, kEach, &DoorAttacker::answered,
         ConnectionRate::kBurst, false, kPlaces, false},
        {"completed handshakes closed at once", Kind::HandshakeLoop, tunnel, kEach, &DoorAttacker::answered,
         ConnectionRate::kBurst + 1, false, kPlaces, false},
        {"wrong passwords held", Kind::WrongPasswordsHeld, tunnel, kEach, &DoorAttacker::answered,
         ConnectionRate::kBurst + 1, false, kPlaces, false},
        {"a guessing loop", Kind::Guessing, tunnel, kEach, &DoorAttacker::answered, ConnectionRate::kBurst + 1, false,
         kPlaces, false},
    });
}

// The addresses 127.0.0.2 and on, `count` of them.
std::vector<QHostAddress> otherAddresses(int count)
{
    std::vector<QHostAddress> addresses;
    for (int i = 0; i < count; ++i) {
        addresses.emplace_back(QStringLiteral("127.0.0.%1").arg(i + 2));
    }
    return addresses;
}

// A process without the password on two, or eight, addresses other than the
// joiner's, holding all the places the host gives each of them: with handshakes
// answered and closed at once (each address's burst spent by them), or with
// handshakes that wait for their address's rate, spent before. Whichever, every
// place is taken when the joiner comes, and the joiner gets in.
TEST_F(HostAdmissionTest, AJoinerGetsInBesideEachAttackFromOtherAddressesHoldingEveryPlace)
{
    using Kind = DoorAttacker::Kind;
    constexpr int kPlaces = TlsListener::kMaxHandshakes;
    // Each address's share with `addresses` of them.
    const auto share = [](int addresses) { return kPlaces / addresses; };
    const auto spentBy = [](int addresses) { return addresses * (ConnectionRate::kBurst + 1); };
    joinBesideEachAttack({
        {"handshakes answered and closed at once from two addresses", Kind::HelloClosed, otherAddresses(2), share(2),
         &DoorAttacker::answered, spentBy(2), false, kPlaces, true},
        {"handshakes waiting for their rate from two addresses", Kind::HelloHeld, otherAddresses(2), share(2),
         &DoorAttacker::opened, kPlaces, true, kPlaces, true},
        {"handshakes answered and closed at once from eight addresses", Kind::HelloClosed, otherAddresses(8), share(8),
         &DoorAttacker::answered, spentBy(8), false, kPlaces, true},
        {"handshakes waiting for their rate from eight addresses", Kind::HelloHeld, otherAddresses(8), share(8),
         &DoorAttacker::opened, kPlaces, true, kPlaces, true},
    });
}

} // namespace orvane::collab::admission_tests
