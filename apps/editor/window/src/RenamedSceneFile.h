#pragma once

// The file a scene renamed elsewhere in a live session is saved to. A Save As on one
// side renames the scene on every side, and each side's document then goes with a file
// of the new name in the folder of its own. The name comes from a peer: only one that
// makes a single visible file there is followed, and a file already there that never
// held this scene is replaced only when the user says so.

#include <string>

#include <QString>

#include <orvane/editor/Export.h>

class QWidget;

namespace orvane::editor {

enum class TakenFileAnswer { Replace, SaveAs, Cancel };

// "<name><suffix>" when that is one plain, visible file name of at most 255 bytes: no
// separator (neither '/' nor '\'), no control or other unprintable character, no
// leading dot (so never "." or ".." either), not empty. Otherwise empty.
ORVANE_EDITOR_API QString renamedSceneFile(const std::string& name, const QString& suffix);

// Asks at `parent` whether saving the scene named `scene` may replace `file`, which
// exists and is not this scene's; Return, Escape and the box's close button cancel.
TakenFileAnswer askReplaceTakenFile(QWidget* parent, const QString& file, const QString& scene);

} // namespace orvane::editor
