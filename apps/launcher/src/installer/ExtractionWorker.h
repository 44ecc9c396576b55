#pragma once

// The extraction step of a package installation, as its worker thread runs it:
// unpack the downloaded package into the staging folder within the package limits,
// find the package root that holds the editor executable, make that executable
// runnable and list the root's files. Touches nothing but the given paths.

#include <vector>

#include <QString>

#include <orvane/launcher/FileEntry.h>

namespace orvane::launcher {

struct ExtractionOutcome {
    QString error;                // the user's text; empty on success
    QString root;                 // the package root inside the staging folder
    std::vector<FileEntry> files; // the root's files; empty when the scan failed
    double unpackSeconds = 0.0;
    double scanSeconds = 0.0;     // listing the files, hashing the copies made for links
};

ExtractionOutcome unpackPackage(const QString& zipPath, const QString& stagingDir, const QString& executable);

} // namespace orvane::launcher
