#include <orvane/launcher/ZipExtract.h>

#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <orvane/launcher/SafeEntryName.h>

#include "ExtractPlan.h"
#include "PendingLinks.h"
#include "PlannedFiles.h"
#include "ZipArchive.h"

namespace orvane::launcher {
namespace {

std::string text(const QString& value)
{
    return value.toStdString();
}

// Every limit and name rule, over all entries, before anything is written. Returns
// the entries as the reader describes them, for the extraction pass.
Result<std::vector<ZipEntry>> checkEntries(ZipArchive& archive, const ExtractLimits& limits)
{
    std::vector<ZipEntry> entries;
    entries.reserve(archive.entryCount());
    std::uint64_t total = 0;
    for (std::uint64_t index = 0; index < archive.entryCount(); ++index) {
        std::optional<ZipEntry> entry = archive.entry(index);
        if (!entry) {
            return makeError("corrupt archive entry {}", index);
        }
        if (!isSafeEntryName(entry->name)) {
            return makeError("unsafe path in archive: '{}'", text(entry->name));
        }
        if (!entry->supported) {
            return makeError("unsupported (encrypted or unknown method) entry '{}'", text(entry->name));
        }
        if (entry->isLink()) {
            if (!isValidLinkSize(*entry)) {
                return makeError("invalid link '{}'", text(entry->name));
            }
            const std::optional<QString> target = readLinkTarget(archive, index, *entry);
            if (!target || !isSafeEntryName(*target)) {
                return makeError("link '{}' points outside the package", text(entry->name));
            }
        }
        // Compared without adding first: a forged 64-bit size must not wrap the sum.
        if (entry->size > limits.maxTotalBytes - total) {
            return makeError("archive expands beyond the allowed size");
        }
        total += entry->size;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

// Both forms of extractZip; the files' hashes are empty unless `hash` is set.
Result<ExtractStats> extractArchive(const QString& zipPath, const QString& targetDir, const ExtractLimits& limits,
                                    bool hash,
                                    FunctionRef<void(const QString&, std::uint64_t, const QByteArray&)> written)
{
    Result<ZipArchive> archive = ZipArchive::open(zipPath);
    if (!archive) {
        return std::unexpected(archive.error());
    }
    if (!QDir().mkpath(targetDir)) {
        return makeError("cannot create {}", text(targetDir));
    }
    const QString root = QFileInfo(targetDir).canonicalFilePath();
    if (root.isEmpty()) {
        return makeError("cannot create {}", text(targetDir));
    }
    if (archive->entryCount() > limits.maxEntries) {
        return makeError("archive has too many entries ({})", archive->entryCount());
    }

    Result<std::vector<ZipEntry>> entries = checkEntries(*archive, limits);
    if (!entries) {
        return std::unexpected(entries.error());
    }
    ExtractPlan plan = planExtraction(*archive, *entries, root);
    // The files planned before an entry the plan refused are written all the same: a
    // failure among them comes first in package order and is the one reported.
    PlannedFilesOutcome files = writePlannedFiles(zipPath, *archive, *entries, plan, hash);
    if (plan.failure && (!files.failure || plan.failure->index < files.failure->index)) {
        return std::unexpected(std::move(plan.failure->error));
    }
    if (files.failure) {
        return std::unexpected(std::move(files.failure->error));
    }
    ExtractStats stats;
    stats.directories = plan.directories;
    for (std::uint64_t index = 0; index < entries->size(); ++index) {
        if (plan.paths[index].isEmpty()) {
            continue;
        }
        ++stats.files;
        stats.bytes += (*entries)[index].size;
        written(plan.paths[index], (*entries)[index].size, hash ? files.sha256[index] : QByteArray());
    }
    const auto copied = [&](const QString& path, std::uint64_t size) { written(path, size, QByteArray()); };
    const Result<std::uint32_t> links = materialiseLinks(root, plan.links, limits.maxTotalBytes - stats.bytes, copied);
    if (!links) {
        return std::unexpected(links.error());
    }
    stats.links = *links;
    return stats;
}

} // namespace

Result<ExtractStats> extractZip(const QString& zipPath, const QString& targetDir, const ExtractLimits& limits)
{
    return extractArchive(zipPath, targetDir, limits, false, [](const QString&, std::uint64_t, const QByteArray&) {});
}

Result<ExtractStats> extractZip(const QString& zipPath, const QString& targetDir, const ExtractLimits& limits,
                                FunctionRef<void(const QString&, std::uint64_t, const QByteArray&)> written)
{
    return extractArchive(zipPath, targetDir, limits, true, written);
}

} // namespace orvane::launcher
