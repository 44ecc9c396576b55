// Reading and writing project descriptors (format "orvane.project").

#include <orvane/project/Project.h>

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include <orvane/core/FileLock.h>
#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>

#include "EngineVersion.h"
#include "JsonWholeNumber.h"
#include "LexicalPaths.h"

namespace orvane {
namespace {

using Json = nlohmann::json;

constexpr const char* kFormat = "orvane.project";
constexpr std::int64_t kVersion = 1;
constexpr const char* kExtension = ".orvane";
constexpr const char* kDefaultScene = "Content/Scenes/Main.oscene";
// A descriptor is a few hundred bytes; a description may be long, but not this long.
constexpr std::uint64_t kMaxDescriptorBytes = std::uint64_t(1) << 20;

// The first regular file (links followed) in the folder whose extension is exactly
// ".orvane", in listing order. A folder that cannot be listed, or an entry whose
// status cannot be read, counts as holding none.
std::optional<std::filesystem::path> findDescriptor(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        std::error_code statusError;
        if (entry->path().extension() == kExtension && entry->is_regular_file(statusError)) {
            return entry->path();
        }
    }
    return std::nullopt;
}

} // namespace

Result<Project> Project::load(const std::filesystem::path& path)
{
    std::filesystem::path descriptor = path;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        const std::optional<std::filesystem::path> found = findDescriptor(path);
        if (!found) {
            return makeError("no {} descriptor found in '{}'", kExtension, path.string());
        }
        descriptor = *found;
    }

    const auto notADescriptor = [&] {
        return makeError("'{}' is not a Orvane project descriptor", descriptor.string());
    };
    // Taken before the read, so a change during the read shows as a change.
    const fs::FileStamp stamp = fs::stampOf(descriptor);
    // Capped: the hub reads the descriptor of every recent project as it starts.
    Result<std::string> text = fs::readTextFile(descriptor, kMaxDescriptorBytes);
    if (!text) {
        return std::unexpected(text.error());
    }
    const Result<Json> document = parseJson(*text);
    if (!document || !document->is_object()) {
        return notADescriptor();
    }
    const auto format = document->find("format");
    if (format == document->end() || !format->is_string() || format->get_ref<const std::string&>() != kFormat) {
        return notADescriptor();
    }

    // Members that are missing take their default; one of the wrong JSON type fails.
    JsonObjectReader read(*document);
    std::int64_t version = 0;
    read.whole("version", version, project::kWholeNumbers);
    if (read.error()) {
        return notADescriptor();
    }
    if (version > kVersion) {
        return makeError("project '{}' was saved by a newer engine (format {})", descriptor.string(), version);
    }

    Project project;
    project.descriptorFile_ = project::absoluteNormal(descriptor);
    project.rootDir_ = project.descriptorFile_.parent_path();
    std::string name = project.descriptorFile_.stem().string();
    project.defaultScene_ = kDefaultScene;
    read.text("name", name);
    read.text("description", project.description_);
    read.text("engineVersion", project.engineVersion_);
    read.text("defaultScene", project.defaultScene_);
    read.whole("created", project.created_, project::kWholeNumbers);
    if (read.error()) {
        return notADescriptor();
    }
    if (!isValidName(name)) {
        return makeError("project '{}' has an invalid name {:?}: use letters, digits, spaces, '-' or '_' (max 64)",
                         descriptor.string(), name);
    }
    project.name_ = std::move(name);
    project.descriptorStamp_ = stamp;
    return project;
}

Result<void> Project::save() const
{
    const std::filesystem::path target = descriptorFile_.empty() ? descriptorPath() : descriptorFile_;
    if (!isValidName(name_)) {
        return makeError(
            "cannot save '{}': invalid project name {:?}: use letters, digits, spaces, '-' or '_' (max 64)",
            target.string(), name_);
    }
    Json document = Json::object();
    document["format"] = kFormat;
    document["version"] = kVersion;
    document["name"] = name_;
    document["description"] = description_;
    document["engineVersion"] = std::string(project::kEngineVersion);
    document["defaultScene"] = defaultScene_;
    document["created"] = created_;
    Result<std::string> text = writeJson(document);
    if (!text) {
        return makeError("cannot save '{}': {}", target.string(), text.error().message);
    }
    *text += '\n';
    return fs::writeTextFileAtomic(target, *text);
}

Result<void> Project::saveChanges(const std::function<void(Project&)>& change)
{
    const std::filesystem::path file = descriptorFile_.empty() ? descriptorPath() : descriptorFile_;
    // A descriptor that is gone gets no lock file beside it either: its load error.
    if (std::error_code error; !std::filesystem::exists(file, error)) {
        if (Result<Project> gone = load(file); !gone) {
            return std::unexpected(gone.error());
        }
    }
    // Held from the re-read to the rename, so a save from another window or program
    // in between is not written over.
    const Result<fs::FileLock> lock = fs::FileLock::acquire(file);
    if (!lock) {
        return std::unexpected(lock.error());
    }
    Result<Project> current = load(file);
    if (!current) {
        return std::unexpected(current.error());
    }
    change(*current);
    if (Result<void> saved = current->save(); !saved) {
        return saved;
    }
    current->engineVersion_ = std::string(project::kEngineVersion);
    current->descriptorStamp_ = fs::stampOf(file);
    *this = std::move(*current);
    return {};
}

bool Project::isDescriptorLockFile(const std::filesystem::path& root, const std::filesystem::path& relative)
{
    // Only the descriptors' locks: the name "<file>.lock" alone is any user's to choose.
    const std::filesystem::path descriptor = relative.stem();
    if (relative.has_parent_path() || descriptor.extension() != kExtension ||
        fs::FileLock::lockFileOf(descriptor) != relative) {
        return false;
    }
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(root / relative, error)) &&
           std::filesystem::is_regular_file(root / descriptor, error);
}

bool Project::descriptorChangedOnDisk() const
{
    return fs::stampOf(descriptorFile_.empty() ? descriptorPath() : descriptorFile_) != descriptorStamp_;
}

Result<bool> Project::reloadIfChangedOnDisk()
{
    if (!descriptorChangedOnDisk()) {
        return false;
    }
    Result<Project> current = load(descriptorFile_.empty() ? descriptorPath() : descriptorFile_);
    if (!current) {
        return std::unexpected(current.error());
    }
    *this = std::move(*current);
    return true;
}

bool Project::isCurrentEngineVersion() const
{
    return engineVersion_ == project::kEngineVersion;
}

} // namespace orvane
