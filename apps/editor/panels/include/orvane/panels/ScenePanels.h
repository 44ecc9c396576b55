#pragma once

// The scene family's hierarchy panel as the window's panel table makes it; its class
// stays private to the panels. It edits the scene through `context`; files dragged in
// from outside onto an entity (or onto empty space: the null id) go to `filesDropped`,
// and what the user should be told in passing to `showStatus`.
// The window owns it through its dock. Main thread only.

#include <functional>

#include <QList>
#include <QString>

#include <orvane/core/Uuid.h>
#include <orvane/panels/Export.h>

class QWidget;

namespace orvane::editor {

class EditorContext;

ORVANE_PANELS_API QWidget*
makeSceneHierarchyPanel(EditorContext& context,
                        std::function<void(Uuid target, const QList<QString>& files)> filesDropped,
                        std::function<void(const QString& text)> showStatus);

} // namespace orvane::editor
