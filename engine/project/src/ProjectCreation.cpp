// Making a new project from a template.

#include <orvane/project/Project.h>

#include <memory>
#include <system_error>

#include <orvane/core/FileSystem.h>
#include <orvane/core/Log.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "EngineVersion.h"
#include "LexicalPaths.h"
#include "UnixTime.h"

namespace orvane {
namespace {

// A folder that does not exist (or whose status cannot be read) may become the
// project; an existing one only when it is an empty folder or an empty file.
bool mayBecomeProject(const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (error || !std::filesystem::exists(status)) {
        return true;
    }
    const bool empty = std::filesystem::is_empty(folder, error);
    return !error && empty;
}

} // namespace

// Both checks run before anything is written. After them the order is folders, scripts, scene and,
// last, the descriptor, so a creation that stops early in an empty folder leaves no descriptor for
// load to find. A failure returns at once and what was written until then stays on disk.
Result<Project> Project::create(const std::filesystem::path& folder, const std::string& name, ProjectTemplate templ)
{
    if (!isValidName(name)) {
        return makeError("invalid project name '{}': use letters, digits, spaces, '-' or '_' (max 64)", name);
    }
    if (!mayBecomeProject(folder)) {
        return makeError("directory '{}' already exists and is not empty", folder.string());
    }
    std::error_code error;
    std::filesystem::create_directories(folder / "Content" / "Scenes", error);
    if (error) {
        return makeError("cannot create '{}': {}", folder.string(), error.message());
    }
    std::filesystem::create_directories(folder / "Saved", error);

    Project project;
    project.rootDir_ = project::absoluteFolder(folder);
    project.name_ = name;
    project.engineVersion_ = std::string(project::kEngineVersion);
    project.created_ = project::unixSecondsNow();
    // descriptorPath joins rootDir_ and name_, so both must be set before this line.
    project.descriptorFile_ = project.descriptorPath();

    // The folder is made inside the loop, so a template without files gets no "Scripts" folder.
    for (const auto& [fileName, content] : templateScripts(templ)) {
        std::filesystem::create_directories(folder / "Scripts", error);
        if (Result<void> written = fs::writeTextFileAtomic(folder / "Scripts" / fileName, content); !written) {
            return std::unexpected(written.error());
        }
    }
    const std::unique_ptr<Scene> scene = createTemplateScene(templ);
    if (Result<void> saved = SceneSerializer::save(*scene, project.defaultScenePath()); !saved) {
        return std::unexpected(saved.error());
    }
    if (Result<void> saved = project.save(); !saved) {
        return std::unexpected(saved.error());
    }
    // save is const and cannot record the stamp, so it is taken here, after the write.
    // descriptorChangedOnDisk compares the file with it; a stamp from before the write would make
    // the new project look changed by someone else.
    project.descriptorStamp_ = fs::stampOf(project.descriptorFile_);
    log::info("Project", "created project '{}' at {}", project.name_, project.rootDir_.string());
    return project;
}

} // namespace orvane
