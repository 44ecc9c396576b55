#pragma once

// A bare main window with what the editor window owns for its topics: the process's
// application context, a project made from a template in a given folder, its asset
// library, an edit scene of the template shown by an editing model, a viewport client
// and the window's command registry. Tests build one topic over it, without the whole
// editor window. Main thread only.

#include <filesystem>
#include <memory>

#include <QMainWindow>

#include <orvane/appcommon/AppContext.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>

#include "WindowActions.h"
#include "WindowContext.h"

namespace orvane::editor {

struct TopicWindow {
    TopicWindow(const std::filesystem::path& folder, ProjectTemplate kind)
        : project(Project::create(folder, "Demo", kind).value()),
          edit(createTemplateScene(kind))
    {
        edit->updateWorldTransforms();
        context.setScene(edit.get(), false);
    }

    WindowContext where() { return {window, app, project, assets, context, client}; }

    app::AppContext app{app::AppOptions{}};
    Project project;
    AssetLibrary assets{project.rootDir()};
    std::unique_ptr<Scene> edit;
    EditorContext context;
    EditorViewportClient client{context};
    // Goes before everything above, with the topics it owns.
    QMainWindow window;
    WindowActions actions{window};
};

} // namespace orvane::editor
