#pragma once

// The extraction's second pass: writes the planned regular files, several groups at
// once on the job system when there is enough to write. Each lane reads the archive
// through a reader of its own (the caller's for the first lane) that must describe
// every entry as the checks saw it; each entry streams through libzip, so its CRC is
// checked, into a BoundedFile that never grows past the announced size, and, when
// asked, through a SHA-256 on the way. Groups are taken in the order of their first
// entries; once an entry fails, groups that begin after it are left alone, so the
// failure reported is the first in package order, as with one writer.

#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "ExtractPlan.h"
#include "ZipArchive.h"

namespace orvane::launcher {

struct PlannedFilesOutcome {
    std::vector<QByteArray> sha256;      // per entry, when hashes were asked for: a written file's digest
    std::optional<EntryFailure> failure; // the first failed entry in package order
};

PlannedFilesOutcome writePlannedFiles(const QString& zipPath, ZipArchive& archive, const std::vector<ZipEntry>& entries,
                                      const ExtractPlan& plan, bool hash);

} // namespace orvane::launcher
