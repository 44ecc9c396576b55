// The recent-projects list and its file "recent_projects.json".

#include <orvane/project/ProjectRegistry.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include <orvane/core/FileLock.h>
#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/Log.h>
#include <orvane/core/Paths.h>

#include "JsonWholeNumber.h"
#include "LexicalPaths.h"
#include "UnixTime.h"

namespace orvane {
namespace {

using Json = nlohmann::json;

// Written by save; readStoredList does not look at it, so raising the number alone changes nothing
// for a reader.
constexpr int kFileVersion = 1;

// An element of "projects" as an entry; nothing for an element that is not an
// object with a string "path", or whose "name" or "lastOpened" has the wrong type.
std::optional<RecentProject> readEntry(const Json& element)
{
    RecentProject entry;
    std::string path;
    JsonObjectReader read(element);
    const bool hasPath = read.text("path", path);
    read.text("name", entry.name);
    read.whole("lastOpened", entry.lastOpened, project::kWholeNumbers);
    // Only "path" is required. A missing "name" stays empty and a missing "lastOpened" stays 0,
    // which sorts the entry behind those with a real time.
    if (!hasPath || read.error()) {
        return std::nullopt;
    }
    // Taken as written, without normalising again, since touch stored the key in that form. Later
    // comparisons with touched and removed keys rely on it.
    entry.path = path;
    return entry;
}

// What the file holds now, in file order. A missing file, or one whose status cannot
// be determined, holds nothing.
struct StoredList {
    std::vector<RecentProject> entries;
    std::optional<Error> failure; // the core's read error, or the corrupt-file message
    // Tells save which failure it may write over: a corrupt file is replaced, an unreadable one is
    // left alone.
    bool corrupt = false;
};

StoredList readStoredList(const std::filesystem::path& file)
{
    StoredList stored;
    std::error_code error;
    if (!std::filesystem::exists(file, error) || error) {
        return stored;
    }
    const JsonFileResult<Json> document = readJsonObjectFile(file);
    if (!document && document.error().fault == JsonFileFault::Unreadable) {
        stored.failure = document.error().error;
        return stored;
    }
    // A file that was read but did not parse gives null here, so it shares the corrupt message
    // with an object whose "projects" is absent or no array.
    const Json* projects = document ? jsonMember(*document, "projects") : nullptr;
    if (projects == nullptr || !projects->is_array()) {
        stored.corrupt = true;
        stored.failure = makeError("recent project list '{}' is corrupt", file.string()).error();
        return stored;
    }
    for (const Json& element : *projects) {
        if (std::optional<RecentProject> entry = readEntry(element)) {
            stored.entries.push_back(std::move(*entry));
        }
    }
    return stored;
}

bool hasKey(const std::vector<std::filesystem::path>& keys, const std::filesystem::path& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Keeps each key once, however often a project is touched or removed between two saves.
void addKey(std::vector<std::filesystem::path>& keys, const std::filesystem::path& key)
{
    if (!hasKey(keys, key)) {
        keys.push_back(key);
    }
}

void dropKey(std::vector<std::filesystem::path>& keys, const std::filesystem::path& key)
{
    std::erase(keys, key);
}

} // namespace

ProjectRegistry::ProjectRegistry(std::filesystem::path storageFile) : storageFile_(std::move(storageFile)) {}

std::filesystem::path ProjectRegistry::defaultStorageFile()
{
    return paths::userConfigDir() / "recent_projects.json";
}

// The recorded changes are dropped together with the entries, even when reading then fails.
// Otherwise the next save would apply touches and removals made against an earlier list.
Result<void> ProjectRegistry::load()
{
    entries_.clear();
    touched_.clear();
    removed_.clear();
    StoredList stored = readStoredList(storageFile_);
    if (stored.failure) {
        return std::unexpected(std::move(*stored.failure));
    }
    entries_ = std::move(stored.entries);
    sort();
    return {};
}

Result<void> ProjectRegistry::save()
{
    // The lock file lies beside the list, so the list's folder comes first.
    std::error_code folderError;
    std::filesystem::create_directories(storageFile_.parent_path(), folderError);
    // Held from the re-read to the rename: another program's save in between would
    // otherwise be lost.
    const Result<fs::FileLock> lock = fs::FileLock::acquire(storageFile_);
    if (!lock) {
        return std::unexpected(lock.error());
    }
    StoredList stored = readStoredList(storageFile_);
    // Going on after a read error would replace entries that may still be in the file. With a
    // corrupt file stored.entries is empty, so the merge holds just the entries touched here.
    if (stored.failure && !stored.corrupt) {
        return std::unexpected(std::move(*stored.failure));
    }
    // Built apart from entries_, which changes only after the write has succeeded, so a failed
    // save can simply be called again.
    std::vector<RecentProject> merged = mergedWith(std::move(stored.entries));
    Json projects = Json::array();
    for (const RecentProject& entry : merged) {
        Json element = Json::object();
        element["path"] = entry.path.string();
        element["name"] = entry.name;
        element["lastOpened"] = entry.lastOpened;
        // Checked one by one, so that one path the file system allows but JSON text
        // cannot hold does not cost the user the whole list.
        if (!writeJson(element["path"], JsonLayout::Compact)) {
            log::warn("Project", "recent project '{}' is left out of the list: its path is not valid UTF-8",
                      entry.name);
            // Skipped in the file only: merged still holds the entry, so entries() lists it after
            // this save.
            continue;
        }
        projects.push_back(std::move(element));
    }
    Json document = Json::object();
    document["version"] = kFileVersion;
    document["projects"] = std::move(projects);
    // Every path in the array has passed the check above, so replacing invalid UTF-8 can alter a
    // name but not a key.
    Result<std::string> text = writeJson(document, JsonLayout::Indented, InvalidUtf8::Replace);
    if (!text) {
        return makeError("cannot save '{}': {}", storageFile_.string(), text.error().message);
    }
    *text += '\n';
    if (Result<void> written = fs::writeTextFileAtomic(storageFile_, *text); !written) {
        return written;
    }
    entries_ = std::move(merged);
    touched_.clear();
    removed_.clear();
    return {};
}

// Example: this registry touched A at 100 and removed C, while the file holds A at 120, B at 110
// and C at 90. A starts with 100 and is replaced by the file's 120, B is added, C is skipped, and
// the result is A, B.
std::vector<RecentProject> ProjectRegistry::mergedWith(std::vector<RecentProject> stored) const
{
    // This registry's touched entries come first, so that among equal times they stay
    // ahead: each was the newest when it was touched here.
    std::vector<RecentProject> merged;
    for (const RecentProject& entry : entries_) {
        // An untouched entry is taken from the file or not at all. One that is in memory but no
        // longer in the file was removed by another process, and copying it would bring it back.
        if (hasKey(touched_, entry.path)) {
            merged.push_back(entry);
        }
    }
    // Marks the end of the touched entries before stored ones are appended. It is an offset, not
    // an iterator, because push_back may reallocate the vector.
    const auto ownEnd = static_cast<std::ptrdiff_t>(merged.size());
    for (RecentProject& entry : stored) {
        if (hasKey(removed_, entry.path)) {
            continue;
        }
        const auto own = std::find_if(merged.begin(), merged.begin() + ownEnd,
                                      [&](const RecentProject& mine) { return mine.path == entry.path; });
        if (own == merged.begin() + ownEnd) {
            merged.push_back(std::move(entry));
        } else if (entry.lastOpened > own->lastOpened) {
            *own = std::move(entry);
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const RecentProject& a, const RecentProject& b) { return a.lastOpened > b.lastOpened; });
    // A merge that applies removals alone keeps a longer list from the file at its length.
    if (ownEnd > 0 && merged.size() > kMaxEntries) {
        merged.resize(kMaxEntries);
    }
    return merged;
}

void ProjectRegistry::touch(const std::filesystem::path& path, const std::string& name)
{
    const std::filesystem::path key = project::absoluteNormal(path);
    const std::int64_t now = project::unixSecondsNow();
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const RecentProject& entry) { return entry.path == key; });
    RecentProject* touched = nullptr;
    if (found != entries_.end()) {
        found->name = name;
        found->lastOpened = now;
        touched = &*found;
    } else {
        // The pointer into the vector stays valid through the loop below, since nothing is added
        // there. After sort it may point at another entry, so it must not be used past that.
        touched = &entries_.emplace_back(RecentProject{key, name, now});
    }
    // Makes the new entry strictly the newest. Touching A, then B, then C all in second 1000
    // leaves A at 999, B at 999 and C at 1000; the stable sort keeps B ahead of A. A time in the
    // future, say 1500, is lowered to 999 as well.
    for (RecentProject& entry : entries_) {
        if (&entry != touched && entry.lastOpened >= now) {
            entry.lastOpened = now - 1;
        }
    }
    // A key is in at most one of the two lists, so the latest action decides: a project removed
    // and then touched again is saved as touched.
    addKey(touched_, key);
    dropKey(removed_, key);
    sort();
    // Must follow the sort, so that the cut takes the oldest entries and not the one just touched.
    if (entries_.size() > kMaxEntries) {
        entries_.resize(kMaxEntries);
    }
}

bool ProjectRegistry::remove(const std::filesystem::path& path)
{
    const std::filesystem::path key = project::absoluteNormal(path);
    // A path this registry does not list records no removal, so a later save leaves an entry for
    // it that another process wrote.
    if (std::erase_if(entries_, [&](const RecentProject& entry) { return entry.path == key; }) == 0) {
        return false;
    }
    addKey(removed_, key);
    dropKey(touched_, key);
    return true;
}

void ProjectRegistry::sort()
{
    // Stable, so entries with equal times keep their order; touch and load both count on this.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const RecentProject& a, const RecentProject& b) { return a.lastOpened > b.lastOpened; });
}

} // namespace orvane
