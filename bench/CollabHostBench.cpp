// Load on the session host: a CollabServer on 127.0.0.1 (maxClients raised to 32)
// and 32 participants speaking the raw wire (TLS socket, frame reader), joined one
// after another, each sending 20 patches a second on its own entity for 30 s. Every
// participant keeps its own copy of the scene, built from "welcome" and changed by
// every relayed patch.
//
// The program fails (exit code 1) when a participant misses or reorders a sequence
// number or a patch of any author, when a patch does not apply to its copy, or when
// a copy's digest at the end differs from the host's last "digest".
//
// The peer is a bare TLS relay with the host's TLS settings that cuts the same
// frames apart by their length and writes each one to every connection, the author
// included, as the host does, but parses, applies and numbers nothing. The same
// participants run against both, so what the participants cost is the same on both
// sides. Host and relay each run on a thread of their own, whose CPU time is the
// figure; the participants run on other threads.
//
// Prints relayed patches per second, p50 and p99 relay latency (an author's send to
// each participant's receipt, the author's echo included) and the relay thread's CPU
// time for both, then the ratios host / relay of every round.
//
// Options: --seconds=N (30), --participants=N (32), --rate=N patches/s (20),
// --threads=N participant threads (4), --rounds=N (3).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <nlohmann/json.hpp>

#include <orvane/collab/CollabServer.h>
#include <orvane/collab/HostIdentity.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>

#include "CollabBenchSupport.h"
#include "RatioSummary.h"
#include "wire/Frame.h"
#include "wire/FrameReader.h"
#include "wire/SceneDigest.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using orvane::bench::failRun;
using orvane::bench::percentile;
using orvane::bench::threadCpuSeconds;
using orvane::bench::WorkerThread;
using orvane::collab::CollabServer;

// The defaults used when an option is absent. They give 30 x 20 = 600 patches per participant, and
// 32 x 600 = 19,200 patches in a round.
struct Settings {
    int seconds = 30;
    int participants = 32;
    int rate = 20;
    int threads = 4;
    int rounds = 3;
};

// Writes the values straight into a local Settings through the pointers in the flag list, so an
// option that is not given keeps its default. The bounds 1..1000 matter later: a zero rate, thread
// count or participant count would divide by zero in runRound.
std::optional<Settings> parseSettings(int argc, char** argv)
{
    Settings settings;
    const bool parsed = orvane::bench::parseIntFlags(argc, argv,
                                                     {{"--seconds=", &settings.seconds},
                                                      {"--participants=", &settings.participants},
                                                      {"--rate=", &settings.rate},
                                                      {"--threads=", &settings.threads},
                                                      {"--rounds=", &settings.rounds}},
                                                     1000);
    if (!parsed) {
        return std::nullopt;
    }
    return settings;
}

// Send and receipt times are taken on different threads of this one process, so both come from the
// same steady clock; their difference is unaffected by changes to the system time.
std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Waits on the main thread until the condition holds; false after the timeout.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    // The condition is tried before the deadline, so one that already holds returns without
    // sleeping. Otherwise it runs again about every 5 ms on the calling thread, which means it may
    // itself block, as the digest check in runRound does.
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// What the participants of one round share across threads.
struct Board {
    // Reserves one send time for every patch of the round up front, so the vector is never resized
    // while the participant threads read and write its elements.
    Board(int participants, int patchesEach)
        : patchesEach(patchesEach),
          sendTimes(static_cast<std::size_t>(participants) * patchesEach)
    {
    }

    // Keeps only the first reason, because one lost patch makes later ones fail too. The text is
    // written before the flag is raised and does not change afterwards, so whoever sees `failed`
    // set finds the reason complete.
    void fail(const std::string& why)
    {
        const std::lock_guard lock(mutex);
        if (failure.empty()) {
            failure = why;
        }
        failed = true;
    }

    const int patchesEach;
    // With 600 patches each, patch 5 of participant 3 has its send time at 3 * 600 + 5 = 1805. The
    // author writes the slot and every receiver reads it.
    std::vector<std::atomic<std::int64_t>> sendTimes; // author * patchesEach + k
    std::atomic<int> joined{0};
    // Counts deliveries, not patches: one patch that reaches 32 participants adds 32.
    std::atomic<std::int64_t> received{0};
    std::atomic<std::int64_t> lastReceipt{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::string failure;
};

// Ties a participant to its entity: index 0 owns Uuid 1, index 31 owns Uuid 32. main() creates the
// entities with the same numbers and receivePatch() subtracts the 1 again to find the author, so
// the three places must change together.
std::string entityText(int index)
{
    return orvane::Uuid(static_cast<std::uint64_t>(index) + 1).toString();
}

// One participant on the raw wire. With a host it joins by "hello" and checks the
// sequence numbers; with the bare relay it counts as joined once encrypted. Each
// comes from a loopback address of its own, as from a machine of its own: the host
// lets one address open only a few connections at once.
class Participant {
public:
    // Must run on the thread that will serve this participant, since the socket and the timer
    // belong to the thread that creates them. The number of authors is recovered from the board:
    // 19,200 send times / 600 patches each = 32 counters, all starting at patch 0.
    Participant(int index, bool host, Board& board, const Json& scene)
        : index_(index),
          host_(host),
          board_(board),
          nextFrom_(board.sendTimes.size() / board.patchesEach, 0)
    {
        if (!host_) {
            // The relay sends no "welcome", so the copy is built here from the same document the
            // host is started with. With a host, copy_ stays null until "welcome" arrives.
            copy_ = std::move(*orvane::SceneSerializer::fromJson(scene));
        }
        socket_.setPeerVerifyMode(QSslSocket::VerifyNone);
        QObject::connect(&socket_, &QSslSocket::readyRead, [this] { read(); });
        QObject::connect(&socket_, &QSslSocket::encrypted, [this] {
            if (host_) {
                // Encryption alone does not count as joined with a host; that waits for the
                // "welcome" in handle().
                send({{"t", "hello"}, {"v", 1}, {"name", "P" + std::to_string(index_)}, {"password", ""}});
            } else {
                ++board_.joined;
            }
        });
        QObject::connect(&socket_, &QSslSocket::disconnected, [this] {
            // close() causes a disconnect too, which must not be reported; any other one fails the
            // run, because the patches still due could not arrive.
            if (!closing_) {
                board_.fail("participant " + std::to_string(index_) + " lost its connection");
            }
        });
        // Qt's default timer type may shift a timeout by about 5% of its interval, which would
        // blur the send rate and the spread between participants.
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { sendPatch(); });
    }

    void connectTo(quint16 port)
    {
        socket_.bind(QHostAddress(QStringLiteral("127.0.%1.%2").arg(1 + index_ / 250).arg(2 + index_ % 250)));
        socket_.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    }

    void startSending(int intervalMs, int phaseMs)
    {
        timer_.setInterval(intervalMs);
        // The first patch goes out when the phase has passed, and the repeating timer starts only
        // then, so the offset between participants carries on through the run. The timer as
        // context makes the call run on its thread and drops it if the timer is destroyed first.
        QTimer::singleShot(phaseMs, Qt::PreciseTimer, &timer_, [this] {
            sendPatch();
            timer_.start();
        });
    }

    // Whether this copy matches the last digest the host sent at sequence `final`.
    bool digestMatches(std::uint64_t final) const
    {
        // All three must hold: the digest belongs to the final number, this copy has reached that
        // number, and the digest computed from the copy equals the host's. Serializing the whole
        // scene comes last, so it is skipped when a number already differs.
        return lastDigestSeq_ == final && lastSeq_ == final &&
               orvane::collab::sceneDigest(orvane::SceneSerializer::toJson(*copy_)) == lastDigest_;
    }
    bool hasDigestAt(std::uint64_t final) const { return lastDigestSeq_ == final; }

    void close()
    {
        // Set before abort(), which can emit disconnected at once; in the other order a normal end
        // would be reported as a lost connection.
        closing_ = true;
        timer_.stop();
        socket_.abort();
    }

    std::vector<double> latencies; // seconds

private:
    void send(const Json& message) { socket_.write(orvane::collab::encodeMessage(message)); }

    void sendPatch()
    {
        // The tick after the last patch only stops the timer, so exactly patchesEach patches
        // leave, which is the number runRound waits for.
        if (sent_ >= board_.patchesEach) {
            timer_.stop();
            return;
        }
        const int k = sent_++;
        // The x position carries the patch's number and the uuid its author, so a receiver can
        // identify the patch without any extra field: patch 5 of participant 3 moves Uuid 4 to [5,
        // 3, 0]. It also makes each patch of an author change the scene.
        Json record = {{"uuid", entityText(index_)}, {"components", {{"Transform", {{"position", {k, index_, 0}}}}}}};
        Json patch = {{"upserts", Json::array({std::move(record)})}, {"removals", Json::array()}};
        Json message = {{"t", "patch"}, {"patch", std::move(patch)}};
        // Stored before the message is sent, since a receiver on another thread may look the time
        // up as soon as the patch is relayed. The release here pairs with the acquire in
        // receivePatch().
        board_.sendTimes[static_cast<std::size_t>(index_) * board_.patchesEach + k].store(nowNs(),
                                                                                          std::memory_order_release);
        send(message);
    }

    void read()
    {
        // One readyRead may bring part of a frame or several frames; the reader keeps the
        // unfinished rest until the next call, and the loop takes out everything that is complete.
        reader_.append(socket_.readAll());
        while (auto frame = reader_.next()) {
            // Frames of another kind are passed over; the messages handled here travel as kind 0.
            if (frame->kind == 0) {
                handle(frame->message);
            }
        }
        if (reader_.failed()) {
            board_.fail("participant " + std::to_string(index_) + ": " + reader_.error().toStdString());
        }
    }

    void handle(const Json& message)
    {
        const std::string& type = message["t"].get_ref<const std::string&>();
        if (type == "welcome") {
            // The scene and the sequence number belong together: the copy already contains
            // everything up to `seq`, so the next patch must carry seq + 1. The join is counted
            // last, when the copy is ready to take patches.
            copy_ = std::move(*orvane::SceneSerializer::fromJson(message["scene"]));
            lastSeq_ = message["seq"].get<std::uint64_t>();
            ++board_.joined;
        } else if (type == "patch") {
            receivePatch(message);
        } else if (type == "digest") {
            // Only the newest digest is kept. Digests sent during the run are overwritten
            // unchecked, and runRound compares the one at the final sequence number.
            lastDigestSeq_ = message["seq"].get<std::uint64_t>();
            lastDigest_ = QString::fromStdString(message["digest"].get<std::string>());
        }
    }

    void receivePatch(const Json& message)
    {
        // Taken before the patch is parsed and applied, so this participant's own work on it does
        // not count as relay latency. Time spent on earlier frames of the same read does.
        const std::int64_t now = nowNs();
        const std::string who = "participant " + std::to_string(index_);
        if (host_) {
            const auto seq = message.at("seq").get<std::uint64_t>();
            // After number 41 only 42 is accepted: a gap, a repeat and a step back all fail. Bare
            // relay frames carry no number and skip this check.
            if (seq != lastSeq_ + 1) {
                board_.fail(who + " got sequence " + std::to_string(seq) + " after " + std::to_string(lastSeq_));
            }
            lastSeq_ = seq;
        }
        const auto patch = orvane::ScenePatch::fromJson(message["patch"]);
        if (!patch || patch->upserts.size() != 1) {
            board_.fail(who + " got a patch it cannot read");
            return;
        }
        if (const auto applied = patch->applyTo(*copy_); !applied) {
            board_.fail(who + ": " + applied.error().message);
        }
        const Json& record = patch->upserts.front();
        const auto uuid = orvane::Uuid::parse(record["uuid"].get<std::string>());
        // An unreadable uuid is given the index just past the last author, so the range check
        // below rejects it. A uuid of 0 wraps round to a huge index and is rejected there as well.
        const auto author = static_cast<std::size_t>(uuid ? uuid->value() - 1 : nextFrom_.size());
        const int k = record["components"]["Transform"]["position"][0].get<int>();
        // Each author's patches must arrive as 0, 1, 2 and so on, which catches losses, repeats
        // and swaps even with the relay, where no sequence number exists. The range test comes
        // first because it guards the index into nextFrom_.
        if (author >= nextFrom_.size() || k != nextFrom_[author]) {
            board_.fail(who + " got patch " + std::to_string(k) + " of participant " + std::to_string(author) +
                        " out of order");
            return;
        }
        ++nextFrom_[author];
        const std::int64_t sentAt =
            board_.sendTimes[author * board_.patchesEach + static_cast<std::size_t>(k)].load(std::memory_order_acquire);
        latencies.push_back(static_cast<double>(now - sentAt) * 1e-9);
        ++board_.received;
        std::int64_t last = board_.lastReceipt.load();
        // Keeps the latest receipt over all threads. A failed exchange reloads `last`, so the loop
        // ends either when this time is stored or when another thread has stored one at least as
        // late.
        while (now > last && !board_.lastReceipt.compare_exchange_weak(last, now)) {
        }
    }

    const int index_;
    const bool host_;
    Board& board_;
    QSslSocket socket_;
    orvane::collab::FrameReader reader_;
    QTimer timer_;
    std::unique_ptr<orvane::Scene> copy_;
    std::uint64_t lastSeq_ = 0;
    std::uint64_t lastDigestSeq_ = 0;
    QString lastDigest_;
    // The patch number expected next from each author, indexed like the participants.
    std::vector<int> nextFrom_;
    int sent_ = 0;
    bool closing_ = false;
};

// The peer: accepts TLS connections with the host's settings and writes every frame
// it cuts from any connection to all of them, the author included.
class BareRelay {
public:
    explicit BareRelay(const QSslConfiguration& configuration)
    {
        // Host and relay offer the same certificate and protocol range, so that encryption costs
        // both sides alike.
        server_.setSslConfiguration(configuration);
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] { accept(); });
    }
    ~BareRelay()
    {
        for (Connection& connection : connections_) {
            // Signals are cut off before abort(), so closing a socket cannot call back into
            // relay() while the list is being taken down. This must run on the thread that
            // accepted the sockets.
            connection.socket->disconnect();
            connection.socket->abort();
            delete connection.socket;
        }
    }

    // Port 0 lets the system choose a free one; port() gives the chosen number once listening has
    // succeeded.
    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server_.serverPort(); }

private:
    struct Connection {
        QSslSocket* socket;
        QByteArray pending;
    };

    void accept()
    {
        while (server_.hasPendingConnections()) {
            auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
            // Detached from the server, the socket is owned by connections_ alone and deleted in
            // the destructor.
            socket->setParent(nullptr);
            const std::size_t slot = connections_.size();
            connections_.push_back({socket, {}});
            // The handler captures the slot rather than a reference, because connections_ may move
            // its elements when it grows. Slots stay valid since no connection is taken out before
            // the destructor.
            QObject::connect(socket, &QSslSocket::readyRead, [this, slot] { relay(connections_[slot]); });
        }
    }

    void relay(Connection& from)
    {
        from.pending += from.socket->readAll();
        qsizetype at = 0;
        while (from.pending.size() - at >= orvane::collab::kFrameHeaderSize) {
            const auto length = qFromBigEndian<quint32>(from.pending.constData() + at);
            // The length counts what follows its own four bytes, the kind byte included: a 67-byte
            // frame with a 62-byte payload announces 63, and 4 + 63 = 67.
            const qsizetype frame = 4 + static_cast<qsizetype>(length);
            if (from.pending.size() - at < frame) {
                break;
            }
            const QByteArray bytes = from.pending.mid(at, frame);
            for (Connection& to : connections_) {
                to.socket->write(bytes);
            }
            at += frame;
        }
        // Drops all finished frames in one step and keeps the incomplete tail, which the next read
        // completes. Removing them one by one would shift the remaining bytes for every frame.
        from.pending.remove(0, at);
    }

    QSslServer server_;
    std::vector<Connection> connections_;
};

struct RoundFigures {
    double patchesPerSecond = 0.0;
    double p50 = 0.0;
    double p99 = 0.0;
    double cpuSeconds = 0.0;
};

// Runs one load against the host or the bare relay from start to teardown, on fresh threads and
// connections. Qt objects are created, used and destroyed through run() on their own thread, while
// this thread only waits and collects. A failure ends the program through failRun().
RoundFigures runRound(const Settings& settings, bool host, const orvane::collab::HostIdentity& identity,
                      const Json& scene)
{
    const int patchesEach = settings.seconds * settings.rate;
    Board board(settings.participants, patchesEach);
    WorkerThread relayThread;
    std::vector<std::unique_ptr<WorkerThread>> groups;
    // Participant i lives on thread i % threads: with 4 threads and 32 participants, thread 0
    // serves 0, 4, 8 and so on up to 28. Each later access has to pick its group by the same
    // formula.
    for (int i = 0; i < settings.threads; ++i) {
        groups.push_back(std::make_unique<WorkerThread>());
    }

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity.certificate);
    tls.setPrivateKey(identity.privateKey);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);

    std::unique_ptr<CollabServer> server;
    std::unique_ptr<BareRelay> relay;
    quint16 port = 0;
    std::string startError;
    // run() blocks until the work is done, so the lambda may fill the locals by reference and
    // `port` and `startError` are ready to read afterwards.
    relayThread.run([&] {
        if (host) {
            CollabServer::Options options;
            options.port = 0;
            options.bindAddress = QHostAddress::LocalHost;
            options.sessionName = "Load";
            options.maxClients = 32;
            options.certificate = identity.certificate;
            options.privateKey = identity.privateKey;
            options.fingerprint = identity.fingerprint;
            server = std::make_unique<CollabServer>();
            if (const auto started = server->start(options, scene); !started) {
                startError = started.error().message;
            }
            port = server->port();
        } else {
            relay = std::make_unique<BareRelay>(tls);
            if (!relay->listen()) {
                startError = "the relay cannot listen";
            }
            port = relay->port();
        }
    });
    if (!startError.empty()) {
        failRun(startError);
    }

    // Joined one after another.
    std::vector<std::unique_ptr<Participant>> participants(static_cast<std::size_t>(settings.participants));
    for (int i = 0; i < settings.participants; ++i) {
        groups[static_cast<std::size_t>(i % settings.threads)]->run([&, i] {
            participants[static_cast<std::size_t>(i)] = std::make_unique<Participant>(i, host, board, scene);
            participants[static_cast<std::size_t>(i)]->connectTo(port);
        });
        // The wait also ends on a failure, so that a refused participant is reported at once
        // instead of after 20 seconds; hence the second look at `failed`.
        if (!waitFor([&] { return board.joined.load() == i + 1 || board.failed.load(); }, std::chrono::seconds(20)) ||
            board.failed) {
            failRun("participant " + std::to_string(i) + " did not join: " + board.failure);
        }
    }

    double cpuBefore = 0.0;
    // threadCpuSeconds() measures the calling thread, so it has to run on the relay thread.
    // Reading it here leaves the start, the TLS handshakes and the joins out of the figure.
    relayThread.run([&] { cpuBefore = threadCpuSeconds(); });
    const int intervalMs = 1000 / settings.rate;
    const std::int64_t start = nowNs();
    for (int i = 0; i < settings.participants; ++i) {
        groups[static_cast<std::size_t>(i % settings.threads)]->run([&, i] {
            // Spreads the senders over one interval so that they do not all send at once: at 50 ms
            // and 32 participants, index 1 starts after 1 ms, index 16 after 25 ms and index 31
            // after 48 ms.
            participants[static_cast<std::size_t>(i)]->startSending(intervalMs, i * intervalMs / settings.participants);
        });
    }
    const std::int64_t total = static_cast<std::int64_t>(patchesEach) * settings.participants;
    // The author gets its own patch back, so each patch is due at all participants: 19,200 x 32 =
    // 614,400 receipts with the defaults.
    const std::int64_t deliveries = total * settings.participants;
    if (!waitFor([&] { return board.received.load() >= deliveries || board.failed.load(); },
                 std::chrono::seconds(settings.seconds + 60)) ||
        board.failed) {
        failRun(board.failed ? board.failure
                             : "only " + std::to_string(board.received.load()) + " of " + std::to_string(deliveries) +
                                   " relayed patches arrived");
    }
    // Ends at a recorded receipt time, not when this thread notices that the count is complete,
    // which may be some milliseconds later.
    const double elapsed = static_cast<double>(board.lastReceipt.load() - start) * 1e-9;
    double cpuAfter = 0.0;
    relayThread.run([&] { cpuAfter = threadCpuSeconds(); });

    if (host) {
        // Every copy must match the host's digest at the last sequence number.
        const auto final = static_cast<std::uint64_t>(total);
        // The digest travels after the last patch and may still be on its way, so this is polled.
        // It compares only numbers; the costly digest of each copy is computed once, further down.
        const auto allHaveDigest = [&] {
            bool all = true;
            for (int i = 0; i < settings.participants; ++i) {
                groups[static_cast<std::size_t>(i % settings.threads)]->run(
                    [&, i] { all = all && participants[static_cast<std::size_t>(i)]->hasDigestAt(final); });
            }
            return all;
        };
        if (!waitFor(allHaveDigest, std::chrono::seconds(10))) {
            failRun("no digest at the last sequence number reached every participant");
        }
        for (int i = 0; i < settings.participants; ++i) {
            bool matches = false;
            groups[static_cast<std::size_t>(i % settings.threads)]->run(
                [&, i] { matches = participants[static_cast<std::size_t>(i)]->digestMatches(final); });
            if (!matches) {
                failRun("participant " + std::to_string(i) + " ends with a scene other than the host's");
            }
        }
        std::uint64_t numbered = 0;
        // Asks the host itself as well: changes numbered beyond the patches sent would show here.
        relayThread.run([&] { numbered = server->sequence(); });
        if (numbered != final) {
            failRun("the host numbered " + std::to_string(numbered) + " changes of " + std::to_string(total));
        }
    }

    std::vector<double> latencies;
    for (int i = 0; i < settings.participants; ++i) {
        groups[static_cast<std::size_t>(i % settings.threads)]->run([&, i] {
            auto& participant = participants[static_cast<std::size_t>(i)];
            latencies.insert(latencies.end(), participant->latencies.begin(), participant->latencies.end());
            // Each participant is closed and destroyed on its own thread, where its socket and
            // timer live, and before the server goes, so that the server's end is not taken for a
            // lost connection.
            participant->close();
            participant.reset();
        });
    }
    relayThread.run([&] {
        server.reset();
        relay.reset();
    });
    // percentile() picks by position and needs sorted values. These are the receipts of all
    // participants together, so a single slow participant shows in the p99.
    std::sort(latencies.begin(), latencies.end());
    return {static_cast<double>(total) / elapsed, percentile(latencies, 0.5), percentile(latencies, 0.99),
            cpuAfter - cpuBefore};
}

void printFigures(const char* who, const RoundFigures& figures, int participants)
{
    // patchesPerSecond counts a patch once however many receive it; at full rate 32 x 20 = 640
    // patches/s make 20,480 deliveries/s.
    std::printf("  %-10s %8.1f patches/s relayed (%9.1f deliveries/s)  latency p50 %7.2f ms  p99 %7.2f ms  "
                "CPU %6.2f s\n",
                who, figures.patchesPerSecond, figures.patchesPerSecond * participants, figures.p50 * 1e3,
                figures.p99 * 1e3, figures.cpuSeconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const auto settings = parseSettings(argc, argv);
    if (!settings) {
        // Bad options end with 2, which keeps them apart from a failed run, which ends with 1.
        return 2;
    }
    const orvane::collab::HostIdentity identity = orvane::bench::benchHostIdentity(QStringLiteral("Orvane load host"));
    orvane::Scene scene("Load");
    for (int i = 0; i < settings->participants; ++i) {
        // The entities must exist beforehand under the uuids that entityText() produces, because
        // the patches move them by that uuid.
        scene.createEntity("Participant " + std::to_string(i), orvane::Uuid(static_cast<std::uint64_t>(i) + 1));
    }
    const Json document = orvane::SceneSerializer::toJson(scene);

    std::printf("%d participants x %d patches/s for %d s, %d participant threads, %d rounds\n", settings->participants,
                settings->rate, settings->seconds, settings->threads, settings->rounds);
    orvane::bench::RatioLine p50{"p50 latency, host / bare relay", {}};
    orvane::bench::RatioLine p99{"p99 latency, host / bare relay", {}};
    orvane::bench::RatioLine cpu{"CPU time, host / bare relay", {}};
    for (int round = 0; round < settings->rounds; ++round) {
        std::printf("round %d of %d\n", round + 1, settings->rounds);
        const RoundFigures ours = runRound(*settings, true, identity, document);
        printFigures("host", ours, settings->participants);
        const RoundFigures peer = runRound(*settings, false, identity, document);
        printFigures("bare relay", peer, settings->participants);
        // Host and relay of the same round are compared, so a slow drift of the machine affects
        // both sides of a ratio about equally. Above 1 means the host took longer or used more
        // CPU.
        p50.ratios.push_back(ours.p50 / peer.p50);
        p99.ratios.push_back(ours.p99 / peer.p99);
        cpu.ratios.push_back(ours.cpuSeconds / peer.cpuSeconds);
    }
    // Reached only when all rounds passed, since failRun() ends the program at the first failed
    // check.
    std::printf("\nno sequence number missed or reordered; every copy ended with the host's digest\n");
    orvane::bench::printRatioSummary(stdout, "Session host against a bare TLS relay of the same frames",
                                     {p50, p99, cpu});
    return 0;
}
