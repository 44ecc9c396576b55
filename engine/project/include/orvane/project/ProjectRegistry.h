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
// elements that are not usable entries are skipped. Not thread-safe.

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

    // Writes the list atomically; the previous file stays on failure. An entry
    // whose path is not valid UTF-8 cannot be written as JSON text and is left out
    // (with a warning on "Project").
    Result<void> save() const;

    // Records that the project at `path` was opened now, under `name`: it becomes
    // the newest entry, strictly, even within the same second as others.
    void touch(const std::filesystem::path& path, const std::string& name);

    // Removes every entry with this path; true when one was removed.
    bool remove(const std::filesystem::path& path);

    const std::vector<RecentProject>& entries() const { return entries_; }
    const std::filesystem::path& storageFile() const { return storageFile_; }

private:
    void sort();

    std::filesystem::path storageFile_;
    std::vector<RecentProject> entries_;
};

} // namespace orvane
