// Reading and writing project descriptors (format "orvane.project").

#include <orvane/project/Project.h>

#include <cstdint>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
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

// Members that are missing take their default; one of the wrong JSON type fails.
std::optional<std::string> readText(const Json& document, const char* key, std::string fallback)
{
    const auto member = document.find(key);
    if (member == document.end()) {
        return fallback;
    }
    if (!member->is_string()) {
        return std::nullopt;
    }
    return member->get<std::string>();
}

std::optional<std::int64_t> readWhole(const Json& document, const char* key)
{
    const auto member = document.find(key);
    return member == document.end() ? std::optional<std::int64_t>(0) : project::readWholeNumber(*member);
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

    Result<std::string> text = fs::readTextFile(descriptor);
    if (!text) {
        return std::unexpected(text.error());
    }
    const auto notADescriptor = [&] {
        return makeError("'{}' is not a Orvane project descriptor", descriptor.string());
    };
    const Result<Json> parsed = parseJson(*text);
    if (!parsed || !parsed->is_object()) {
        return notADescriptor();
    }
    const Json& document = *parsed;
    const auto format = document.find("format");
    if (format == document.end() || !format->is_string() || format->get_ref<const std::string&>() != kFormat) {
        return notADescriptor();
    }

    const std::optional<std::int64_t> version = readWhole(document, "version");
    if (!version) {
        return notADescriptor();
    }
    if (*version > kVersion) {
        return makeError("project '{}' was saved by a newer engine (format {})", descriptor.string(), *version);
    }

    Project project;
    project.descriptorFile_ = project::absoluteNormal(descriptor);
    project.rootDir_ = project.descriptorFile_.parent_path();
    auto name = readText(document, "name", project.descriptorFile_.stem().string());
    auto description = readText(document, "description", "");
    auto engineVersion = readText(document, "engineVersion", "");
    auto defaultScene = readText(document, "defaultScene", kDefaultScene);
    const std::optional<std::int64_t> created = readWhole(document, "created");
    if (!name || !description || !engineVersion || !defaultScene || !created) {
        return notADescriptor();
    }
    if (!isValidName(*name)) {
        return makeError("project '{}' has an invalid name {:?}: use letters, digits, spaces, '-' or '_' (max 64)",
                         descriptor.string(), *name);
    }
    project.name_ = std::move(*name);
    project.description_ = std::move(*description);
    project.engineVersion_ = std::move(*engineVersion);
    project.defaultScene_ = std::move(*defaultScene);
    project.created_ = *created;
    return project;
}

Result<void> Project::save() const
{
    const std::filesystem::path target = descriptorFile_.empty() ? descriptorPath() : descriptorFile_;
    if (!isValidName(name_)) {
        return makeError("cannot save '{}': invalid project name {:?}: use letters, digits, spaces, '-' or '_' (max 64)",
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

} // namespace orvane
