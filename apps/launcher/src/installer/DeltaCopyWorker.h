#pragma once

// The copy step of a delta update, as its worker thread runs it: every file of the
// new release's list whose content an installed version holds is copied into the
// staging folder; the rest are left to download. A source is trusted by nothing
// but its content: it is hashed while it is copied, and a file whose size or hash
// differs from the list (an older installation damaged or altered since) is not
// used. Copies get the list's permission bits, without write for group and others.
// Touches nothing but the sources and the staging folder.

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>

#include <orvane/launcher/FileEntry.h>

namespace orvane::launcher {

// SHA-256 text → absolute path of an installed file said to have that content.
using ContentSources = QHash<QByteArray, QString>;

struct DeltaCopyOutcome {
    QString error;                      // a folder could not be created; empty otherwise
    std::vector<std::uint64_t> missing; // indices of the files to download, in list order
};

DeltaCopyOutcome copyUnchangedFiles(const std::vector<FileEntry>& files, const QString& stagingDir,
                                    const ContentSources& sources);

// Copies source to dest only when source is a regular file (not reached through a
// link at its own path) of exactly this size and SHA-256; dest then gets the mode.
// A failed copy leaves no dest.
bool copyVerified(const QString& source, const QString& dest, const FileEntry& entry);

} // namespace orvane::launcher
