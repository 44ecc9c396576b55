// Unpacking packages, honest and hostile, built byte by byte with RawZipWriter.

#include <orvane/launcher/ZipExtract.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <orvane/launcher/SafeEntryName.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

#include <orvane/test/RawZipWriter.h>

namespace orvane::launcher {
namespace {

namespace stdfs = std::filesystem;
using test::fileEntry;
using test::folderEntry;
using test::linkEntry;
using test::RawZipEntry;

// At most 1000 unpacked bytes and ten entries, in that order: the budget of each test here that
// passes no limits of its own.
constexpr ExtractLimits kSmallLimits{1000, 10};

QString qt(const stdfs::path& path)
{
    return QString::fromStdString(path.string());
}

// Every path below `folder`, relative and sorted; folders end in "/".
std::vector<std::string> contentsOf(const stdfs::path& folder)
{
    std::vector<std::string> paths;
    // The iterator does not descend into symlinked folders by default, so a link to a folder is
    // listed as one path and nothing behind it shows up.
    for (const auto& item : stdfs::recursive_directory_iterator(folder)) {
        std::string path = item.path().lexically_relative(folder).string();
        // is_directory() follows links, so without the second condition a link to a folder would
        // be listed with a slash, like a real folder.
        if (item.is_directory() && !item.is_symlink()) {
            path += '/';
        }
        paths.push_back(path);
    }
    // Directory iteration has no defined order. The expected lists in the tests are therefore in
    // byte order, where ".hidden" precedes "bin/" and "G" precedes "e".
    std::sort(paths.begin(), paths.end());
    return paths;
}

// status() follows links, so a link would report the mode of its target. Tests that must tell a
// copy from a link check is_symlink() as well.
unsigned permissionsOf(const stdfs::path& file)
{
    return static_cast<unsigned>(stdfs::status(file).permissions() & stdfs::perms::mask);
}

// Gives each test its own folder holding package.zip and the target. The fixture never creates the
// target; extractZip does. Several extractions within one test share both paths, so files left by
// one case are still there for the next unless the test removes the target in between.
class ZipExtract : public ::testing::Test {
protected:
    Result<ExtractStats> extract(const std::vector<RawZipEntry>& entries, const ExtractLimits& limits = kSmallLimits)
    {
        test::writeZip(archive(), entries);
        return extractZip(qt(archive()), qt(target()), limits);
    }

    stdfs::path archive() const { return dir_ / "package.zip"; }
    stdfs::path target() const { return dir_ / "target"; }

    // The failed extraction left an empty target folder and nothing beside it.
    void expectNothingWritten() const
    {
        // Lists the whole temporary folder and not just the target, so an escape shows too:
        // "../evil" would appear as "evil" beside "target/". Leftovers of an earlier successful
        // extraction would also fail this check.
        EXPECT_EQ(contentsOf(dir_.path()), (std::vector<std::string>{"package.zip", "target/"}));
    }

    void expectFailure(const std::vector<RawZipEntry>& entries, const std::string& message,
                       const ExtractLimits& limits = kSmallLimits)
    {
        const Result<ExtractStats> result = extract(entries, limits);
        // Ends this helper before error() is read from a result that succeeded. It does not end
        // the calling test, which goes on with its next statement.
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, message);
    }

    test::TempDir dir_;
};

TEST_F(ZipExtract, WritesFilesFoldersAndPermissions)
{
    // The umask can be read only by setting it, so it is cleared and put back at once. It belongs
    // to the whole process: a file created between the two calls would get looser permissions.
    const mode_t umaskNow = ::umask(0);
    ::umask(umaskNow);

    RawZipEntry dosFile = fileEntry("dos.txt", "made on DOS");
    dosFile.host = test::kDosHost;
    dosFile.externalAttributes = 0x20; // archive bit
    RawZipEntry stored = fileEntry("readme.txt", "stored as is");
    stored.method = test::kStored;
    // Far above the 1000 bytes of kSmallLimits, hence the limits passed below: 300036 bytes in all
    // against 400000, and ten entries, which is exactly the number allowed.
    const std::string big(300000, 'z');
    const Result<ExtractStats> stats = extract(
        {
            folderEntry("bin/"),
            fileEntry("bin/orvane-editor", "#!/bin/sh\n", 0755),
            fileEntry("bin/open-to-all", "x", 0777),
            fileEntry("shared.cfg", "y", 0666),
            fileEntry("private.key", "k", 0600),
            stored,
            dosFile,
            fileEntry(".hidden", ""),
            fileEntry("data/deep/big.bin", big),
            folderEntry("empty/"),
        },
        {400000, 10});

    ASSERT_TRUE(stats.has_value()) << stats.error().message;
    EXPECT_EQ(stats->files, 8u);
    // Counts the folder entries "bin/" and "empty/". "data/" and "data/deep/" are created on the
    // way to big.bin but have no entry, so they are not counted.
    EXPECT_EQ(stats->directories, 2u);
    EXPECT_EQ(stats->links, 0u);
    EXPECT_EQ(stats->bytes, 10u + 1 + 1 + 1 + 12 + 11 + 0 + big.size());
    EXPECT_EQ(contentsOf(target()), (std::vector<std::string>{".hidden", "bin/", "bin/open-to-all", "bin/orvane-editor",
                                                              "data/", "data/deep/", "data/deep/big.bin", "dos.txt",
                                                              "empty/", "private.key", "readme.txt", "shared.cfg"}));
    EXPECT_EQ(test::readFileBytes(target() / "bin/orvane-editor"), "#!/bin/sh\n");
    EXPECT_EQ(test::readFileBytes(target() / "readme.txt"), "stored as is");
    EXPECT_EQ(test::readFileBytes(target() / "data/deep/big.bin"), big);

    // Modes from the package lose the write bits of group and others (0777 becomes 0755, 0666
    // becomes 0644) and do not depend on the umask. Only dos.txt does: under a umask of 077 it
    // would be 0600, while shared.cfg must still be 0644.
    const struct {
        const char* file;
        unsigned permissions;
    } modes[] = {
        {"bin/orvane-editor", 0755},   {"bin/open-to-all", 0755}, // never writable by group or others
        {"shared.cfg", 0644},          {"private.key", 0600},
        {"dos.txt", 0644 & ~umaskNow}, // no Unix mode: left as created
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.file);
        EXPECT_EQ(permissionsOf(target() / m.file), m.permissions);
    }
}

TEST_F(ZipExtract, RefusesNamesThatCouldLeaveTheTarget)
{
    // The form of a name decides, not where it would end up: "a/.." and "./a" stay inside the
    // target and are refused all the same, as are empty parts, backslashes and colons.
    const char* const names[] = {"/abs", "a\\b", "c:x", "a//b", "./a", "a/./b", "../evil", "a/../../b", "a/.."};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The harmless entry comes first on purpose. Checking names one by one while writing would
        // leave first.txt behind, so all names have to be checked before the first write.
        expectFailure({fileEntry("first.txt", "written?"), fileEntry(name, "x")},
                      std::string("unsafe path in archive: '") + name + "'");
        expectNothingWritten();
    }
    // One character over the limit, made of letters that are fine in themselves, so the length
    // alone causes the refusal.
    const std::string tooLong(kMaxEntryNameLength + 1, 'n');
    expectFailure({fileEntry(tooLong, "x")}, "unsafe path in archive: '" + tooLong + "'");
    expectNothingWritten();
}

TEST_F(ZipExtract, KeepsNamesAsTheirUtf8BytesSay)
{
    // No UTF-8 flag: still UTF-8, never taken for an old code page. A NUL inside a
    // stored name reaches us as a space, so it cannot cut the name short.
    RawZipEntry unflagged = fileEntry("Gr\xc3\xbc\xc3\x9f"
                                      "e.txt",
                                      "1");
    // Clears the flag that marks a name as UTF-8; the bytes of the name stay the same.
    unflagged.flags = 0;
    // The explicit length of 12 (seven for "evil.sh", one NUL, four for ".txt") keeps the NUL in
    // the string. Built from the literal alone, the name would end at "evil.sh".
    const Result<ExtractStats> stats = extract({unflagged, fileEntry(std::string("evil.sh\0.txt", 12), "2")});
    ASSERT_TRUE(stats.has_value()) << stats.error().message;
    // The literal is split before the "e" because e is a hex digit and would be read as part of
    // the \x9f escape.
    EXPECT_EQ(contentsOf(target()), (std::vector<std::string>{"Gr\xc3\xbc\xc3\x9f"
                                                              "e.txt",
                                                              "evil.sh .txt"}));
}

TEST_F(ZipExtract, LimitsHoldAtTheirBoundaries)
{
    // Builds `count` files named f0, f1 and so on, each of `size` bytes, so a case can reach one
    // limit while staying clear of the other.
    const auto files = [](int count, std::size_t size) {
        std::vector<RawZipEntry> entries;
        for (int i = 0; i < count; ++i) {
            entries.push_back(fileEntry("f" + std::to_string(i), std::string(size, 'x')));
        }
        return entries;
    };
    constexpr ExtractLimits kLimits{300, 3};
    ASSERT_TRUE(extract(files(3, 100), kLimits).has_value()); // exactly both limits

    // The extraction above succeeded and left f0 to f2, which expectNothingWritten() would take
    // for output of the next case.
    stdfs::remove_all(target());
    // Four files of ten bytes are 40 bytes, far below 300, so only the number of entries can be
    // the cause.
    expectFailure(files(4, 10), "archive has too many entries (4)", kLimits);
    expectNothingWritten();

    stdfs::remove_all(target());
    std::vector<RawZipEntry> oneByteMore = files(3, 100);
    // Still three entries, but now 301 bytes: only the byte total is over, and by the least
    // possible amount.
    oneByteMore.back().data += 'x';
    expectFailure(oneByteMore, "archive expands beyond the allowed size", kLimits);
    expectNothingWritten();

    // A forged size cannot wrap the running total around.
    stdfs::remove_all(target());
    // The largest 64-bit value plus the one byte of "small" wraps to 0, which would pass a plain
    // check of the sum against 300. The small entry has to come first so that there is a total to
    // wrap.
    RawZipEntry huge = fileEntry("huge", "x");
    huge.announcedSize = ~std::uint64_t{0};
    expectFailure({fileEntry("small", "x"), huge}, "archive expands beyond the allowed size", kLimits);
    expectNothingWritten();
}

// Sits exactly on the entry limit of kPackageExtractLimits while unpacking no bytes at all, so the
// sheer number of files is what is tried here.
TEST(ZipExtractMany, ExtractsTwoHundredThousandEmptyEntriesWithThePackageLimits)
{
    constexpr int kFolders = 200;
    const std::uint32_t count = kPackageExtractLimits.maxEntries;
    const test::TempDir dir(test::TempDir::inMemoryBase()); // 200,000 files to create and remove
    const stdfs::path archive = dir / "package.zip";
    const stdfs::path target = dir / "target";
    {
        // The inner scope destroys the writer before the package is opened for extraction.
        test::RawZipWriter writer(archive);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Spreads the files over 200 folders by remainder. The folders get no entries of their
            // own, so extraction has to create them from the file names.
            RawZipEntry entry = fileEntry("d" + std::to_string(i % kFolders) + "/e" + std::to_string(i), "");
            entry.method = test::kStored;
            writer.add(entry);
        }
        writer.finish();
    }
    const Result<ExtractStats> stats = extractZip(qt(archive), qt(target), kPackageExtractLimits);
    ASSERT_TRUE(stats.has_value()) << stats.error().message;
    EXPECT_EQ(stats->files, count);
    EXPECT_EQ(stats->bytes, 0u);
    // 199807 leaves 7 when divided by 200, so this file belongs in d7. The path exists only while
    // the entry limit is above 199807.
    EXPECT_TRUE(stdfs::is_regular_file(target / "d7/e199807"));
}

TEST_F(ZipExtract, RefusesEncryptedEntriesAndOtherMethods)
{
    RawZipEntry encrypted = fileEntry("secret.bin", "0123456789ab plus data");
    // Stored is a supported method, so the encryption flag alone is what gets this entry refused.
    encrypted.method = test::kStored;
    encrypted.flags |= test::kEncryptedFlag;
    RawZipEntry bzip2 = fileEntry("packed.bin", "BZh91AY&SY plus data");
    bzip2.method = test::kBzip2;
    RawZipEntry deflate64 = fileEntry("wide.bin", "deflate64 data");
    deflate64.method = 9;
    for (const RawZipEntry& entry : {encrypted, bzip2, deflate64}) {
        SCOPED_TRACE(entry.name);
        // The unsupported entry is second, so an empty target shows that the flags and methods of
        // the whole package are checked before first.txt is written.
        expectFailure({fileEntry("first.txt", "written?"), entry},
                      "unsupported (encrypted or unknown method) entry '" + entry.name + "'");
        expectNothingWritten();
        stdfs::remove_all(target());
    }
}

TEST_F(ZipExtract, NeverWritesMoreThanAnEntryAnnounces)
{
    // 1 MiB, while the limit passed below is 2 MiB. Neither the real size nor the announced 300000
    // bytes exceeds it, so the failure has to come from comparing the two.
    const std::string data(1 << 20, 'A');
    RawZipEntry inflatesBeyond = fileEntry("bomb.bin", data);
    inflatesBeyond.announcedSize = 300000;
    RawZipEntry storedBeyond = fileEntry("stored.bin", data);
    storedBeyond.method = test::kStored;
    storedBeyond.announcedSize = 300000;
    // The opposite case: nine bytes of data where 2000 are announced. The expected message has no
    // "(size mismatch)"; that suffix belongs to data that runs past its announced size.
    RawZipEntry inflatesShort = fileEntry("short.bin", "only this");
    inflatesShort.announcedSize = 2000;
    RawZipEntry badCrc = fileEntry("crc.bin", "checked at the end");
    badCrc.crc = 12345;
    const struct {
        RawZipEntry entry;
        std::string message;
    } cases[] = {
        {inflatesBeyond, "cannot extract 'bomb.bin' (size mismatch)"},
        {storedBeyond, "cannot extract 'stored.bin' (size mismatch)"},
        {inflatesShort, "cannot extract 'short.bin'"},
        {badCrc, "cannot extract 'crc.bin'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.name);
        stdfs::remove_all(target());
        expectFailure({c.entry}, c.message, {1 << 21, 10});
        // A failed entry may leave a partial file, but not one above its announced size: 300000
        // bytes for bomb.bin, or the 18 bytes of its data for crc.bin, which announces no other
        // size. file_size() throws if the file is absent, so the test also relies on the partial
        // file being left in place.
        EXPECT_LE(stdfs::file_size(target() / c.entry.name), c.entry.announcedSize.value_or(c.entry.data.size()));
    }
}

TEST_F(ZipExtract, ReportsTheFirstFailureInPackageOrderWhenFilesAreWrittenAtOnce)
{
    // Entries large enough to be written on several lanes; the failure named is the
    // one a single writer would meet first.
    const auto big = [](const std::string& name, bool badCrc = false) {
        RawZipEntry entry = fileEntry(name, std::string(4 << 20, name.front()));
        entry.method = test::kStored;
        if (badCrc) {
            entry.crc = 12345;
        }
        return entry;
    };
    // Each case has a failure that a later lane could report out of turn. In the first, "d" may
    // fail before "b" does, yet "b" must be named. In the second, the clash of folder "x/y/" with
    // file "x" must wait for the earlier "a". In the third, "x" has to be on disk before "x/y" is
    // judged.
    const struct {
        const char* label;
        std::vector<RawZipEntry> entries;
        std::string message;
    } cases[] = {
        {"two bad files", {big("a"), big("b", true), big("c"), big("d", true)}, "cannot extract 'b'"},
        {"a bad file before a folder through a file",
         {big("a", true), big("b"), fileEntry("x", "file"), folderEntry("x/y/")},
         "cannot extract 'a'"},
        {"a folder through a file written earlier",
         {big("a"), fileEntry("x", "file"), big("b"), fileEntry("x/y", "under a file")},
         "cannot create folder for 'x/y'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        stdfs::remove_all(target());
        // Up to four entries of 4 MiB make 16 MiB, well within the 64 MiB allowed.
        expectFailure(c.entries, c.message, {64 << 20, 10});
    }
}

TEST_F(ZipExtract, KeepsTheLastContentOfAPathNamedTwiceAmongFilesWrittenAtOnce)
{
    std::vector<RawZipEntry> entries;
    for (const char* name : {"twice.bin", "a.bin", "b.bin", "twice.bin", "c.bin", "twice.bin"}) {
        // Fills each file with the digit of its position, so the three entries for twice.bin hold
        // 0s, 3s and 5s and the surviving content tells which entry was written last.
        RawZipEntry entry = fileEntry(name, std::string(2 << 20, static_cast<char>('0' + entries.size())));
        entry.method = test::kStored;
        entries.push_back(std::move(entry));
    }
    test::writeZip(archive(), entries);
    std::vector<std::pair<std::string, std::string>> calls;
    const Result<ExtractStats> stats = extractZip(
        qt(archive()), qt(target()), {64 << 20, 10}, [&](const QString& path, std::uint64_t, const QByteArray& sha256) {
            // Appends without a lock, so the test relies on the callback not running on two lanes
            // at once. Keeping just the file name is enough to match the entries, since none of
            // them is in a folder.
            calls.emplace_back(stdfs::path(path.toStdString()).filename().string(), sha256.toStdString());
        });
    ASSERT_TRUE(stats.has_value()) << stats.error().message;
    // Counts entries written, not distinct paths: six, although only four files exist afterwards.
    EXPECT_EQ(stats->files, 6u);
    EXPECT_EQ(test::readFileBytes(target() / "twice.bin"), entries.back().data);
    // In package order, each with the digest of what its entry wrote: the last call
    // for a path is its content's.
    ASSERT_EQ(calls.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(calls[i].first, entries[i].name);
        EXPECT_EQ(calls[i].second,
                  QCryptographicHash::hash(QByteArray::fromStdString(entries[i].data), QCryptographicHash::Sha256)
                      .toHex()
                      .toStdString());
    }
}

TEST_F(ZipExtract, RefusesMalformedLinksBeforeWritingAnything)
{
    // Targets are relative to the link's own folder, lib/. "../x" and "ok/../../x" climb above
    // lib/ and are refused for that, even though they would land on "x" in the package root.
    const struct {
        std::string target;
        std::string message;
    } cases[] = {
        {"", "invalid link 'lib/link'"},
        {std::string(1025, 't'), "invalid link 'lib/link'"},
        {"../x", "link 'lib/link' points outside the package"},
        {"ok/../../x", "link 'lib/link' points outside the package"},
        {"/etc/passwd", "link 'lib/link' points outside the package"},
    };
    for (const auto& c : cases) {
        // Cuts the 1025-character target down to a readable trace.
        SCOPED_TRACE(c.target.substr(0, 20));
        stdfs::remove_all(target());
        // The byte limit is raised above the 1000 of kSmallLimits so that the link with a
        // 1025-byte target cannot be refused for its size instead of its form.
        expectFailure({fileEntry("first.txt", "written?"), linkEntry("lib/link", c.target)}, c.message, {1 << 20, 10});
        expectNothingWritten();
    }
}

TEST_F(ZipExtract, MaterialisesLinksAsCopiesOfFilesStoredLater)
{
    // libfoo.so -> libfoo.so.1 -> libfoo.so.1.2 -> libfoo.so.1.2.3 (a file stored last)
    const Result<ExtractStats> stats = extract({
        linkEntry("lib/libfoo.so", "libfoo.so.1"),
        linkEntry("lib/libfoo.so.1", "libfoo.so.1.2"),
        linkEntry("lib/libfoo.so.1.2", "libfoo.so.1.2.3"),
        linkEntry("bin/tool", "impl/tool-1.0"),
        fileEntry("lib/libfoo.so.1.2.3", "library", 0755),
        fileEntry("bin/impl/tool-1.0", "tool", 0755),
    });
    // Each link is stored ahead of what it names, so links can be resolved only once the files are
    // written, and a chain needs the copy of the next link before its own.
    ASSERT_TRUE(stats.has_value()) << stats.error().message;
    EXPECT_EQ(stats->links, 4u);
    EXPECT_EQ(stats->files, 2u);
    for (const char* link : {"lib/libfoo.so", "lib/libfoo.so.1", "lib/libfoo.so.1.2"}) {
        SCOPED_TRACE(link);
        // is_symlink() looks at the path itself. The content and mode checks below follow links,
        // so they would pass for a real symlink too.
        EXPECT_FALSE(stdfs::is_symlink(target() / link));
        EXPECT_EQ(test::readFileBytes(target() / link), "library");
        EXPECT_EQ(permissionsOf(target() / link), 0755u);
    }
    // The target "impl/tool-1.0" counts from the link's folder, so it means bin/impl/tool-1.0 and
    // not impl/tool-1.0 in the package root.
    EXPECT_EQ(test::readFileBytes(target() / "bin/tool"), "tool");
}

TEST_F(ZipExtract, FollowsChainsOfLinksEightDeep)
{
    // Stored from the far end of the chain, so each pass resolves one more link.
    std::vector<RawZipEntry> entries;
    for (int i = 9; i >= 1; --i) {
        // Makes l9 -> l8 down to l1 -> l0, in that order. The first pass can copy only l1, the
        // second l2, and the eighth l8, so l9 is left over. Nine links and one file also use up
        // the ten entries allowed.
        entries.push_back(linkEntry("l" + std::to_string(i), "l" + std::to_string(i - 1)));
    }
    entries.push_back(fileEntry("l0", "end"));
    // Has to exist before the extraction in order to catch its warnings.
    const test::LogCapture log;
    const Result<ExtractStats> stats = extract(entries);
    ASSERT_TRUE(stats.has_value()) << stats.error().message;
    EXPECT_EQ(stats->links, static_cast<std::uint32_t>(kMaxLinkDepth));
    EXPECT_EQ(test::readFileBytes(target() / "l8"), "end");
    EXPECT_FALSE(stdfs::exists(target() / "l9"));
    // The warnings carry resolved paths, so the expected text must too, in case the temporary
    // folder is itself reached through a link.
    const std::string root = stdfs::canonical(target()).string();
    EXPECT_EQ(log.texts(LogLevel::Warn, "Launcher"),
              (std::vector<std::string>{"skipping link " + root + "/l9 (target " + root + "/l8 missing)"}));
}

TEST_F(ZipExtract, SkipsLinksToFoldersAndMissingTargets)
{
    const test::LogCapture log;
    const Result<ExtractStats> stats = extract({
        folderEntry("data/"),
        fileEntry("data/file", "x"),
        linkEntry("current", "data"),
        linkEntry("gone", "missing"),
    });
    ASSERT_TRUE(stats.has_value()) << stats.error().message;
    EXPECT_EQ(stats->links, 0u);
    EXPECT_EQ(contentsOf(target()), (std::vector<std::string>{"data/", "data/file"}));
    const std::string root = stdfs::canonical(target()).string();
    // A link to an existing folder gets the same "missing" wording as a link to nothing. Both only
    // warn: the extraction succeeds, counts no links and leaves no trace of them.
    EXPECT_EQ(log.texts(LogLevel::Warn, "Launcher"),
              (std::vector<std::string>{"skipping link " + root + "/current (target " + root + "/data missing)",
                                        "skipping link " + root + "/gone (target " + root + "/missing missing)"}));
}

TEST_F(ZipExtract, LinksCannotMultiplyTheArchiveOnDisk)
{
    std::vector<RawZipEntry> entries{fileEntry("payload", std::string(100, 'p'))};
    for (int i = 0; i < 5; ++i) {
        entries.push_back(linkEntry("copy" + std::to_string(i), "payload"));
    }
    // The payload alone is within 300 bytes, so the refusal comes while the links are being
    // copied: the third copy would bring the total to 400. Six entries stay below the limit of
    // ten.
    expectFailure(entries, "archive expands beyond the allowed size", {300, 10});
    int copies = 0;
    for (int i = 0; i < 5; ++i) {
        copies += stdfs::exists(target() / ("copy" + std::to_string(i))) ? 1 : 0;
    }
    EXPECT_EQ(copies, 2); // 100 bytes written, room for two copies within 300
}

TEST_F(ZipExtract, WritesNothingThroughLinksAlreadyInTheTarget)
{
    const stdfs::path outside = dir_ / "outside";
    stdfs::create_directories(outside);
    test::writeFileBytes(outside / "victim", "untouched");
    stdfs::create_directories(target());
    // Planted before extraction. One link stands where a file is to be written and the other where
    // a folder is expected, so the last part of a path and the parts before it are both covered.
    stdfs::create_symlink(outside / "victim", target() / "file-link");
    stdfs::create_symlink(outside, target() / "folder-link");

    const struct {
        RawZipEntry entry;
        std::string message;
    } cases[] = {
        {fileEntry("file-link", "overwritten"), "cannot write 'file-link': Too many levels of symbolic links"},
        {fileEntry("folder-link/victim", "overwritten"), "cannot create folder for 'folder-link/victim'"},
        {folderEntry("folder-link/sub/"), "cannot create folder 'folder-link/sub/'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.name);
        // The target is not cleared between the cases, because that would remove the planted
        // links.
        expectFailure({c.entry}, c.message);
    }
    EXPECT_EQ(test::readFileBytes(outside / "victim"), "untouched");
    // Reading the victim covers the two file cases; this listing covers the third, which would
    // have created "sub/" outside.
    EXPECT_EQ(contentsOf(outside), (std::vector<std::string>{"victim"}));
}

TEST_F(ZipExtract, ReportsArchivesThatCannotBeRead)
{
    const std::string missing = (dir_ / "missing.zip").string();
    // The ending after the path is the system's own error text, so it depends on the C library's
    // wording.
    EXPECT_EQ(extractZip(QString::fromStdString(missing), qt(target()), kSmallLimits).error().message,
              "cannot open " + missing + ": No such file or directory");

    const stdfs::path junk = dir_ / "junk.zip";
    // Starts with the signature of a ZIP entry, so a check of the first bytes alone would let it
    // through.
    test::writeFileBytes(junk, "PK\x03\x04 this is not an archive");
    EXPECT_EQ(extractZip(qt(junk), qt(target()), kSmallLimits).error().message,
              junk.string() + " is not a valid ZIP archive (Not a zip archive)");

    test::writeZip(archive(), {fileEntry("a", "b")});
    // A path below a regular file cannot be made into a folder. The package itself is valid here,
    // so the failure has to come from the target.
    const stdfs::path underFile = archive() / "target";
    EXPECT_EQ(extractZip(qt(archive()), qt(underFile), kSmallLimits).error().message,
              "cannot create " + underFile.string());
}

} // namespace
} // namespace orvane::launcher
