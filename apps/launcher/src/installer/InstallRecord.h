#pragma once

// Install records: "orvane-install.json" in each version folder of an install root,
// written when the version was installed. Reading one never throws and never
// fails loudly: a record that is unreadable, too large, not a JSON object, has a
// member of the wrong type, an invalid version, or an executable that is not a
// relative path to an existing file inside its folder, makes that folder invisible.

#include <optional>
#include <vector>

#include <QString>

#include <orvane/launcher/InstalledEditor.h>

namespace orvane::launcher {

// The editor described by <folder>/orvane-install.json.
std::optional<InstalledEditor> readInstallRecord(const QString& folder);

// Every editor of the root whose record names its folder's version, newest first.
std::vector<InstalledEditor> installedEditors(const QString& root);

// The editor in <root>/<version>, when the version is valid and its record names it.
std::optional<InstalledEditor> findInstalledEditor(const QString& root, const QString& version);

} // namespace orvane::launcher
