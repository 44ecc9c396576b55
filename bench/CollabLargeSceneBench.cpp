// The session host with a large scene: how fast it still answers "ping" once one
// participant's patch has added many entities, and what it costs while idle.
//
// A CollabServer runs on a thread of its own on 127.0.0.1. One participant on the
// raw wire (TLS socket, frames cut by their length) joins, sends one patch adding N
// entities and then a "ping" every 50 ms for --seconds; then it stops pinging and the
// host sits idle for --idle seconds, the digest timer running as usual. Figures: the
// time until the patch's echo came back, the p50, p99 and largest round trip of the
// pings sent from 5 s after the patch on, the p99 of those sent once the echo was
// back (the host done with the patch itself), and the CPU time of the host's thread
// in the idle window.
//
// The peer is the same host and participant with a patch that adds one entity, so
// the ratios show what the scene's size costs the host. Sizes: 100,000 and 300,000
// entities; ours and the peer alternate which goes first in every round.
//
// Options: --seconds=N (12), --idle=N (9), --rounds=N (2).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QHostAddress>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <nlohmann/json.hpp>

#include <orvane/collab/CollabServer.h>
#include <orvane/collab/HostIdentity.h>
#include <orvane/core/Uuid.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "CollabBenchSupport.h"
#include "RatioSummary.h"
#include "wire/Frame.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using orvane::bench::failRun;
using orvane::bench::percentile;
using orvane::bench::threadCpuSeconds;
using orvane::collab::CollabServer;

struct Settings {
    int seconds = 12;
    int idle = 9;
    int rounds = 2;
};

std::optional<Settings> parseSettings(int argc, char** argv)
{
    Settings settings;
    const bool parsed = orvane::bench::parseIntFlags(
        argc, argv, {{"--seconds=", &settings.seconds}, {"--idle=", &settings.idle}, {"--rounds=", &settings.rounds}},
        600);
    if (!parsed) {
        return std::nullopt;
    }
    if (settings.seconds <= 5) {
        std::fprintf(stderr, "--seconds must be more than 5\n");
        return std::nullopt;
    }
    return settings;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the main thread's events until the condition holds; false after the timeout.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A patch adding `count` root entities with a name each.
QByteArray patchAdding(int count)
{
    Json upserts = Json::array();
    for (int i = 0; i < count; ++i) {
        upserts.push_back({{"uuid", orvane::Uuid(0x100000ull + static_cast<std::uint64_t>(i)).toString()},
                           {"full", true},
                           {"name", "Entity " + std::to_string(i)}});
    }
    return orvane::collab::encodeMessage(
        {{"t", "patch"}, {"patch", {{"upserts", std::move(upserts)}, {"removals", Json::array()}}}});
}

// The participant: reads only the small messages; a large frame is noted by its type.
class Participant {
public:
    explicit Participant(Clock::time_point epoch) : epoch_(epoch)
    {
        socket_.setPeerVerifyMode(QSslSocket::VerifyNone);
        QObject::connect(&socket_, &QSslSocket::readyRead, [this] { read(); });
        QObject::connect(&socket_, &QSslSocket::encrypted, [this] {
            send(orvane::collab::encodeMessage({{"t", "hello"}, {"v", 1}, {"name", "Bench"}, {"password", ""}}));
        });
        QObject::connect(&socket_, &QSslSocket::disconnected, [this] { lost = true; });
        pingTimer_.setTimerType(Qt::PreciseTimer);
        pingTimer_.setInterval(50);
        QObject::connect(&pingTimer_, &QTimer::timeout, [this] {
            send(orvane::collab::encodeMessage({{"t", "ping"}, {"time", secondsSince(epoch_)}}));
            ++pingsSent;
        });
    }

    void connectTo(quint16 port) { socket_.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port); }
    void send(const QByteArray& bytes) { socket_.write(bytes); }
    void startPinging() { pingTimer_.start(); }
    void stopPinging() { pingTimer_.stop(); }
    void close() { socket_.abort(); }

    bool welcomed = false;
    bool echoed = false;
    bool lost = false;
    double echoAt = 0.0;
    std::size_t pingsSent = 0;
    // Send time and round trip of every answered ping, in seconds since the epoch.
    std::vector<std::pair<double, double>> pings;

private:
    void read()
    {
        buffer_ += socket_.readAll();
        qsizetype at = 0;
        while (buffer_.size() - at >= orvane::collab::kFrameHeaderSize) {
            const auto length = qFromBigEndian<quint32>(buffer_.constData() + at);
            const qsizetype frame = 4 + static_cast<qsizetype>(length);
            if (buffer_.size() - at < frame) {
                break;
            }
            handle(QByteArrayView(buffer_.constData() + at + orvane::collab::kFrameHeaderSize,
                                  frame - orvane::collab::kFrameHeaderSize));
            at += frame;
        }
        buffer_.remove(0, at);
    }

    void handle(QByteArrayView payload)
    {
        const std::string_view text(payload.data(), static_cast<std::size_t>(payload.size()));
        if (text.size() > 64 * 1024) {
            // Only "welcome" and the echo of the patch are this large.
            if (text.find(R"("t":"patch")") != std::string_view::npos) {
                echoed = true;
                echoAt = secondsSince(epoch_);
            } else if (text.find(R"("t":"welcome")") != std::string_view::npos) {
                welcomed = true;
            }
            return;
        }
        const Json message = Json::parse(text, nullptr, false);
        const std::string type = message.is_object() ? message.value("t", "") : "";
        if (type == "welcome") {
            welcomed = true;
        } else if (type == "patch") {
            echoed = true;
            echoAt = secondsSince(epoch_);
        } else if (type == "pong") {
            const double sent = message.value("time", 0.0);
            pings.emplace_back(sent, secondsSince(epoch_) - sent);
        }
    }

    Clock::time_point epoch_;
    QSslSocket socket_;
    QByteArray buffer_;
    QTimer pingTimer_;
};

struct RoundFigures {
    double echo = 0.0; // seconds from sending the patch to its echo
    double p50 = 0.0;
    double p99 = 0.0;
    double worst = 0.0;
    double p99AfterEcho = 0.0;
    double idleCpu = 0.0; // CPU seconds of the host's thread while idle
};

RoundFigures runRound(const Settings& settings, const orvane::collab::HostIdentity& identity, int entities)
{
    orvane::bench::WorkerThread host;
    std::unique_ptr<CollabServer> server;
    quint16 port = 0;
    std::string startError;
    host.run([&] {
        CollabServer::Options options;
        options.port = 0;
        options.bindAddress = QHostAddress::LocalHost;
        options.sessionName = "Large";
        options.certificate = identity.certificate;
        options.privateKey = identity.privateKey;
        options.fingerprint = identity.fingerprint;
        server = std::make_unique<CollabServer>();
        if (const auto started = server->start(options, orvane::SceneSerializer::toJson(orvane::Scene("Large")));
            !started) {
            startError = started.error().message;
        }
        port = server->port();
    });
    if (!startError.empty()) {
        failRun(startError);
    }

    const QByteArray patch = patchAdding(entities);
    const Clock::time_point epoch = Clock::now();
    Participant participant(epoch);
    participant.connectTo(port);
    if (!waitFor([&] { return participant.welcomed || participant.lost; }, std::chrono::seconds(20)) ||
        participant.lost) {
        failRun("the participant did not join");
    }

    const double patchAt = secondsSince(epoch);
    participant.send(patch);
    participant.startPinging();
    const auto pingEnd =
        epoch + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(patchAt + settings.seconds));
    waitFor([&] { return participant.lost || Clock::now() >= pingEnd; }, std::chrono::seconds(settings.seconds + 1));
    participant.stopPinging();
    // Answers to the last pings, however late.
    waitFor([&] { return participant.lost || participant.pings.size() == participant.pingsSent; },
            std::chrono::seconds(120));
    if (participant.lost) {
        failRun("the host closed the connection");
    }
    if (!participant.echoed) {
        failRun("the patch's echo did not come back within " + std::to_string(settings.seconds) + " s");
    }

    double cpuBefore = 0.0;
    double cpuAfter = 0.0;
    host.run([&] { cpuBefore = threadCpuSeconds(); });
    waitFor([] { return false; }, std::chrono::seconds(settings.idle));
    host.run([&] { cpuAfter = threadCpuSeconds(); });

    std::vector<double> trips;
    std::vector<double> afterEcho;
    for (const auto& [sent, trip] : participant.pings) {
        if (sent >= patchAt + 5.0) {
            trips.push_back(trip);
        }
        if (sent >= participant.echoAt) {
            afterEcho.push_back(trip);
        }
    }
    if (participant.pings.size() != participant.pingsSent || trips.empty()) {
        failRun("only " + std::to_string(participant.pings.size()) + " of " + std::to_string(participant.pingsSent) +
                " pings were answered");
    }
    std::sort(trips.begin(), trips.end());
    std::sort(afterEcho.begin(), afterEcho.end());
    participant.close();
    host.run([&] { server.reset(); });
    return {participant.echoAt - patchAt, percentile(trips, 0.5), percentile(trips, 0.99), trips.back(),
            percentile(afterEcho, 0.99),  cpuAfter - cpuBefore};
}

void printFigures(const char* who, int entities, const RoundFigures& figures)
{
    // No ping went out after the echo when the echo took longer than the pinging.
    const std::string afterEcho =
        figures.p99AfterEcho > 0.0 ? std::to_string(figures.p99AfterEcho * 1e3).substr(0, 6) + " ms" : "none sent";
    std::printf("  %-6s %7d entities  echo %6.2f s  from 5 s: ping p50 %8.2f ms  p99 %8.2f ms  max %8.2f ms  "
                "after the echo: p99 %s  idle CPU %6.3f s\n",
                who, entities, figures.echo, figures.p50 * 1e3, figures.p99 * 1e3, figures.worst * 1e3,
                afterEcho.c_str(), figures.idleCpu);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const auto settings = parseSettings(argc, argv);
    if (!settings) {
        return 2;
    }
    const orvane::collab::HostIdentity identity = orvane::bench::benchHostIdentity(QStringLiteral("Orvane bench host"));
    std::printf("pings every 50 ms for %d s after the patch (figures from 5 s on), then %d s idle; %d rounds\n",
                settings->seconds, settings->idle, settings->rounds);
    std::vector<orvane::bench::RatioLine> lines;
    for (const int entities : {100'000, 300'000}) {
        orvane::bench::RatioLine p99{"ping p99 after a patch of " + std::to_string(entities) +
                                         " entities, host / host after a one-entity patch",
                                     {}};
        orvane::bench::RatioLine idle{
            "idle CPU with " + std::to_string(entities) + " entities, host / host with one entity", {}};
        for (int round = 0; round < settings->rounds; ++round) {
            std::printf("%d entities, round %d of %d\n", entities, round + 1, settings->rounds);
            RoundFigures ours;
            RoundFigures peer;
            if (round % 2 == 0) {
                ours = runRound(*settings, identity, entities);
                printFigures("host", entities, ours);
                peer = runRound(*settings, identity, 1);
                printFigures("peer", 1, peer);
            } else {
                peer = runRound(*settings, identity, 1);
                printFigures("peer", 1, peer);
                ours = runRound(*settings, identity, entities);
                printFigures("host", entities, ours);
            }
            p99.ratios.push_back(ours.p99 / peer.p99);
            idle.ratios.push_back(ours.idleCpu / std::max(peer.idleCpu, 1e-6));
        }
        lines.push_back(std::move(p99));
        lines.push_back(std::move(idle));
    }
    orvane::bench::printRatioSummary(stdout, "Session host with a large scene against the same host with one entity",
                                     lines);
    return 0;
}
