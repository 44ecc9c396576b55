#pragma once

// One editor that can open projects on this machine: a version installed under the
// install root (described by its install record) or a local build that the user
// registered by its executable. A plain value; no shared state.

#include <QDateTime>
#include <QString>

#include <orvane/launcher/Export.h>
#include <orvane/launcher/Fwd.h>

namespace orvane::launcher {

struct ORVANE_LAUNCHER_API InstalledEditor {
    QString version;       // passes isValidVersion
    QString folder;        // absolute: the version folder, or the folder holding a local build's executable
    QString executable;    // absolute path of the editor executable
    QString source;        // the address recorded at installation; "local" for a local build
    QDateTime installedAt; // invalid for a local build and for a record without a readable time
};

} // namespace orvane::launcher
