#pragma once

// The per-user list of recently opened projects, newest first, kept in memory and
// in one JSON file ("recent_projects.json" in the per-user configuration folder by
// default). Recording and removing change only the memory; save writes the file.
//
// An entry is keyed by its path made absolute and lexically normalised: a relative
// path and an absolute one naming the same place are one entry (compared
// case-sensitively). After every load and touch the list is sorted by lastOpened,
// newest first, ties keeping their order; touch keeps at most 64 entries.
//
// Loading never throws. A missing file is an empty list; a file that is not a JSON
// object with a "projects" array is reported as corrupt and gives an empty list;
// elements that are not usable entries are skipped.
//
// Every windowed process (hub, editors) keeps its own registry over the one file, so
// a save merges: it reads the file again and applies only what this registry did
// since its load (its touches and removals), never writing back a stale copy of
// what other processes recorded meanwhile. The re-read, the merge and the write run
// under the file's lock (fs::FileLock), so two processes saving at once both keep
// what the other recorded. Not thread-safe.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <orvane/core/Error.h>
#include <orvane/project/Export.h>

namespace orvane {

struct RecentProject {
    std::filesystem::path path; // as recorded: absolute and normalised, in practice a descriptor file
    std::string name;           // the project's name when last recorded
    std::int64_t lastOpened = 0; // seconds since 1970-01-01 00:00 UTC
};

class ORVANE_PROJECT_API ProjectRegistry {
public:
    static constexpr std::size_t kMaxEntries = 64;

    // Reads nothing; the list starts empty.
    explicit ProjectRegistry(std::filesystem::path storageFile);

    // The per-user configuration folder (created when missing) / "recent_projects.json".
    static std::filesystem::path defaultStorageFile();

    // Replaces the list by the file's entries. Errors: the core's read error, or
    // "recent project list '<file>' is corrupt"; the list is then empty.
    Result<void> load();

    // Writes the list atomically, merged with the file as it is now: the entries on
    // disk, less the ones this registry removed since its load (a removal here wins),
    // plus the ones it touched (where another process touched one too, the later time
    // and its name stay). The result is sorted, cut to kMaxEntries when a touch was
    // applied, and becomes this registry's list. A corrupt file counts as empty; a
    // file that cannot be read fails the save and nothing is written, and so does a
    // lock another process does not release in time (fs::FileLock's errors). On failure the
    // previous file and this registry's changes stay. An entry whose path is not
    // valid UTF-8 cannot be written as JSON text and is left out (with a warning on
    // "Project").
    Result<void> save();

    // Records that the project at `path` was opened now, under `name`: it becomes
    // the newest entry, strictly, even within the same second as others.
    void touch(const std::filesystem::path& path, const std::string& name);

    // Removes every entry with this path; true when one was removed.
    bool remove(const std::filesystem::path& path);

    const std::vector<RecentProject>& entries() const { return entries_; }
    const std::filesystem::path& storageFile() const { return storageFile_; }

private:
    void sort();
    // The file's entries with this registry's own changes applied, as save describes.
    std::vector<RecentProject> mergedWith(std::vector<RecentProject> stored) const;

    std::filesystem::path storageFile_;
    std::vector<RecentProject> entries_;
    // This registry's changes since its load, by key: what save applies to the file.
    std::vector<std::filesystem::path> touched_;
    std::vector<std::filesystem::path> removed_;
};

} // namespace orvane
