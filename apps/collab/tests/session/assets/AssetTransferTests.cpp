
/*
 * Runs an AssetSender and an AssetReceiver against each other over a real loopback TCP connection,
 * on one thread and its event loop. Chunks leave through client_, arrive at peer_, are cut into
 * frames by reader_ and handed to receiver_; the result of each frame is appended to seen_, which
 * the tests examine afterwards. Nothing moves unless the event loop runs, so tests queue files,
 * may change them on disk, and then wait with qWaitFor. A path has to be announced to receiver_
 * before its first chunk arrives, or it is refused.
 */
#include <algorithm>
#include <filesystem>
#include <vector>

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/test/Fifo.h>

#include "AssetTestProject.h"
#include "CollabTestEnvironment.h"
#include "assets/AssetPath.h"
#include "assets/AssetReceiver.h"
#include "assets/AssetSender.h"
#include "wire/Frame.h"
#include "wire/FrameReader.h"

namespace orvane::collab {
namespace {

using test::AssetTestProject;
using Outcome = AssetReceiver::Outcome;

// What the reading side saw, frame by frame.
struct Seen {
    // Stays empty for a message frame, so finished and chunksOf pass over messages when asked
    // about a file.
    QString path;
    std::uint64_t offset = 0;
    std::uint64_t total = 0;
    // The length is kept instead of the data; contents are compared later from the received file
    // on disk.
    qsizetype size = 0;
    Outcome outcome = Outcome::Pending;
    QString reason;
    // True when, right after a Pending chunk, the part file existed and the target did not.
    bool partWhilePending = false;
    bool message = false;
};

// A sender on one end of a loopback connection and a receiver on the other, each
// with a project folder of its own, wired as a session owner wires them.
class AssetTransferTest : public ::testing::Test {
protected:
    // Failures are reported with EXPECT because the fatal ASSERT macros return from the function,
    // which a constructor does not allow. Port 0 lets the system pick a free port, read back with
    // serverPort.
    AssetTransferTest()
    {
        test::ensureApplication();
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        client_.connectToHost(QHostAddress::LocalHost, server_.serverPort());
        EXPECT_TRUE(client_.waitForConnected(10'000));
        EXPECT_TRUE(server_.waitForNewConnection(10'000));
        // The server owns this socket as its Qt parent, so the fixture does not delete it.
        peer_ = server_.nextPendingConnection();
        // After the sender's own handler, which writes the next chunks.
        QObject::connect(&client_, &QTcpSocket::bytesWritten,
                         [this] { maxUnsent_ = std::max(maxUnsent_, client_.bytesToWrite()); });
        QObject::connect(peer_, &QTcpSocket::readyRead, [this] { readAvailable(); });
    }

    // One read may bring several frames or part of one. The loop takes out those that are
    // complete, and the rest waits in reader_ for the next readyRead.
    void readAvailable()
    {
        reader_.append(peer_->readAll());
        while (auto frame = reader_.next()) {
            Seen seen;
            if (frame->kind == static_cast<std::uint8_t>(FrameKind::Message)) {
                seen.message = true;
            } else {
                const AssetChunk& chunk = frame->chunk;
                // Assigns the first four fields and puts the others back to their defaults; accept
                // then supplies the outcome and, on failure, the reason.
                seen = {chunk.path, chunk.offset, chunk.total, chunk.data.size()};
                seen.outcome = receiver_.accept(chunk, &seen.reason);
                // Checked before the next frame is taken, since that one could already complete
                // the file and remove the part file.
                seen.partWhilePending = seen.outcome == Outcome::Pending && received_.partExists(chunk.path) &&
                                        !received_.exists(chunk.path);
            }
            seen_.push_back(std::move(seen));
        }
    }

    // Failed counts as finished too, so a test that waits on this must still check the outcome.
    bool finished(const QString& path) const
    {
        return std::any_of(seen_.begin(), seen_.end(),
                           [&](const Seen& s) { return s.path == path && s.outcome != Outcome::Pending; });
    }
    std::vector<Seen> chunksOf(const QString& path) const
    {
        std::vector<Seen> chunks;
        std::copy_if(seen_.begin(), seen_.end(), std::back_inserter(chunks),
                     [&](const Seen& s) { return s.path == path; });
        return chunks;
    }
    // Fills the socket past the pause threshold with a message, so that files
    // enqueued now wait for the next bytesWritten before a byte of them is read.
    void holdSender()
    {
        // The text alone is as long as the threshold, so the encoded message exceeds it. It stays
        // in the socket's own buffer until the event loop runs.
        const nlohmann::json filler = {{"t", "chat"}, {"text", std::string(kAssetPauseThreshold, 'f')}};
        client_.write(encodeMessage(filler));
    }

    // Two separate projects, so a file found on the receiving side can only have come over the
    // connection.
    AssetTestProject sent_;
    AssetTestProject received_;
    QTcpServer server_;
    QTcpSocket client_;
    QTcpSocket* peer_ = nullptr;
    // Declared after the socket it writes to, and therefore destroyed before it.
    AssetSender sender_{client_, sent_.root()};
    AssetReceiver receiver_{received_.root()};
    FrameReader reader_;
    std::vector<Seen> seen_;
    qint64 maxUnsent_ = 0;
};

TEST_F(AssetTransferTest, FilesTravelInChunksAndAppearWhenComplete)
{
    const QByteArray bytes = test::randomBytes(600'000);
    sent_.write("Content/Models/ship.bin", bytes);
    sent_.write("Content/empty.txt", {});
    receiver_.expect("Content/Models/ship.bin");
    receiver_.expect("Content/empty.txt");
    ASSERT_TRUE(sender_.enqueue("Content/Models/ship.bin"));
    ASSERT_TRUE(sender_.enqueue("Content/Models/ship.bin")); // still queued: not queued again
    ASSERT_TRUE(sender_.enqueue("Content/empty.txt"));
    // Files go out in queue order, so once the last one has finished the ship is through as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished("Content/empty.txt"); }, 20'000));

    const auto chunks = chunksOf("Content/Models/ship.bin");
    // Also proves that the second enqueue added nothing: sending the ship twice would give six
    // chunks.
    ASSERT_EQ(chunks.size(), 3u);
    const std::uint64_t offsets[] = {0, 262'144, 524'288};
    // 600,000 bytes are two chunks of 262,144, which end at 524,288, and a rest of 75,712.
    const qsizetype sizes[] = {262'144, 262'144, 75'712};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chunks[i].offset, offsets[i]);
        EXPECT_EQ(chunks[i].size, sizes[i]);
        EXPECT_EQ(chunks[i].total, 600'000u);
        // The third chunk completes the file, so it has no pending state to observe.
        EXPECT_EQ(chunks[i].partWhilePending, i < 2);
    }
    EXPECT_EQ(chunks[2].outcome, Outcome::Complete);
    EXPECT_EQ(test::sha256(received_.read("Content/Models/ship.bin")), test::sha256(bytes));
    EXPECT_FALSE(received_.partExists("Content/Models/ship.bin"));

    const auto empty = chunksOf("Content/empty.txt");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].total, 0u);
    EXPECT_EQ(empty[0].size, 0);
    EXPECT_EQ(empty[0].outcome, Outcome::Complete);
    EXPECT_TRUE(received_.exists("Content/empty.txt"));
    EXPECT_FALSE(reader_.failed());
}

// enqueue gives its verdict at once, so this test neither runs the event loop nor looks at the
// receiving side.
TEST_F(AssetTransferTest, OnlyRegularFilesInsideTheProjectAreSent)
{
    orvane::test::TempDir outside;
    orvane::test::writeFileBytes(outside / "secret.txt", "secret");
    sent_.write("Content/a.png", "png");
    sent_.write("Scripts/Game.cpp", "code");
    std::filesystem::create_directories(sent_.file("Content/Folder"));
    std::filesystem::create_directory_symlink(outside.path(), sent_.file("Content/linked"));
    std::filesystem::create_symlink(outside / "secret.txt", sent_.file("Content/file-link.png"));
    // An ordinary open for reading would block on a FIFO that has no writer, so the sender has to
    // refuse it without hanging.
    ASSERT_TRUE(orvane::test::makeFifo(sent_.file("Content/pipe")));
    sent_.write("Content/huge.bin", {});
    std::filesystem::resize_file(sent_.file("Content/huge.bin"), kLargestAssetFile + 1); // sparse

    struct Case {
        const char* name;
        QString path;
    };
    const Case refused[] = {
        {"missing", "Content/missing.png"},
        {"folder", "Content/Folder"},
        {"unsafe path", "Content/../Scripts/Game.cpp"},
        {"outside Content", "Scripts/Game.cpp"},
        {"through a linked folder", "Content/linked/secret.txt"},
        {"a linked file", "Content/file-link.png"},
        {"a FIFO", "Content/pipe"},
        {"1 GiB + 1 byte", "Content/huge.bin"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(sender_.enqueue(c.path));
    }
    // Shows that the refusals above come from the paths and not from a sender that takes nothing.
    EXPECT_TRUE(sender_.enqueue("Content/a.png"));
}

TEST_F(AssetTransferTest, SenderPausesWhileThePeerDoesNotRead)
{
    // Large enough to fill the loopback buffers of both ends many times over.
    const QByteArray bytes = test::randomBytes(24 * 1024 * 1024, 7);
    sent_.write("Content/big.bin", bytes);
    receiver_.expect("Content/big.bin");
    // With a bounded buffer Qt stops taking data from the system once 64 KiB are waiting, so TCP
    // flow control pushes back to the sending end. Without the bound Qt would keep reading and the
    // sender would not stall.
    peer_->setReadBufferSize(64 * 1024);
    QObject::disconnect(peer_, &QTcpSocket::readyRead, nullptr, nullptr);

    ASSERT_TRUE(sender_.enqueue("Content/big.bin"));
    // enqueue may write before any bytesWritten is emitted, so the first backlog is sampled by
    // hand.
    maxUnsent_ = std::max(maxUnsent_, client_.bytesToWrite());
    QSignalSpy written(&client_, &QTcpSocket::bytesWritten);
    // Let the kernel buffers fill until writing stalls.
    for (int quiet = 0; quiet < 3;) {
        // Any write resets the count, so the loop ends after three waits of 300 ms in a row
        // without one.
        quiet = written.wait(300) ? 0 : quiet + 1;
    }
    // The sender may start a chunk while just below the threshold, so the backlog can pass it by
    // one largest frame, counted here with 4 bytes more than the frame length.
    const qint64 oneChunkFrame = 4 + FrameReader::kMaxChunkFrameLength;
    EXPECT_GE(client_.bytesToWrite(), kAssetPauseThreshold);
    EXPECT_LE(maxUnsent_, kAssetPauseThreshold + oneChunkFrame);
    EXPECT_FALSE(received_.exists("Content/big.bin"));

    // A message written now goes out between chunks, well before the file ends.
    client_.write(encodeMessage({{"t", "chat"}, {"text", "hello"}}));
    peer_->setReadBufferSize(0);
    // Connected again before the manual read below, so that data arriving afterwards is not
    // missed.
    QObject::connect(peer_, &QTcpSocket::readyRead, [this] { readAvailable(); });
    readAvailable(); // what Qt buffered before; reading re-enables the notifier
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished("Content/big.bin"); }, 60'000));

    EXPECT_LE(maxUnsent_, kAssetPauseThreshold + oneChunkFrame);
    const auto message = std::find_if(seen_.begin(), seen_.end(), [](const Seen& s) { return s.message; });
    ASSERT_NE(message, seen_.end());
    // 24 MiB make 96 chunks of 262,144 bytes, 97 entries with the message. Its index must
    // therefore be below 96, the place of the chunk that completes the file.
    EXPECT_LT(message - seen_.begin(), static_cast<std::ptrdiff_t>(seen_.size()) - 1);
    EXPECT_EQ(seen_.back().outcome, Outcome::Complete);
    EXPECT_EQ(test::sha256(received_.read("Content/big.bin")), test::sha256(bytes));
}

// The path travels in the same frame as the data, so a long one leaves less room for file bytes.
// Three-byte characters make it long in UTF-8 while each folder name stays at 240 bytes, below the
// 255 that common file systems allow.
TEST_F(AssetTransferTest, LongPathsShortenChunksToFitTheFrameLimit)
{
    // Five folders of 80 three-byte characters: 418 UTF-16 units, 1,218 UTF-8 bytes.
    QString path = "Content";
    for (int i = 0; i < 5; ++i) {
        path += "/" + QString(80, QChar(0x20AC + i));
    }
    path += "/a.bin";
    ASSERT_TRUE(isSafeAssetPath(path));
    ASSERT_GT(path.toUtf8().size(), 1'200);
    const QByteArray bytes = test::randomBytes(600'000, 3);
    sent_.write(path, bytes);
    receiver_.expect(path);
    ASSERT_TRUE(sender_.enqueue(path));
    // Also stops on a reader failure, so an oversized frame is reported at once instead of after
    // the full wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished(path) || reader_.failed(); }, 20'000));

    ASSERT_FALSE(reader_.failed()) << reader_.error().toStdString();
    const auto chunks = chunksOf(path);
    for (const Seen& chunk : chunks) {
        // For this path the part of the frame before the data is 1 + 18 + 1,218 = 1,237 bytes.
        EXPECT_LE(1 + 18 + path.toUtf8().size() + chunk.size, qsizetype{FrameReader::kMaxChunkFrameLength});
    }
    // Shortening costs no extra chunk here: with a chunk size from 200,000 up to just under
    // 300,000, 600,000 bytes still take three.
    EXPECT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks.back().outcome, Outcome::Complete);
    EXPECT_EQ(test::sha256(received_.read(path)), test::sha256(bytes));
}

TEST_F(AssetTransferTest, FilesChangedAfterQueuing)
{
    const QByteArray bytes = test::randomBytes(600'000, 5);
    sent_.write("Content/shrunk.bin", bytes);
    sent_.write("Content/grown.bin", bytes);
    sent_.write("Content/after.txt", "after");
    for (const char* path : {"Content/shrunk.bin", "Content/grown.bin", "Content/after.txt"}) {
        receiver_.expect(path);
    }
    // Must come before the files are queued: otherwise enqueue could read the first chunk before
    // the changes below are made.
    holdSender();
    ASSERT_TRUE(sender_.enqueue("Content/shrunk.bin"));
    ASSERT_TRUE(sender_.enqueue("Content/grown.bin"));
    ASSERT_TRUE(sender_.enqueue("Content/after.txt"));
    // No event loop runs between enqueue and these changes, so the sender first reads the files in
    // their new state, with 600,000 still announced as their size.
    std::filesystem::resize_file(sent_.file("Content/shrunk.bin"), 300'000);
    sent_.write("Content/grown.bin", bytes + test::randomBytes(100'000, 6));
    // Queued last, so its end means the two changed files are settled, and that a refused transfer
    // did not hold up the queue.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished("Content/after.txt"); }, 20'000));

    // The shrunk file completes at its new length.
    const auto shrunk = chunksOf("Content/shrunk.bin");
    ASSERT_FALSE(shrunk.empty());
    EXPECT_EQ(shrunk.back().outcome, Outcome::Complete);
    EXPECT_EQ(shrunk.back().total, 300'000u);
    EXPECT_EQ(received_.read("Content/shrunk.bin"), bytes.left(300'000));

    // The grown file is refused where it passes its announced size, and the sender
    // moves on to the next file.
    const auto grown = chunksOf("Content/grown.bin");
    // The first two chunks end at 524,288. The third carries the remaining 175,712 of the 700,000
    // bytes now in the file and passes the announced 600,000.
    ASSERT_EQ(grown.size(), 3u);
    EXPECT_EQ(grown.back().outcome, Outcome::Failed);
    EXPECT_EQ(grown.back().reason, "Content/grown.bin: chunk out of order");
    EXPECT_FALSE(received_.exists("Content/grown.bin"));
    EXPECT_FALSE(received_.partExists("Content/grown.bin"));
    EXPECT_EQ(received_.read("Content/after.txt"), "after");
}

} // namespace
} // namespace orvane::collab
