#include "HeadlessImport.h"

#include <filesystem>

#include <orvane/assets/AssetFileImport.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/core/Log.h>
#include <orvane/core/ProjectPath.h>
#include <orvane/project/Project.h>
#include <orvane/scene/ModelInstantiation.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "ExitCodes.h"
#include "HeadlessCategory.h"
#include "StandardOutput.h"

namespace orvane::app {
namespace {

// Imported models stand side by side along x, this far apart, the first at 0.
constexpr float kImportSpacing = 2.5f;

} // namespace

int importModels(const std::vector<std::string>& files, const Project& project, Scene& scene)
{
    // Imports write the model into the project and the scene back to its file. A
    // project from elsewhere may bring a linked folder on the way (Content pointing
    // at some folder of the user's): where both really lead is checked first for a
    // clear message, and both writes go through folders opened from the project root
    // without following links, so a folder swapped for a link meanwhile fails them.
    const std::filesystem::path destination = project.contentDir() / "Models";
    if (!staysInside(project.defaultScenePath(), project.rootDir())) {
        log::error(kHeadlessCategory, "project '{}' names a default scene outside its folder: '{}'", project.name(),
                   project.defaultScene());
        return kExitFailure;
    }
    if (!staysInside(destination, project.rootDir())) {
        log::error(kHeadlessCategory, "cannot import into '{}': it leads outside the project folder",
                   destination.string());
        return kExitFailure;
    }
    AssetLibrary library(project.rootDir());
    float offset = 0.0f;
    for (const std::string& file : files) {
        Result<std::filesystem::path> copied = importModelFile(file, project.rootDir(), destination);
        if (!copied) {
            log::error(kHeadlessCategory, "{}", copied.error().message);
            return kExitFailure;
        }
        Result<const ImportedModel*> model = library.model(*copied);
        if (!model) {
            log::error(kHeadlessCategory, "{}", model.error().message);
            return kExitFailure;
        }
        const std::string key = project.relativePath(*copied);
        const Entity root = instantiateModel(scene, **model, key, copied->stem().string(), nullEntity);
        if (root == nullEntity) {
            log::error(kHeadlessCategory, "the scene has no room for the entities of '{}'", file);
            return kExitFailure;
        }
        scene.registry().get<TransformComponent>(root).position.x = offset;
        offset += kImportSpacing;
        printResult("Imported '{}' -> {} ({} meshes, {} nodes)\n", file, key, (*model)->meshes.size(),
                    (*model)->nodes.size());
    }
    if (Result<void> saved = SceneSerializer::save(scene, project.rootDir(), project.defaultScenePath()); !saved) {
        log::error(kHeadlessCategory, "{}", saved.error().message);
        return kExitFailure;
    }
    return kExitSuccess;
}

} // namespace orvane::app
