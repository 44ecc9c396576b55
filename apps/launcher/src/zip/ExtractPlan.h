#pragma once

// The extraction's first pass, on one thread and in package order: creates every
// folder the archive names or needs, reads the links, and groups the regular files
// by the file they write, so that the writing can run several groups at once while
// the entries of one group (one path named twice) still write in package order and
// the last one's content stays. Files are keyed by their folder's resolved path and
// their name, so two spellings of one file (through a link already in the target)
// fall into one group. A folder is never created where an earlier entry puts a file.

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include <orvane/core/Error.h>

#include "PendingLinks.h"
#include "ZipArchive.h"

namespace orvane::launcher {

struct EntryFailure {
    std::uint64_t index = 0; // of the entry in the archive
    Error error;
};

struct ExtractPlan {
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};

    // The first entry of each group of regular file entries that write one file, in
    // package order; the rest of a group follows `next`.
    std::vector<std::uint64_t> groups;
    std::vector<std::uint64_t> next; // per entry: the group's next entry in package order, or kNone
    std::vector<QString> paths;      // per entry: a regular file's full path, empty for others
    std::vector<PendingLink> links;
    std::uint32_t directories = 0;
    // The first entry the pass could not take; no entry after it is planned.
    std::optional<EntryFailure> failure;
};

// `root` is the target folder's canonical path; `entries` passed the archive checks.
ExtractPlan planExtraction(ZipArchive& archive, const std::vector<ZipEntry>& entries, const QString& root);

// Reads a link entry's target text; nothing when its data cannot be read or is
// longer than announced.
std::optional<QString> readLinkTarget(ZipArchive& archive, std::uint64_t index, const ZipEntry& entry);

// A link entry's content is its target's path: 1 to kMaxLinkBytes bytes.
bool isValidLinkSize(const ZipEntry& entry);

} // namespace orvane::launcher
