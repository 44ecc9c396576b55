#include "Headless.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/ScriptBuilder.h>
#include <orvane/core/Log.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/render/RenderContext.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "BuildIdentity.h"
#include "ExitCodes.h"
#include "HeadlessCategory.h"
#include "HeadlessImport.h"
#include "HeadlessRender.h"
#include "HeadlessScripts.h"
#include "StandardOutput.h"

namespace orvane::app {
namespace {

int printDeviceInfo()
{
    printResult("{} {} ({})\n", kProductName, kProductVersion, kBuildType);
    try {
        // Judged without a window: a headless machine needs no presentation.
        printResult("{}", render::RenderContext::describeDevices(false));
    } catch (const std::exception& e) {
        printResult("Vulkan unavailable: {}\n", e.what());
        return kExitUsage;
    }
    return kExitSuccess;
}

int createProject(const AppOptions& options)
{
    const ProjectTemplateInfo* templ = findProjectTemplate(options.templateName);
    if (templ == nullptr) {
        log::error(kHeadlessCategory, "unknown template '{}' (empty, basic, showcase)", options.templateName);
        return kExitUsage;
    }
    const std::filesystem::path folder(options.createDir);
    // Without --name the folder names the project; a path ending in a separator
    // gives an empty name, which creation refuses like any invalid one.
    const std::string name = options.projectName.empty() ? folder.filename().string() : options.projectName;
    Result<Project> project = Project::create(folder, name, templ->value);
    if (!project) {
        log::error(kHeadlessCategory, "{}", project.error().message);
        return kExitFailure;
    }
    printResult("Created project '{}' at {}\n", project->name(), project->descriptorPath().string());
    return kExitSuccess;
}

int runProjectActions(const AppOptions& options)
{
    // Project::load refuses a descriptor whose name is not a valid project name, so
    // no path below is ever built from an untrusted name.
    Result<Project> project = Project::load(options.project);
    if (!project) {
        log::error(kHeadlessCategory, "{}", project.error().message);
        return kExitFailure;
    }
    // The descriptor comes from outside, and imports write the default scene back:
    // a scene path that leads out of the project folder is refused.
    if (!project->defaultSceneInProject()) {
        log::error(kHeadlessCategory, "project '{}' names a default scene outside its folder: '{}'", project->name(),
                   project->defaultScene());
        return kExitFailure;
    }
    Result<std::unique_ptr<Scene>> scene = SceneSerializer::load(project->defaultScenePath());
    if (!scene) {
        log::error(kHeadlessCategory, "{}", scene.error().message);
        return kExitFailure;
    }
    if (!options.imports.empty()) {
        if (const int result = importModels(options.imports, *project, **scene); result != kExitSuccess) {
            return result;
        }
    }
    if (options.validate) {
        printResult("Project '{}' OK: scene '{}', {} entities\n", project->name(), (*scene)->name(),
                    (*scene)->entityCount());
    }
    ScriptBuilder builder(toQString(project->rootDir()));
    if (options.buildScripts) {
        if (const int result = buildScripts(builder); result != kExitSuccess) {
            return result;
        }
    }
    if (options.simulateSeconds > 0.0) {
        if (const int result = simulateScene(options.simulateSeconds, *project, **scene, builder);
            result != kExitSuccess) {
            return result;
        }
    }
    if (!options.renderOutput.empty()) {
        return renderScene(options, *project, **scene);
    }
    return kExitSuccess;
}

} // namespace

int runHeadless(const AppOptions& options)
{
    if (options.info) {
        if (const int result = printDeviceInfo(); result != kExitSuccess) {
            return result;
        }
    }
    if (!options.createDir.empty()) {
        if (const int result = createProject(options); result != kExitSuccess) {
            return result;
        }
    }
    if (options.project.empty()) {
        return kExitSuccess;
    }
    return runProjectActions(options);
}

} // namespace orvane::app
