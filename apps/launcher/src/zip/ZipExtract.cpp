#include <orvane/launcher/ZipExtract.h>

#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <orvane/launcher/SafeEntryName.h>

#include "BoundedFile.h"
#include "FilePermissions.h"
#include "InsideRoot.h"
#include "PendingLinks.h"
#include "ZipArchive.h"

namespace orvane::launcher {
namespace {

// A link entry's content is its target's path.
constexpr std::uint64_t kMaxLinkBytes = 1024;

bool isValidLinkSize(const ZipEntry& entry)
{
    return entry.size >= 1 && entry.size <= kMaxLinkBytes;
}

// The link's target text, or nothing when the data cannot be read or is longer
// than announced.
std::optional<QString> readLinkTarget(ZipArchive& archive, std::uint64_t index, const ZipEntry& entry)
{
    QByteArray content;
    const bool read = archive.read(index, [&](std::span<const char> chunk) {
        if (chunk.size() > entry.size - static_cast<std::uint64_t>(content.size())) {
            return false;
        }
        content.append(chunk.data(), static_cast<qsizetype>(chunk.size()));
        return true;
    });
    if (!read || static_cast<std::uint64_t>(content.size()) != entry.size) {
        return std::nullopt;
    }
    return QString::fromUtf8(content);
}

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

// Streams one regular file to disk, never past its announced size.
Result<void> writeFile(ZipArchive& archive, std::uint64_t index, const ZipEntry& entry, const QString& path,
                       ExtractStats& stats)
{
    Result<BoundedFile> file = BoundedFile::create(path, entry.size);
    if (!file) {
        return makeError("cannot write '{}': {}", text(entry.name), file.error().message);
    }
    const bool read = archive.read(index, [&](std::span<const char> chunk) { return file->write(chunk); });
    if (!read || file->written() != entry.size) {
        return makeError("cannot extract '{}'{}", text(entry.name), file->overflowed() ? " (size mismatch)" : "");
    }
    if (entry.mode != 0) {
        file->setPermissions(permissionsFromMode(entry.mode & kExtractedPermissionMask));
    }
    ++stats.files;
    stats.bytes += file->written();
    return {};
}

// Creates folders with their parents, each of which must resolve inside the root.
// The part of a path that exists already is checked before anything is created, so
// a link in it cannot make us create folders elsewhere. Folders created or checked
// once are remembered: the extraction never turns a folder into a link, so they
// stay inside.
class FolderMaker {
public:
    explicit FolderMaker(const QString& root) : root_(root) { inside_.insert(root); }

    // False when the folder cannot be created or lies outside the root.
    bool make(const QString& folder)
    {
        if (inside_.contains(folder)) {
            return true;
        }
        QString existing = folder;
        while (existing.size() > root_.size() && !QFileInfo::exists(existing)) {
            existing.truncate(existing.lastIndexOf(u'/'));
        }
        if (!isInsideRoot(root_, existing) || !QDir().mkpath(folder) || !isInsideRoot(root_, folder)) {
            return false;
        }
        inside_.insert(folder);
        return true;
    }

private:
    QString root_;
    QSet<QString> inside_;
};

// Writes every entry in archive order; links only join `pending`.
Result<void> extractEntries(ZipArchive& archive, const std::vector<ZipEntry>& entries, const QString& root,
                            ExtractStats& stats, std::vector<PendingLink>& pending,
                            FunctionRef<void(const QString&, std::uint64_t)> written)
{
    FolderMaker folders(root);
    for (std::uint64_t index = 0; index < entries.size(); ++index) {
        const ZipEntry& entry = entries[index];
        const QString path = root + u'/' + entry.name;
        if (entry.folder) {
            if (!folders.make(path.endsWith(u'/') ? path.chopped(1) : path)) {
                return makeError("cannot create folder '{}'", text(entry.name));
            }
            ++stats.directories;
            continue;
        }
        const QString folder = path.left(path.lastIndexOf(u'/'));
        if (!folders.make(folder)) {
            return makeError("cannot create folder for '{}'", text(entry.name));
        }
        if (!entry.isLink()) {
            if (auto wrote = writeFile(archive, index, entry, path, stats); !wrote) {
                return std::unexpected(wrote.error());
            }
            written(path, entry.size);
            continue;
        }
        if (!isValidLinkSize(entry)) {
            return makeError("invalid link '{}'", text(entry.name));
        }
        const std::optional<QString> target = readLinkTarget(archive, index, entry);
        if (!target) {
            return makeError("cannot read link '{}'", text(entry.name));
        }
        pending.push_back({path, folder + u'/' + *target});
    }
    return {};
}

} // namespace

Result<ExtractStats> extractZip(const QString& zipPath, const QString& targetDir, const ExtractLimits& limits)
{
    return extractZip(zipPath, targetDir, limits, [](const QString&, std::uint64_t) {});
}

Result<ExtractStats> extractZip(const QString& zipPath, const QString& targetDir, const ExtractLimits& limits,
                                FunctionRef<void(const QString&, std::uint64_t)> written)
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
    ExtractStats stats;
    std::vector<PendingLink> pending;
    if (auto extracted = extractEntries(*archive, *entries, root, stats, pending, written); !extracted) {
        return std::unexpected(extracted.error());
    }
    const Result<std::uint32_t> links = materialiseLinks(root, pending, limits.maxTotalBytes - stats.bytes, written);
    if (!links) {
        return std::unexpected(links.error());
    }
    stats.links = *links;
    return stats;
}

} // namespace orvane::launcher
