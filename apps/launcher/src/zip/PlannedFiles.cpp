#include "PlannedFiles.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>

#include <orvane/core/JobSystem.h>
#include <orvane/launcher/Sha256.h>

#include "BoundedFile.h"
#include "FilePermissions.h"
#include "filelist/FileHash.h"

namespace orvane::launcher {
namespace {

// How many bytes of files pay for one more lane. Only files of kLaneFileBytes or
// more count: a smaller file's cost is mostly its creation, which the file system
// does not spread over threads (several lanes creating many tiny files are slower
// than one).
constexpr std::uint64_t kLaneBytes = 4 * 1024 * 1024;
constexpr std::uint64_t kLaneFileBytes = 64 * 1024;

std::size_t laneCount(const std::vector<ZipEntry>& entries, const ExtractPlan& plan)
{
    std::uint64_t work = 0;
    for (std::uint64_t index = 0; index < entries.size(); ++index) {
        if (!plan.paths[index].isEmpty() && entries[index].size >= kLaneFileBytes) {
            work += std::min(entries[index].size, kLaneBytes);
        }
    }
    const std::size_t threads = JobSystem::global().workerCount() + 1;
    return std::clamp<std::size_t>(static_cast<std::size_t>(work / kLaneBytes), 1,
                                   std::max<std::size_t>(std::min(threads, plan.groups.size()), 1));
}

// Streams one regular file to disk, never past its announced size.
Result<void> writeEntry(ZipArchive& reader, std::uint64_t index, const ZipEntry& entry, const QString& path,
                        Sha256* hash)
{
    // A lane's own reader opened the file again: it must be the archive checked.
    const std::optional<ZipEntry> seen = reader.entry(index);
    if (!seen || seen->name != entry.name || seen->size != entry.size || seen->supported != entry.supported) {
        return makeError("archive changed while unpacking '{}'", entry.name.toStdString());
    }
    Result<BoundedFile> file = BoundedFile::create(path, entry.size);
    if (!file) {
        return makeError("cannot write '{}': {}", entry.name.toStdString(), file.error().message);
    }
    const bool read = reader.read(index, [&](std::span<const char> chunk) {
        if (hash != nullptr) {
            hash->add(QByteArrayView(chunk.data(), static_cast<qsizetype>(chunk.size())));
        }
        return file->write(chunk);
    });
    if (!read || file->written() != entry.size) {
        return makeError("cannot extract '{}'{}", entry.name.toStdString(),
                         file->overflowed() ? " (size mismatch)" : "");
    }
    if (entry.mode != 0) {
        file->setPermissions(permissionsFromMode(entry.mode & kExtractedPermissionMask));
    }
    return {};
}

} // namespace

PlannedFilesOutcome writePlannedFiles(const QString& zipPath, ZipArchive& archive, const std::vector<ZipEntry>& entries,
                                      const ExtractPlan& plan, bool hash)
{
    PlannedFilesOutcome outcome;
    if (hash) {
        outcome.sha256.resize(entries.size());
    }
    const std::size_t lanes = laneCount(entries, plan);
    std::atomic<std::size_t> nextGroup{0};
    std::atomic<std::uint64_t> firstFailed{std::numeric_limits<std::uint64_t>::max()};
    std::vector<std::optional<EntryFailure>> laneFailures(lanes);

    const auto runLane = [&](std::size_t lane) {
        std::optional<ZipArchive> own;
        ZipArchive* reader = lane == 0 ? &archive : nullptr;
        std::optional<EntryFailure>& failure = laneFailures[lane];
        const auto fail = [&](std::uint64_t index, Error error) {
            if (!failure || index < failure->index) {
                failure = EntryFailure{index, std::move(error)};
            }
            std::uint64_t seen = firstFailed.load();
            while (index < seen && !firstFailed.compare_exchange_weak(seen, index)) {
            }
        };
        for (std::size_t next = nextGroup++; next < plan.groups.size(); next = nextGroup++) {
            const std::uint64_t first = plan.groups[next];
            if (first > firstFailed.load()) {
                break; // every later group begins later still
            }
            if (reader == nullptr) {
                Result<ZipArchive> opened = ZipArchive::open(zipPath);
                if (!opened) {
                    fail(first, std::move(opened.error()));
                    continue;
                }
                own.emplace(std::move(*opened));
                reader = &*own;
            }
            for (std::uint64_t index = first; index != ExtractPlan::kNone; index = plan.next[index]) {
                std::optional<Sha256> digest;
                if (hash) {
                    digest.emplace();
                }
                if (Result<void> wrote =
                        writeEntry(*reader, index, entries[index], plan.paths[index], digest ? &*digest : nullptr);
                    !wrote) {
                    fail(index, std::move(wrote.error()));
                    break;
                }
                if (digest) {
                    outcome.sha256[index] = digest->hexDigest();
                }
            }
        }
        if (hash) {
            releaseHashingThreadState(); // lanes run on the job system's workers, which outlive them
        }
    };
    if (lanes == 1) {
        runLane(0);
    } else {
        JobSystem::global().parallelFor(lanes, 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t lane = begin; lane < end; ++lane) {
                runLane(lane);
            }
        });
    }
    for (std::optional<EntryFailure>& failure : laneFailures) {
        if (failure && (!outcome.failure || failure->index < outcome.failure->index)) {
            outcome.failure = std::move(failure);
        }
    }
    return outcome;
}

} // namespace orvane::launcher
