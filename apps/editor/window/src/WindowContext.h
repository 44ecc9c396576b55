#pragma once

// What the editor window hands each topic that works on the project and the scene
// (play mode, the scene document, live sessions, content watching and asset
// placement): the window, which is the topic's Qt parent and the parent of its
// message boxes, and what the window owns and outlives the topic with: the process's
// application context, the project, its asset library, the editing model and the
// viewport client. A bundle of references the window makes for each topic it builds;
// a topic keeps only the references it uses. Main thread only.

#include <orvane/assets/Fwd.h>

class QMainWindow;

namespace orvane {
class Project;
}

namespace orvane::app {
class AppContext;
}

namespace orvane::editor {

class EditorContext;
class EditorViewportClient;

struct WindowContext {
    QMainWindow& window;
    app::AppContext& app;
    Project& project;
    AssetLibrary& assets;
    EditorContext& context;
    EditorViewportClient& client;
};

} // namespace orvane::editor
