// Measures an asset file's trip between two session peers over loopback, ours against
// a bare pair of sockets doing the same work as a plain program would write it.
//
// Ours: the asset sender reads the file in 256 KiB blocks, wraps each in a chunk frame
// and writes it to the socket while less than 512 KiB wait unsent, going on by itself
// on bytesWritten; on each readyRead the receiving end takes readAll() into the frame
// reader, as the session's host and client do, and hands every chunk to the asset
// receiver, which writes its data to a new file made exclusively beside the target,
// then syncs it, renames it into place and syncs the folder (the replace routine).
//
// Peer: a QTcpSocket writes the same file in 256 KiB blocks read from it, under the
// same 512 KiB rule and the same bytesWritten pump, without framing; on each
// readyRead the bare reader reads what arrived into one 256 KiB buffer of its own,
// made before the clock starts, and writes each piece straight to a new file made
// exclusively beside the target, then syncs, renames and syncs the folder as ours
// does. A fresh array per readyRead, as readAll() makes, cost the bare reader a page
// fault for much of what it received, the allocator giving the memory back between
// reads; a plain program keeps its buffer.
//
// Both ends of both sides run on one event loop, as the tests run them, on fresh
// connections made before the clock starts. Sizes 32 MiB and 256 MiB, one warm-up and
// five runs each, the two sides back to back in every run, who goes first alternating.
//
// Prints MB/s of both, the ratio of our time to the peer's, and the growth of the
// peak resident memory during each transfer, which for the sender and receiver should
// stay near one chunk plus the pause threshold.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <unistd.h>

#include "CollabBenchFiles.h"
#include "RatioSummary.h"
#include "ResidentMemory.h"
#include "assets/AssetPath.h"
#include "assets/AssetReceiver.h"
#include "assets/AssetSender.h"
#include "wire/Frame.h"
#include "wire/FrameReader.h"

namespace {

namespace fs = std::filesystem;
using orvane::bench::BareLanding;
using orvane::bench::checkArrived;
using orvane::bench::failBare;
using orvane::bench::resetPeakResident;
using orvane::bench::statusKilobytes;
using orvane::collab::AssetReceiver;

constexpr int kRuns = 5;
constexpr const char* kAssetPath = "Content/bench.bin";

// One loopback connection: `client` writes, `peer` reads.
struct Connection {
    Connection()
    {
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
            std::exit(1);
        }
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!client.waitForConnected(10'000) || !server.waitForNewConnection(10'000)) {
            std::fprintf(stderr, "cannot connect over loopback\n");
            std::exit(1);
        }
        peer = server.nextPendingConnection();
    }

    QTcpServer server;
    QTcpSocket client;
    QTcpSocket* peer = nullptr;
};

struct Measure {
    double seconds = 0.0;
    std::int64_t peakGrowthKiB = 0;
};

Measure timed(const std::function<void(QEventLoop&)>& start)
{
    QEventLoop loop;
    const std::int64_t before = resetPeakResident();
    const auto begin = std::chrono::steady_clock::now();
    start(loop);
    loop.exec();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return {seconds, statusKilobytes("VmHWM:") - before};
}

Measure sendThroughAssetPeers(const fs::path& from, const fs::path& to)
{
    Connection connection;
    orvane::collab::AssetSender sender(connection.client, QString::fromStdString(from.string()));
    AssetReceiver receiver(QString::fromStdString(to.string()));
    orvane::collab::FrameReader reader;
    const Measure measure = timed([&](QEventLoop& loop) {
        QObject::connect(connection.peer, &QTcpSocket::readyRead, [&] {
            reader.appendFrom(*connection.peer);
            while (auto frame = reader.next()) {
                QString reason;
                const auto outcome = receiver.accept(frame->chunk, &reason);
                if (outcome == AssetReceiver::Outcome::Failed) {
                    std::fprintf(stderr, "transfer failed: %s\n", qPrintable(reason));
                    std::exit(1);
                }
                if (outcome == AssetReceiver::Outcome::Complete) {
                    loop.quit();
                }
            }
            if (reader.failed()) {
                std::fprintf(stderr, "reader failed: %s\n", qPrintable(reader.error()));
                std::exit(1);
            }
        });
        receiver.expect(kAssetPath);
        if (!sender.enqueue(kAssetPath)) {
            std::fprintf(stderr, "cannot send %s\n", kAssetPath);
            std::exit(1);
        }
    });
    return measure;
}

Measure sendThroughBareSockets(const fs::path& from, const fs::path& to, std::int64_t size)
{
    Connection connection;
    QFile source(QString::fromStdString((from / kAssetPath).string()));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        failBare("open the file it sends");
    }
    BareLanding landing(to / kAssetPath);
    std::vector<char> block(orvane::collab::kAssetChunkSize);
    std::int64_t received = 0;
    const auto pump = [&] {
        while (!source.atEnd() && connection.client.bytesToWrite() < orvane::collab::kAssetPauseThreshold) {
            connection.client.write(source.read(static_cast<qint64>(orvane::collab::kAssetChunkSize)));
        }
    };
    QObject::connect(&connection.client, &QTcpSocket::bytesWritten, pump);
    return timed([&](QEventLoop& loop) {
        landing.begin();
        QObject::connect(connection.peer, &QTcpSocket::readyRead, [&] {
            for (qint64 n; (n = connection.peer->read(block.data(), static_cast<qint64>(block.size()))) > 0;) {
                landing.write(block.data(), n);
                received += n;
            }
            if (received == size) {
                landing.finish();
                loop.quit();
            }
        });
        pump();
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const fs::path from = fs::path(folder.path().toStdString()) / "from";
    const fs::path to = fs::path(folder.path().toStdString()) / "to";
    fs::create_directories(to);

    std::printf("%-8s %-4s | %-12s | %-12s | %-10s | %-22s | %s\n", "size", "run", "ours MB/s", "peer MB/s", "ratio",
                "ours peak RSS growth", "peer peak RSS growth");
    std::vector<orvane::bench::RatioLine> lines;
    for (const std::int64_t mebibytes : {32, 256}) {
        const std::int64_t size = mebibytes << 20;
        orvane::bench::writeRandomFile(from / kAssetPath, size);
        // On the disk before anything is timed, so that neither side's sync also
        // writes out the file the benchmark just made.
        ::sync();
        // One untimed trip of each first: connections, caches and the heap warm up.
        sendThroughAssetPeers(from, to);
        checkArrived(to / kAssetPath, size);
        sendThroughBareSockets(from, to, size);
        checkArrived(to / kAssetPath, size);
        orvane::bench::RatioLine line{
            std::to_string(mebibytes) + " MiB, sender+receiver / bare sockets, both landing durably", {}};
        for (int run = 0; run < kRuns; ++run) {
            // Who goes first alternates, so neither side always meets the other's
            // writeback of the file it just wrote.
            Measure ours;
            Measure peer;
            for (int side = 0; side < 2; ++side) {
                if ((side + run) % 2 == 0) {
                    ours = sendThroughAssetPeers(from, to);
                } else {
                    peer = sendThroughBareSockets(from, to, size);
                }
                checkArrived(to / kAssetPath, size);
            }
            line.ratios.push_back(ours.seconds / peer.seconds);
            std::printf("%4lld MiB %4d | %12.1f | %12.1f | %10.3f | %17lld KiB | %17lld KiB\n",
                        static_cast<long long>(mebibytes), run + 1, size / 1e6 / ours.seconds,
                        size / 1e6 / peer.seconds, line.ratios.back(), static_cast<long long>(ours.peakGrowthKiB),
                        static_cast<long long>(peer.peakGrowthKiB));
        }
        lines.push_back(std::move(line));
    }
    orvane::bench::printRatioSummary(stdout, "Asset transfer time, ours / bare sockets (lower is better):", lines);
    return 0;
}
