/*
 * Hands the dock calls to layout_. The two for the code editor find its dock through panels_->code
 * on every call, so they need the docks built first, and they share setDockInMainArea() and
 * dockInMainArea() with the other docks.
 */
#include <orvane/editor/EditorWindow.h>

#include <orvane/panels/CodeEditorPanel.h>

#include "PanelTable.h"
#include "WindowLayout.h"

namespace orvane::editor {

void EditorWindow::setDockInMainArea(QDockWidget* dock, bool on)
{
    layout_->setDockInMainArea(dock, on);
}

bool EditorWindow::dockInMainArea(const QDockWidget* dock) const
{
    return layout_->dockInMainArea(dock);
}

bool EditorWindow::codeInMainArea() const
{
    return layout_->dockInMainArea(layout_->dockOf(panels_->code));
}

void EditorWindow::setCodeInMainArea(bool on)
{
    layout_->setDockInMainArea(layout_->dockOf(panels_->code), on);
}

void EditorWindow::revealDock(QDockWidget* dock)
{
    layout_->revealDock(dock);
}

void EditorWindow::showScene()
{
    layout_->showScene();
}

} // namespace orvane::editor
