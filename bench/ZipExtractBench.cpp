// Times extractZip against a bare libzip loop on the same archives, in the same
// process: the loop opens the archive, and for each entry creates its folder,
// streams it with zip_fopen_index/zip_fread into a new file (the same 256 KiB
// chunks extractZip reads) and checks nothing, on one thread, where extractZip
// writes files of 64 KiB and more on several threads of the job system (the times
// are wall times: what a user waits for). Archives, deflated as packages are:
//   - 20,000 small files (200 B to 8 KiB of text-like data) in 100 folders,
//   - 1,000 files of 256 KiB,
//   - one file of 256 MiB.
// Each run extracts into a fresh folder, in memory (/dev/shm) where the system
// offers it so that the disk's write-back does not time one side's files during the
// other's run, and the two sides take turns going first. Prints MB/s and entries/s of both sides and
// the ratio of times ours / libzip loop (above 1: ours is slower); the last lines are
// min and median of the per-run ratios, one line per archive.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <orvane/core/Logger.h>
#include <orvane/launcher/ZipExtract.h>
#include <orvane/test/RawZipWriter.h>

#include "RatioSummary.h"

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunk = 256 * 1024;
constexpr int kRuns = 5;

// Text-like bytes: a small alphabet with runs, compressing about 3:1 like binaries
// and assets of an editor package do.
std::string packageBytes(std::size_t size, std::mt19937& random)
{
    static const char kAlphabet[] = "etaoin shrdlucmfwypvbgkqjxz_ETAOIN0123456789{}();\n";
    std::string bytes(size, ' ');
    std::uniform_int_distribution<int> pick(0, sizeof(kAlphabet) - 2);
    std::uniform_int_distribution<int> run(1, 6);
    for (std::size_t i = 0; i < size;) {
        const char c = kAlphabet[pick(random)];
        for (int n = run(random); n > 0 && i < size; --n) {
            bytes[i++] = c;
        }
    }
    return bytes;
}

// A deflated entry of `copies` times `block`, built from one compressed block: a
// full flush makes each block's compressed bytes independent of what came before,
// so they can be repeated, and a final empty block ends the stream.
orvane::test::RawZipEntry repeatedEntry(const std::string& name, const std::string& block, int copies)
{
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string compressed(deflateBound(&stream, block.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    stream.avail_in = static_cast<uInt>(block.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    deflate(&stream, Z_FULL_FLUSH);
    const std::size_t blockBytes = stream.total_out;
    std::string end(64, '\0');
    stream.next_out = reinterpret_cast<Bytef*>(end.data());
    stream.avail_out = static_cast<uInt>(end.size());
    deflate(&stream, Z_FINISH);
    end.resize(stream.total_out - blockBytes);
    deflateEnd(&stream);
    compressed.resize(blockBytes);

    orvane::test::RawZipEntry entry;
    entry.name = name;
    entry.method = orvane::test::kDeflate;
    entry.payload.emplace();
    entry.payload->reserve(blockBytes * copies + end.size());
    const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
    uLong crc = crc32(0, nullptr, 0);
    for (int i = 0; i < copies; ++i) {
        *entry.payload += compressed;
        crc = crc32_combine(crc, blockCrc, static_cast<z_off_t>(block.size()));
    }
    *entry.payload += end;
    entry.crc = static_cast<std::uint32_t>(crc);
    entry.announcedSize = static_cast<std::uint64_t>(block.size()) * copies;
    return entry;
}

struct Archive {
    std::string label;
    stdfs::path file;
    std::uint32_t entries = 0;
    std::uint64_t bytes = 0;
};

Archive smallFiles(const stdfs::path& folder, std::mt19937& random)
{
    Archive archive{"20000 small files", folder / "small.zip", 20000, 0};
    orvane::test::RawZipWriter writer(archive.file);
    std::uniform_int_distribution<std::size_t> size(200, 8192);
    for (std::uint32_t i = 0; i < archive.entries; ++i) {
        const std::string data = packageBytes(size(random), random);
        archive.bytes += data.size();
        writer.add(orvane::test::fileEntry("content/f" + std::to_string(i % 100) + "/asset" + std::to_string(i), data));
    }
    writer.finish();
    return archive;
}

Archive mediumFiles(const stdfs::path& folder, std::mt19937& random)
{
    Archive archive{"1000 files of 256 KiB", folder / "medium.zip", 1000, 0};
    orvane::test::RawZipWriter writer(archive.file);
    for (std::uint32_t i = 0; i < archive.entries; ++i) {
        const std::string data = packageBytes(256 * 1024, random);
        archive.bytes += data.size();
        writer.add(orvane::test::fileEntry("paks/p" + std::to_string(i % 10) + "/data" + std::to_string(i), data));
    }
    writer.finish();
    return archive;
}

Archive oneLargeFile(const stdfs::path& folder, std::mt19937& random)
{
    Archive archive{"one file of 256 MiB", folder / "large.zip", 1, 256ull << 20};
    orvane::test::RawZipWriter writer(archive.file);
    writer.add(repeatedEntry("bin/orvane-editor.pak", packageBytes(1 << 20, random), 256));
    writer.finish();
    return archive;
}

// The peer: what a program that trusts its archives would write.
std::uint32_t libzipLoop(const stdfs::path& file, const stdfs::path& target)
{
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        std::abort();
    }
    std::vector<char> buffer(kChunk);
    std::uint32_t files = 0;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
        const stdfs::path path = target / name;
        std::error_code ignored;
        stdfs::create_directories(path.parent_path(), ignored);
        zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        zip_int64_t read = 0;
        while ((read = zip_fread(entry, buffer.data(), buffer.size())) > 0) {
            if (::write(out, buffer.data(), static_cast<std::size_t>(read)) != read) {
                std::abort();
            }
        }
        ::close(out);
        zip_fclose(entry);
        ++files;
    }
    zip_discard(archive);
    return files;
}

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<double> compare(const Archive& archive, const stdfs::path& work)
{
    const stdfs::path ourTarget = work / "ours";
    const stdfs::path peerTarget = work / "peer";
    std::vector<double> ours;
    std::vector<double> peer;
    std::vector<double> ratios;
    const auto runOurs = [&] {
        const Clock::time_point start = Clock::now();
        const auto stats = orvane::launcher::extractZip(QString::fromStdString(archive.file.string()),
                                                        QString::fromStdString(ourTarget.string()),
                                                        orvane::launcher::kPackageExtractLimits);
        ours.push_back(seconds(start));
        if (!stats || stats->files != archive.entries || stats->bytes != archive.bytes) {
            std::fprintf(stderr, "extractZip failed on %s\n", archive.label.c_str());
            std::abort();
        }
    };
    const auto runPeer = [&] {
        const Clock::time_point start = Clock::now();
        const std::uint32_t files = libzipLoop(archive.file, peerTarget);
        peer.push_back(seconds(start));
        if (files != archive.entries) {
            std::abort();
        }
    };
    for (int run = 0; run < kRuns; ++run) {
        stdfs::remove_all(ourTarget);
        stdfs::remove_all(peerTarget);
        if (run % 2 == 0) {
            runOurs();
            runPeer();
        } else {
            runPeer();
            runOurs();
        }
        ratios.push_back(ours.back() / peer.back());
    }
    stdfs::remove_all(ourTarget);
    stdfs::remove_all(peerTarget);

    using orvane::bench::medianOf;
    using orvane::bench::minOf;
    const double ourMedian = medianOf(ours);
    const double theirMedian = medianOf(peer);
    const double megabytes = static_cast<double>(archive.bytes) / 1e6;
    std::printf("%-22s (%7.1f MB): extractZip median %7.3f s %7.1f MB/s %8.0f entries/s | "
                "libzip loop median %7.3f s %7.1f MB/s %8.0f entries/s | ratio min %.2f median %.2f\n",
                archive.label.c_str(), megabytes, ourMedian, megabytes / ourMedian, archive.entries / ourMedian,
                theirMedian, megabytes / theirMedian, archive.entries / theirMedian, minOf(ratios), medianOf(ratios));
    std::fflush(stdout);
    return ratios;
}

} // namespace

int main()
{
    orvane::Logger::instance().setMinLevel(orvane::LogLevel::Warn);
    std::error_code error;
    const stdfs::path base =
        stdfs::is_directory("/dev/shm", error) ? stdfs::path("/dev/shm") : stdfs::temp_directory_path();
    const stdfs::path work = base / ("orvane-bench-zip-" + std::to_string(getpid()));
    std::printf("archives and targets in %s\n", work.c_str());
    stdfs::create_directories(work);
    std::mt19937 random(63);
    const std::vector<Archive> archives{smallFiles(work, random), mediumFiles(work, random),
                                        oneLargeFile(work, random)};
    std::vector<orvane::bench::RatioLine> lines;
    for (const Archive& archive : archives) {
        lines.push_back({archive.label, compare(archive, work)});
    }
    stdfs::remove_all(work);
    orvane::bench::printRatioSummary(stdout, "extractZip / bare libzip loop, per-run ratios:", lines);
    return 0;
}
