#pragma once

// How the content browser sorts a file into a kind by its suffix (QFileInfo::suffix,
// the text after the last dot). Comparisons ignore case except for scenes, timelines
// and visual scripts, whose suffixes must match exactly. A scene is also text, so it
// can be opened in the code editor too.

#include <QString>

class QFileInfo;

namespace orvane::editor::content {

bool isScene(const QFileInfo& file);
bool isModel(const QFileInfo& file);
bool isPrefab(const QFileInfo& file);
bool isHdrImage(const QFileInfo& file);
bool isMaterial(const QFileInfo& file);
bool isTimeline(const QFileInfo& file);
bool isGraph(const QFileInfo& file);
bool isText(const QFileInfo& file);
// An outside file the browser accepts by drop, to hand to the owner's import.
bool isImportable(const QFileInfo& file);
// The theme icon's name of the file's kind ("folder" for a directory).
QString kindIconName(const QFileInfo& file);

} // namespace orvane::editor::content
