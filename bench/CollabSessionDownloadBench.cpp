// Measures an asset download through a live session, as a guest's editor makes it
// from a host's, against the same bytes over a bare TLS socket pair.
//
// Ours: a session host (CollabServer, TLS, serving the project's file with its asset
// sender) runs in a process of its own, as the host's editor does; in this process a
// joined guest (CollabClient, on its session thread, whose receiver lands the file
// durably: a new file made exclusively beside the target, synced, renamed into place,
// the folder synced) asks for the file, and the clock stops when the guest's owner
// hears it arrived.
//
// Peer: a process of its own accepts a TLS connection with the host's TLS settings
// (the same certificate, TLS 1.2 or later, the default ciphers) and, on a one-byte
// "go", writes the same file in 256 KiB blocks read from it while less than 512 KiB
// wait unsent, encrypted bytes included, going on at encryptedBytesWritten: the host
// sender's rule, without framing or messages. Here a thread of its own (as the guest's
// session thread) reads what arrives into one 256 KiB buffer made before the clock
// starts and lands it as the bare peer of bench_collab_assets does, then tells the
// main thread.
//
// Both sides have their connection up (the guest joined, the TLS handshake made)
// before the clock starts, which runs from the request ("go") until the owner heard
// that the file is in place. Sizes 32 MiB and 256 MiB, one warm-up and five runs
// each, the two sides back to back in every run, who goes first alternating.
//
// Prints MB/s of both, the ratio of our time to the peer's, and how far each process's
// resident memory peaked above what it held when the run began: the host and the
// guest, the peer's sender and receiver (and, once per size, the whole processes'
// peaks). A download should cost each end about one chunk and the sender's pause,
// whatever the file's size.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <nlohmann/json.hpp>

#include <orvane/collab/Address.h>
#include <orvane/collab/CollabClient.h>
#include <orvane/collab/CollabServer.h>
#include <orvane/collab/HostIdentity.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include <unistd.h>

#include "CollabBenchFiles.h"
#include "CollabBenchSupport.h"
#include "RatioSummary.h"
#include "ResidentMemory.h"
#include "assets/AssetPath.h"
#include "wire/UnsentBytes.h"

namespace {

namespace fs = std::filesystem;
using orvane::bench::failRun;
using orvane::collab::kAssetChunkSize;
using orvane::collab::kAssetPauseThreshold;

constexpr int kRuns = 5;
constexpr const char* kAssetPath = "Content/bench.bin";
constexpr int kWaitMs = 60'000;

// Ends the child's event loop once its parent closes the child's standard input.
void quitWhenParentCloses()
{
    std::thread([] {
        while (std::getchar() != EOF) {
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }).detach();
}

QSslConfiguration hostTls(const orvane::collab::HostIdentity& identity)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(identity.certificate);
    configuration.setPrivateKey(identity.privateKey);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// The child that hosts a session over `root`; says "<port> <fingerprint>".
int serveSession(const QString& root)
{
    const orvane::collab::HostIdentity identity = orvane::bench::benchHostIdentity("Orvane bench host");
    orvane::collab::CollabServer::Options options;
    options.port = 0;
    options.bindAddress = QHostAddress::LocalHost;
    options.sessionName = "Bench";
    options.projectName = "Bench";
    options.projectRoot = root;
    options.certificate = identity.certificate;
    options.privateKey = identity.privateKey;
    options.fingerprint = identity.fingerprint;
    orvane::collab::CollabServer server;
    if (const auto started = server.start(options, orvane::SceneSerializer::toJson(orvane::Scene("Main"))); !started) {
        failRun(started.error().message);
    }
    std::printf("%u %s\n", server.port(), identity.fingerprint.constData());
    std::fflush(stdout);
    quitWhenParentCloses();
    return QCoreApplication::exec();
}

// The peer's sender: takes TLS connections and sends the file on each "go".
class TlsFileServer : public QTcpServer {
public:
    TlsFileServer(QSslConfiguration configuration, QString file)
        : configuration_(std::move(configuration)),
          file_(std::move(file))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            failRun("cannot take the bare connection");
        }
        socket->setSslConfiguration(configuration_);
        auto source = std::make_shared<QFile>(file_);
        const auto pump = [socket, source] {
            while (source->isOpen() && !source->atEnd() &&
                   orvane::collab::unsentBytes(*socket) < kAssetPauseThreshold) {
                socket->write(source->read(static_cast<qint64>(kAssetChunkSize)));
            }
        };
        connect(socket, &QSslSocket::readyRead, socket, [socket, source, pump] {
            socket->readAll();
            source->close();
            if (!source->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                failRun("the bare peer cannot open the file it sends");
            }
            pump();
        });
        connect(socket, &QSslSocket::encryptedBytesWritten, socket, pump);
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    QSslConfiguration configuration_;
    QString file_;
};

// The child that sends `file` over bare TLS; says "<port>".
int serveTls(const QString& file)
{
    TlsFileServer server(hostTls(orvane::bench::benchHostIdentity("Orvane bench peer")), file);
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        failRun("the bare peer cannot listen on 127.0.0.1");
    }
    std::printf("%u\n", server.serverPort());
    std::fflush(stdout);
    quitWhenParentCloses();
    return QCoreApplication::exec();
}

// This program again, in one of its serving roles, until destroyed.
class Child {
public:
    explicit Child(const QStringList& arguments)
    {
        process_.setProgram(QCoreApplication::applicationFilePath());
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(kWaitMs) || !process_.waitForReadyRead(kWaitMs)) {
            failRun("a serving process did not start");
        }
        words_ = QString::fromUtf8(process_.readLine()).trimmed().split(u' ');
    }
    ~Child()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(kWaitMs)) {
            process_.kill();
            process_.waitForFinished(kWaitMs);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    const QStringList& words() const { return words_; }
    std::int64_t pid() const { return process_.processId(); }

private:
    QProcess process_;
    QStringList words_;
};

struct Measure {
    double seconds = 0.0;
    std::int64_t senderGrowthKiB = 0;
    std::int64_t receiverGrowthKiB = 0;
    std::int64_t senderPeakKiB = 0; // the whole process's
    std::int64_t receiverPeakKiB = 0;
};

// Runs `start` and the event loop until `done` is called, timing both, with the
// peak memory growth of the sending child and of this process meanwhile.
Measure timed(std::int64_t senderPid, const std::function<void(const std::function<void()>& done)>& start)
{
    QEventLoop loop;
    const std::int64_t sender = orvane::bench::resetPeakResidentOf(senderPid);
    const std::int64_t receiver = orvane::bench::resetPeakResident();
    QTimer::singleShot(kWaitMs, &loop, [] { failRun("a download did not arrive within a minute"); });
    const auto begin = std::chrono::steady_clock::now();
    start([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    loop.exec();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const std::int64_t senderPeak = orvane::bench::statusKilobytesOf(senderPid, "VmHWM:");
    const std::int64_t receiverPeak = orvane::bench::statusKilobytes("VmHWM:");
    return {seconds, senderPeak - sender, receiverPeak - receiver, senderPeak, receiverPeak};
}

// A guest joined to a host child serving `from`, landing its downloads in `to`.
class SessionSide {
public:
    SessionSide(const fs::path& from, const fs::path& to)
        : host_({QStringLiteral("--serve-session"), QString::fromStdString(from.string())})
    {
        guest_.setProjectRoot(QString::fromStdString(to.string()));
        const orvane::collab::Address address{QStringLiteral("127.0.0.1"), host_.words().value(0).toUShort(),
                                              host_.words().value(1).toLatin1()};
        QEventLoop joined;
        QObject::connect(&guest_, &orvane::collab::CollabClient::joined, &joined, &QEventLoop::quit);
        QObject::connect(&guest_, &orvane::collab::CollabClient::joinFailed,
                         [](const QString& reason) { failRun("the guest could not join: " + reason.toStdString()); });
        guest_.connectTo(address, QStringLiteral("Guest"), QString());
        joined.exec();
        QObject::connect(&guest_, &orvane::collab::CollabClient::left,
                         [](const QString& reason) { failRun("the guest left: " + reason.toStdString()); });
        QObject::connect(&guest_, &orvane::collab::CollabClient::assetUnavailable,
                         [](const QString& path) { failRun("the host did not send " + path.toStdString()); });
    }

    Measure download()
    {
        QMetaObject::Connection arrived;
        const Measure measure = timed(host_.pid(), [&](const std::function<void()>& done) {
            arrived = QObject::connect(&guest_, &orvane::collab::CollabClient::assetReceived, done);
            guest_.requestAsset(QString::fromLatin1(kAssetPath));
        });
        QObject::disconnect(arrived);
        return measure;
    }

private:
    Child host_;
    orvane::collab::CollabClient guest_;
};

// A bare TLS connection to a sender child, read on a thread of its own.
class BareSide {
public:
    BareSide(const fs::path& from, const fs::path& to, std::int64_t size)
        : sender_({QStringLiteral("--serve-tls"), QString::fromStdString((from / kAssetPath).string())}),
          target_(to / kAssetPath),
          size_(size),
          block_(kAssetChunkSize)
    {
        reader_.run([this] {
            socket_ = std::make_unique<QSslSocket>();
            socket_->setPeerVerifyMode(QSslSocket::VerifyNone);
            socket_->connectToHostEncrypted(QStringLiteral("127.0.0.1"), sender_.words().value(0).toUShort());
            if (!socket_->waitForEncrypted(kWaitMs)) {
                failRun("the bare connection made no handshake");
            }
            QObject::connect(socket_.get(), &QSslSocket::readyRead, [this] { read(); });
        });
    }
    ~BareSide()
    {
        reader_.run([this] { socket_.reset(); });
    }
    BareSide(const BareSide&) = delete;
    BareSide& operator=(const BareSide&) = delete;

    Measure download()
    {
        return timed(sender_.pid(), [this](const std::function<void()>& done) {
            reader_.run([this, done] {
                done_ = done;
                received_ = 0;
                landing_.emplace(target_);
                landing_->begin();
                socket_->write("g");
            });
        });
    }

private:
    // On the reading thread.
    void read()
    {
        for (qint64 n; (n = socket_->read(block_.data(), static_cast<qint64>(block_.size()))) > 0;) {
            landing_->write(block_.data(), n);
            received_ += n;
        }
        if (received_ == size_ && landing_) {
            landing_->finish();
            landing_.reset();
            done_();
        }
    }

    Child sender_;
    fs::path target_;
    std::int64_t size_;
    std::vector<char> block_;
    orvane::bench::WorkerThread reader_;
    std::unique_ptr<QSslSocket> socket_;
    std::optional<orvane::bench::BareLanding> landing_;
    std::int64_t received_ = 0;
    std::function<void()> done_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--serve-session") {
        return serveSession(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && std::string(argv[1]) == "--serve-tls") {
        return serveTls(QString::fromLocal8Bit(argv[2]));
    }
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        failRun("cannot create a temporary folder");
    }
    const fs::path from = fs::path(folder.path().toStdString()) / "from";
    const fs::path to = fs::path(folder.path().toStdString()) / "to";
    fs::create_directories(to);

    std::printf("%-8s %-4s | %-10s | %-10s | %-7s | %-12s | %-12s | %-12s | %s\n", "size", "run", "ours MB/s",
                "peer MB/s", "ratio", "host peak+", "guest peak+", "sender peak+", "receiver peak+");
    std::vector<orvane::bench::RatioLine> lines;
    for (const std::int64_t mebibytes : {32, 256}) {
        const std::int64_t size = mebibytes << 20;
        orvane::bench::writeRandomFile(from / kAssetPath, size);
        // On the disk before anything is timed, so that neither side's sync also
        // writes out the file the benchmark just made.
        ::sync();
        SessionSide session(from, to);
        BareSide bare(from, to, size);
        const auto ours = [&] {
            const Measure measure = session.download();
            orvane::bench::checkArrived(to / kAssetPath, size);
            return measure;
        };
        const auto peer = [&] {
            const Measure measure = bare.download();
            orvane::bench::checkArrived(to / kAssetPath, size);
            return measure;
        };
        // One untimed trip of each first: connections, caches and the heap warm up.
        ours();
        peer();
        std::vector<Measure> mine;
        std::vector<Measure> theirs;
        const orvane::bench::TurnTimes times = orvane::bench::timeInTurns(
            std::to_string(mebibytes) + " MiB, session (host, TLS, guest) / bare TLS pair, both landing durably", kRuns,
            [&] {
                mine.push_back(ours());
                return mine.back().seconds;
            },
            [&] {
                theirs.push_back(peer());
                return theirs.back().seconds;
            });
        for (int run = 0; run < kRuns; ++run) {
            std::printf("%4lld MiB %4d | %10.1f | %10.1f | %7.3f | %8lld KiB | %8lld KiB | %8lld KiB | %8lld KiB\n",
                        static_cast<long long>(mebibytes), run + 1, size / 1e6 / mine[run].seconds,
                        size / 1e6 / theirs[run].seconds, times.line.ratios[run],
                        static_cast<long long>(mine[run].senderGrowthKiB),
                        static_cast<long long>(mine[run].receiverGrowthKiB),
                        static_cast<long long>(theirs[run].senderGrowthKiB),
                        static_cast<long long>(theirs[run].receiverGrowthKiB));
        }
        std::printf("%4lld MiB, whole processes at their peak in the last run: host %lld KiB, guest %lld KiB, "
                    "sender %lld KiB, receiver %lld KiB\n",
                    static_cast<long long>(mebibytes), static_cast<long long>(mine.back().senderPeakKiB),
                    static_cast<long long>(mine.back().receiverPeakKiB),
                    static_cast<long long>(theirs.back().senderPeakKiB),
                    static_cast<long long>(theirs.back().receiverPeakKiB));
        std::fflush(stdout);
        lines.push_back(times.line);
    }
    orvane::bench::printRatioSummary(
        stdout, "Download time, through a session / over a bare TLS pair (lower is better):", lines);
    return 0;
}
