#include "ExtractPlan.h"

#include <utility>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "InsideRoot.h"

namespace orvane::launcher {
namespace {

constexpr std::uint64_t kMaxLinkBytes = 1024;

// Creates folders with their parents, each of which must resolve inside the root.
// The part of a path that exists already is checked before anything is created, so
// a link in it cannot make us create folders elsewhere. Folders created or checked
// once are remembered with their resolved paths: the extraction never turns a
// folder into a link, so they stay inside.
class FolderMaker {
public:
    explicit FolderMaker(const QString& root) : root_(root) { resolved_.insert(root, root); }

    // The folder's resolved path; nothing when it cannot be created, lies outside
    // the root or would pass through a file the plan writes.
    std::optional<QString> make(const QString& folder)
    {
        if (const auto known = resolved_.constFind(folder); known != resolved_.constEnd()) {
            return *known;
        }
        QString existing = folder;
        while (existing.size() > root_.size() && !QFileInfo::exists(existing)) {
            existing.truncate(existing.lastIndexOf(u'/'));
        }
        if (!isInsideRoot(root_, existing)) {
            return std::nullopt;
        }
        // Files are only written after this pass: a folder through one of their
        // paths would take the place of a file an earlier entry writes.
        for (QString ancestor = QFileInfo(existing).canonicalFilePath() + folder.mid(existing.size());
             ancestor.size() > root_.size(); ancestor.truncate(ancestor.lastIndexOf(u'/'))) {
            if (files_.contains(ancestor)) {
                return std::nullopt;
            }
        }
        if (!QDir().mkpath(folder) || !isInsideRoot(root_, folder)) {
            return std::nullopt;
        }
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        resolved_.insert(folder, resolved);
        return resolved;
    }

    // Records that entry `index` writes the file at `resolvedPath`; the entry that
    // wrote it before, if any.
    std::optional<std::uint64_t> fileAt(const QString& resolvedPath, std::uint64_t index)
    {
        auto file = files_.find(resolvedPath);
        if (file == files_.end()) {
            files_.insert(resolvedPath, index);
            return std::nullopt;
        }
        return std::exchange(*file, index);
    }

private:
    QString root_;
    QHash<QString, QString> resolved_;
    QHash<QString, std::uint64_t> files_; // the last entry writing each
};

} // namespace

bool isValidLinkSize(const ZipEntry& entry)
{
    return entry.size >= 1 && entry.size <= kMaxLinkBytes;
}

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

ExtractPlan planExtraction(ZipArchive& archive, const std::vector<ZipEntry>& entries, const QString& root)
{
    ExtractPlan plan;
    plan.paths.resize(entries.size());
    plan.next.assign(entries.size(), ExtractPlan::kNone);
    FolderMaker folders(root);
    const auto fail = [&plan](std::uint64_t index, std::unexpected<Error> error) {
        plan.failure = EntryFailure{index, std::move(error.error())};
    };
    for (std::uint64_t index = 0; index < entries.size(); ++index) {
        const ZipEntry& entry = entries[index];
        const QString path = root + u'/' + entry.name;
        if (entry.folder) {
            if (!folders.make(path.endsWith(u'/') ? path.chopped(1) : path)) {
                fail(index, makeError("cannot create folder '{}'", entry.name.toStdString()));
                return plan;
            }
            ++plan.directories;
            continue;
        }
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString folder = path.left(slash);
        const std::optional<QString> resolvedFolder = folders.make(folder);
        if (!resolvedFolder) {
            fail(index, makeError("cannot create folder for '{}'", entry.name.toStdString()));
            return plan;
        }
        if (!entry.isLink()) {
            const QString resolved = *resolvedFolder + path.mid(slash);
            if (const std::optional<std::uint64_t> previous = folders.fileAt(resolved, index)) {
                plan.next[*previous] = index;
            } else {
                plan.groups.push_back(index);
            }
            plan.paths[index] = path;
            continue;
        }
        if (!isValidLinkSize(entry)) {
            fail(index, makeError("invalid link '{}'", entry.name.toStdString()));
            return plan;
        }
        const std::optional<QString> target = readLinkTarget(archive, index, entry);
        if (!target) {
            fail(index, makeError("cannot read link '{}'", entry.name.toStdString()));
            return plan;
        }
        plan.links.push_back({path, folder + u'/' + *target});
    }
    return plan;
}

} // namespace orvane::launcher
