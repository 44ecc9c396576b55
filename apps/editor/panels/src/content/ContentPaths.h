#pragma once

// Paths as the content browser compares them. Folder names and file names in a
// project are outside input (projects are shared and downloaded), so every check
// goes by where a path really leads: links resolved, "." and ".." gone.

#include <QString>

#include <orvane/core/ConfinedFolder.h>

class QFileInfo;

namespace orvane::editor::content {

// The canonical path (links resolved); for a path that does not exist, the absolute
// path, cleaned.
QString normalisedPath(const QString& path);
// The item itself, not what it links to: its folder's canonical path joined with its
// name, so a link is moved or compared as the link.
QString locatedPath(const QString& path);
// Whether `path` (already normalised) is `folder` or lies below it.
bool isInside(const QString& path, const QString& folder);
// The folder `folder` (a normalised path) of the project at `project`, opened from the
// project folder without following links, so a folder swapped for a link after it was
// shown cannot carry a file operation out of the project; refused for a folder
// outside the project ("'…' climbs out of '…'") or one that is a link. With `create`,
// missing folders on the way are made.
Result<fs::ConfinedFolder> openProjectFolder(const QString& project, const QString& folder, bool create = false);
// Whether the desktop would run the file rather than show it: executable files and
// ".desktop" launchers.
bool isLaunchable(const QFileInfo& file);

} // namespace orvane::editor::content
