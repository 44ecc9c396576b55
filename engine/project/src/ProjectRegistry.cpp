// The recent-projects list and its file "recent_projects.json".

#include <orvane/project/ProjectRegistry.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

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
    if (!hasPath || read.error()) {
        return std::nullopt;
    }
    entry.path = path;
    return entry;
}

} // namespace

ProjectRegistry::ProjectRegistry(std::filesystem::path storageFile) : storageFile_(std::move(storageFile)) {}

std::filesystem::path ProjectRegistry::defaultStorageFile()
{
    return paths::userConfigDir() / "recent_projects.json";
}

Result<void> ProjectRegistry::load()
{
    entries_.clear();
    std::error_code error;
    if (!std::filesystem::exists(storageFile_, error) || error) {
        return {};
    }
    const JsonFileResult<Json> document = readJsonObjectFile(storageFile_);
    if (!document && document.error().fault == JsonFileFault::Unreadable) {
        return std::unexpected(document.error().error);
    }
    const Json* projects = document ? jsonMember(*document, "projects") : nullptr;
    if (projects == nullptr || !projects->is_array()) {
        return makeError("recent project list '{}' is corrupt", storageFile_.string());
    }
    for (const Json& element : *projects) {
        if (std::optional<RecentProject> entry = readEntry(element)) {
            entries_.push_back(std::move(*entry));
        }
    }
    sort();
    return {};
}

Result<void> ProjectRegistry::save() const
{
    Json projects = Json::array();
    for (const RecentProject& entry : entries_) {
        Json element = Json::object();
        element["path"] = entry.path.string();
        element["name"] = entry.name;
        element["lastOpened"] = entry.lastOpened;
        // Checked one by one, so that one path the file system allows but JSON text
        // cannot hold does not cost the user the whole list.
        if (!writeJson(element["path"], JsonLayout::Compact)) {
            log::warn("Project", "recent project '{}' is left out of the list: its path is not valid UTF-8",
                      entry.name);
            continue;
        }
        projects.push_back(std::move(element));
    }
    Json document = Json::object();
    document["version"] = kFileVersion;
    document["projects"] = std::move(projects);
    Result<std::string> text = writeJson(document, JsonLayout::Indented, InvalidUtf8::Replace);
    if (!text) {
        return makeError("cannot save '{}': {}", storageFile_.string(), text.error().message);
    }
    *text += '\n';
    return fs::writeTextFileAtomic(storageFile_, *text);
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
        touched = &entries_.emplace_back(RecentProject{key, name, now});
    }
    for (RecentProject& entry : entries_) {
        if (&entry != touched && entry.lastOpened >= now) {
            entry.lastOpened = now - 1;
        }
    }
    sort();
    if (entries_.size() > kMaxEntries) {
        entries_.resize(kMaxEntries);
    }
}

bool ProjectRegistry::remove(const std::filesystem::path& path)
{
    const std::filesystem::path key = project::absoluteNormal(path);
    return std::erase_if(entries_, [&](const RecentProject& entry) { return entry.path == key; }) > 0;
}

void ProjectRegistry::sort()
{
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const RecentProject& a, const RecentProject& b) { return a.lastOpened > b.lastOpened; });
}

} // namespace orvane
