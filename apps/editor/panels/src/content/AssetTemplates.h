#pragma once

// The starting files of the content browser's New menu that are fixed texts: a
// visual-script graph (a greeting on start, a rotation by speed × dt on update), an
// animator controller (idle, run and jump), and a Lua behaviour whose two placeholders
// are its class name and its project-relative path.

#include <QByteArray>
#include <QString>

#include <orvane/panels/Export.h>

namespace orvane::editor::content {

ORVANE_PANELS_API QByteArray visualScriptTemplate();
ORVANE_PANELS_API QByteArray animatorControllerTemplate();
// With "%1" for the class name and "%2" for the project-relative path.
ORVANE_PANELS_API QString luaBehaviourTemplate();

// The Lua class name of a file name: its complete base name with every character but
// A-Z, a-z, 0-9 and '_' removed, with a 'B' in front when that is empty or starts with
// a digit.
ORVANE_PANELS_API QString luaClassName(const QString& fileName);
// The template filled in one pass. Control characters in the path become '?', so a
// folder name with a line break cannot end the comment line it stands in.
ORVANE_PANELS_API QString luaBehaviourText(const QString& className, const QString& relativePath);

} // namespace orvane::editor::content
