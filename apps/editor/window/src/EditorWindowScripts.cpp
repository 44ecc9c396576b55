/*
 * Creates the ScriptBuilds object and forwards the window's script calls to it, so setUpScripts()
 * must run before gameLibrary() or openCode(), and itself needs the panels and actions in place.
 */
#include <orvane/editor/EditorWindow.h>

#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/runtime/Simulation.h>

#include "PanelTable.h"
#include "PlayMode.h"
#include "ScriptBuilds.h"
#include "WindowActions.h"
#include "WindowLayout.h"

namespace orvane::editor {

void EditorWindow::setUpScripts()
{
    scripts_ =
        new ScriptBuilds(*this, project_.rootDir(), *panels_->code, *panels_->content,
                         {.swapRunning = [this](std::shared_ptr<ScriptModule> library) -> std::optional<std::size_t> {
                              // An empty result means the running game did not take the library;
                              // zero means it did but has no script instances. The simulation is
                              // asked only after a successful swap.
                              if (!playMode_->swapLibrary(std::move(library))) {
                                  return std::nullopt;
                              }
                              return simulation()->scriptInstances();
                          },
                          .revealCode = [this] { revealDock(layout_->dockOf(panels_->code)); }});
    scripts_->registerActions(*actions_);
}

const std::shared_ptr<ScriptModule>& EditorWindow::gameLibrary() const
{
    return scripts_->library();
}

void EditorWindow::openCode(const QString& path, int line)
{
    scripts_->openCode(path, line);
}

} // namespace orvane::editor
