
/*
 * Feeds hand-built chunks straight to an AssetReceiver, with no socket or sender involved, and
 * compares its outcome, its reason text and the files on disk. A path is announced with expect,
 * then its chunks go to accept in offset order until the answer is Complete or Failed. Until then
 * the bytes gather in a hidden part file beside the target, so the tests look for leftovers of
 * that file as well as for the target. The later tests plant links and a FIFO where the receiver
 * writes, and compare a folder outside the project before and after.
 */
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/test/Fifo.h>

#include "AssetTestProject.h"
#include "assets/AssetPath.h"
#include "assets/AssetReceiver.h"
#include "wire/Frame.h"

namespace orvane::collab {
namespace {

using test::AssetTestProject;
using Outcome = AssetReceiver::Outcome;

// Offset, total and size are independent here, so a case can build a chunk that contradicts
// itself, such as 100 bytes at offset 0 of a total of 50.
AssetChunk chunkOf(const QString& path, std::uint64_t offset, std::uint64_t total, qsizetype size)
{
    return {path, offset, total, QByteArray(size, 'x')};
}

// Each case sends chunks of "Content/a.bin" (expected) while "Content/b.bin" is half
// received beside it; every chunk but the last must be taken, the last refused.
TEST(AssetReceiver, RefusedChunksCancelOnlyTheirOwnTransfer)
{
    const QString a = "Content/a.bin";
    const QString b = "Content/Other/b.bin";
    struct Case {
        const char* name;
        std::vector<AssetChunk> chunks;
        QString reason;
    };
    // A first chunk with a nonzero offset or a total above the limit gives "invalid size"; a
    // position, length or changed total that does not fit gives "chunk out of order". With 100 of
    // 150 bytes received, another 100 would end at 200, so it is refused. Ending early takes an
    // empty chunk whose total equals its offset: at offset 100, a total of 200 fails, and so does
    // a total of 100 with 10 bytes attached.
    const Case cases[] = {
        {"unexpected path", {chunkOf("Content/c.bin", 0, 10, 10)}, "unexpected file Content/c.bin"},
        {"unsafe path is never expected", {chunkOf("Content/../a.bin", 0, 10, 10)}, "unexpected file Content/../a.bin"},
        {"first chunk not at 0", {chunkOf(a, 262'144, 600'000, 100)}, a + ": invalid size"},
        {"total above 1 GiB", {chunkOf(a, 0, kLargestAssetFile + 1, 100)}, a + ": invalid size"},
        {"total of 2^64 - 1", {chunkOf(a, 0, ~std::uint64_t{0}, 0)}, a + ": invalid size"},
        {"repeated chunk", {chunkOf(a, 0, 300, 100), chunkOf(a, 0, 300, 100)}, a + ": chunk out of order"},
        {"gap", {chunkOf(a, 0, 300, 100), chunkOf(a, 150, 300, 100)}, a + ": chunk out of order"},
        {"past the total", {chunkOf(a, 0, 150, 100), chunkOf(a, 100, 150, 100)}, a + ": chunk out of order"},
        {"first chunk past its own total", {chunkOf(a, 0, 50, 100)}, a + ": chunk out of order"},
        {"total changed", {chunkOf(a, 0, 300, 100), chunkOf(a, 100, 400, 100)}, a + ": chunk out of order"},
        {"larger total with no data", {chunkOf(a, 0, 300, 100), chunkOf(a, 100, 200, 0)}, a + ": chunk out of order"},
        {"end marker that carries data",
         {chunkOf(a, 0, 300, 100), chunkOf(a, 100, 100, 10)},
         a + ": chunk out of order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssetTestProject project;
        AssetReceiver receiver(project.root());
        receiver.expect(a);
        receiver.expect(b);
        // Announcing an unsafe path has no effect: the case that sends this very path still gets
        // "unexpected file".
        receiver.expect("Content/../a.bin");
        ASSERT_EQ(receiver.accept(chunkOf(b, 0, 20, 10)), Outcome::Pending);
        // Stops before the last chunk, which is judged separately below; a case with one chunk
        // skips the loop.
        for (std::size_t i = 0; i + 1 < c.chunks.size(); ++i) {
            ASSERT_EQ(receiver.accept(c.chunks[i]), Outcome::Pending);
        }
        QString reason;
        EXPECT_EQ(receiver.accept(c.chunks.back(), &reason), Outcome::Failed);
        EXPECT_EQ(reason, c.reason);
        // A refusal that follows an accepted chunk has to remove the part file already begun, not
        // just stop adding to it.
        EXPECT_FALSE(project.partExists(a));
        EXPECT_FALSE(project.exists(a));
        // An unexpected path cancels nothing; a refused expected one only itself.
        EXPECT_EQ(receiver.expecting(a), c.reason.startsWith("unexpected"));

        EXPECT_TRUE(project.partExists(b));
        // b stood at 10 of 20 bytes during the refusal, so this chunk fits only if its position
        // and part file were left alone.
        EXPECT_EQ(receiver.accept(chunkOf(b, 10, 20, 10)), Outcome::Complete);
        EXPECT_EQ(project.read(b), QByteArray(20, 'x'));
        EXPECT_FALSE(project.partExists(b));
    }
}

// A file that another program removed before it was put in place fails its transfer
// instead of being announced while nothing is there.
TEST(AssetReceiver, AFileGoneBeforeItsPlaceFailsTheTransfer)
{
    const QString a = "Content/a.bin";
    AssetTestProject project;
    AssetReceiver receiver(project.root());
    receiver.expect(a);
    ASSERT_EQ(receiver.accept(chunkOf(a, 0, 20, 10)), Outcome::Pending);
    // The part file has a unique ending, so it is found by what comes before that:
    // kDownloadPrefix, the file name and a dot.
    for (const auto& entry : std::filesystem::directory_iterator(project.file(a).parent_path())) {
        if (entry.path().filename().string().starts_with(std::string(kDownloadPrefix) + "a.bin.")) {
            std::filesystem::remove(entry.path());
        }
    }
    QString reason;
    // These 10 bytes reach the announced 20, the point where the part file has to become a.bin.
    EXPECT_EQ(receiver.accept(chunkOf(a, 10, 20, 10), &reason), Outcome::Failed);
    // Only the path in front is fixed by this test; the wording after it is left open.
    EXPECT_TRUE(reason.startsWith(a + ": ")) << reason.toStdString();
    EXPECT_FALSE(project.exists(a));
    EXPECT_FALSE(receiver.expecting(a));
}

// One receiver handles several transfers in turn, so this also shows that a finished or cancelled
// one leaves it usable. Completion and cancel both end the expectation set by expect, so a path
// would need a new expect before it could be received again.
TEST(AssetReceiver, CompletionAndCancellation)
{
    const QString path = "Content/Deep/Er/a.bin";
    AssetTestProject project;
    // Held in an optional so that reset can destroy the receiver while the project folder is still
    // there to inspect.
    std::optional<AssetReceiver> receiver(std::in_place, project.root());
    EXPECT_FALSE(receiver->expecting(path));
    receiver->expect(path);
    EXPECT_TRUE(receiver->expecting(path));

    // A file that shrank at the sender ends with an empty chunk whose total is its length.
    ASSERT_EQ(receiver->accept({path, 0, 300, QByteArray(100, 's')}), Outcome::Pending);
    EXPECT_TRUE(project.partExists(path));
    EXPECT_FALSE(project.exists(path));
    // Offset and total both equal the 100 bytes already received, which marks the early end; the
    // 300 announced first no longer counts.
    ASSERT_EQ(receiver->accept({path, 100, 100, {}}), Outcome::Complete);
    EXPECT_EQ(project.read(path), QByteArray(100, 's'));
    EXPECT_FALSE(project.partExists(path));
    EXPECT_FALSE(receiver->expecting(path));

    // An empty file is one chunk with total 0.
    receiver->expect("Content/empty");
    ASSERT_EQ(receiver->accept({"Content/empty", 0, 0, {}}), Outcome::Complete);
    EXPECT_TRUE(project.exists("Content/empty"));
    EXPECT_EQ(project.read("Content/empty"), QByteArray());

    // A file created at the target meanwhile is kept.
    receiver->expect("Content/kept.txt");
    ASSERT_EQ(receiver->accept({"Content/kept.txt", 0, 16, "incoming"}), Outcome::Pending);
    project.write("Content/kept.txt", "mine");
    // 8 + 8 bytes reach the total of 16. Complete means here that the transfer is over, not that
    // its bytes were used: the file now at the target wins and the part file is dropped.
    ASSERT_EQ(receiver->accept({"Content/kept.txt", 8, 16, "-bytes-!"}), Outcome::Complete);
    EXPECT_EQ(project.read("Content/kept.txt"), "mine");
    EXPECT_FALSE(project.partExists("Content/kept.txt"));

    // cancel and destruction remove what is in flight.
    receiver->expect("Content/cancelled");
    receiver->expect("Content/dropped");
    ASSERT_EQ(receiver->accept({"Content/cancelled", 0, 10, "12345"}), Outcome::Pending);
    ASSERT_EQ(receiver->accept({"Content/dropped", 0, 10, "12345"}), Outcome::Pending);
    receiver->cancel("Content/cancelled");
    EXPECT_FALSE(receiver->expecting("Content/cancelled"));
    EXPECT_FALSE(project.partExists("Content/cancelled"));
    // Offset 5 would have continued the 5 bytes received before; it fails because cancel ended the
    // expectation too.
    EXPECT_EQ(receiver->accept({"Content/cancelled", 5, 10, "67890"}), Outcome::Failed);
    EXPECT_TRUE(project.partExists("Content/dropped"));
    receiver.reset();
    EXPECT_FALSE(project.partExists("Content/dropped"));
    EXPECT_FALSE(project.exists("Content/dropped"));
}

// Links below Content/ lead outside the project; the receiver writes through none.
// Nor does it open anything found at the old fixed temporary name "<file>.part": a
// link, a FIFO, or a hard link to a file of the user's, which opening with O_TRUNC
// would have emptied and filled with the peer's bytes.
TEST(AssetReceiver, WritesThroughNoSymbolicLink)
{
    AssetTestProject project;
    orvane::test::TempDir outside;
    orvane::test::writeFileBytes(outside / "secret.txt", "secret");
    std::filesystem::create_directories(project.file("Content"));
    std::filesystem::create_directory_symlink(outside.path(), project.file("Content/linked"));
    std::filesystem::create_symlink(outside / "secret.txt", project.file("Content/file-link.txt"));
    std::filesystem::create_symlink(outside / "secret.txt", project.file("Content/part-link.txt.part"));
    std::filesystem::create_hard_link(outside / "secret.txt", project.file("Content/hard-link.txt.part"));
    ASSERT_TRUE(orvane::test::makeFifo(project.file("Content/part-fifo.txt.part")));
    // Opening a FIFO can block until its other end is opened, so the watchdog stands by while the
    // receiver works, and freed() is read at the end to tell whether the FIFO was opened.
    const orvane::test::FifoWatchdog watchdog(project.file("Content/part-fifo.txt.part"), std::chrono::seconds(1));
    // Taken before the receiver exists. The listing holds names and sizes, so a new file would
    // change it, and so would "secret" (6 bytes) overwritten with "12345" (5 bytes).
    const auto before = test::listTree(outside.path());

    AssetReceiver receiver(project.root());
    struct Case {
        const char* name;
        QString path;
        Outcome outcome;
        QString reason;
    };
    const Case cases[] = {
        {"through a linked folder", "Content/linked/new.bin", Outcome::Failed,
         "Content/linked/new.bin: cannot create folder"},
        {"below a linked folder", "Content/linked/sub/new.bin", Outcome::Failed,
         "Content/linked/sub/new.bin: cannot create folder"},
        {"a link at the old temporary name", "Content/part-link.txt", Outcome::Complete, ""},
        {"a hard link at the old temporary name", "Content/hard-link.txt", Outcome::Complete, ""},
        {"a FIFO at the old temporary name", "Content/part-fifo.txt", Outcome::Complete, ""},
        // The link at the target counts as an existing file and is kept.
        {"target is a link", "Content/file-link.txt", Outcome::Complete, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receiver.expect(c.path);
        QString reason;
        // Five bytes of a total of five finish a transfer in one call, so a single accept covers
        // creating the folder, writing the part file and putting it in place.
        EXPECT_EQ(receiver.accept({c.path, 0, 5, "12345"}, &reason), c.outcome);
        EXPECT_EQ(reason, c.reason);
    }
    // Complete came from keeping the existing link, not from replacing it with the received file.
    EXPECT_TRUE(std::filesystem::is_symlink(project.file("Content/file-link.txt")));
    EXPECT_FALSE(project.partExists("Content/file-link.txt"));
    for (const char* received : {"Content/part-link.txt", "Content/hard-link.txt", "Content/part-fifo.txt"}) {
        EXPECT_EQ(project.read(received), "12345") << received;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(project.file("Content/part-link.txt.part")));
    EXPECT_FALSE(watchdog.freed()) << "the receiver opened the FIFO";
    EXPECT_EQ(test::listTree(outside.path()), before);
    EXPECT_EQ(orvane::test::readFileBytes(outside / "secret.txt"), "secret");
}

// With the whole Content folder linked elsewhere, nothing is written there.
TEST(AssetReceiver, LinkedContentFolderReceivesNothing)
{
    AssetTestProject project;
    orvane::test::TempDir outside;
    orvane::test::writeFileBytes(outside / "a.bin", "old");
    // Content must not exist yet, because creating a link fails where a folder already stands.
    std::filesystem::create_directory_symlink(outside.path(), project.file("Content"));
    const auto before = test::listTree(outside.path());

    AssetReceiver receiver(project.root());
    receiver.expect("Content/a.bin");
    // Needs a subfolder that does not exist yet: creating it through the link would make "new"
    // outside the project.
    receiver.expect("Content/new/b.bin");
    QString reason;
    EXPECT_EQ(receiver.accept({"Content/a.bin", 0, 3, "new"}, &reason), Outcome::Failed);
    EXPECT_EQ(reason, "Content/a.bin: cannot create folder");
    EXPECT_EQ(receiver.accept({"Content/new/b.bin", 0, 3, "new"}, &reason), Outcome::Failed);
    EXPECT_EQ(reason, "Content/new/b.bin: cannot create folder");
    EXPECT_EQ(test::listTree(outside.path()), before);
}

} // namespace
} // namespace orvane::collab
