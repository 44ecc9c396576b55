#pragma once

// A release source for hub windows and pages that must ask no server: the build's
// own feed is a host on the internet, which a test never reaches, and a host lookup
// still running when the test program ends crashes it (the program's QApplication
// outlives Qt's lookup threads). Editors go into a folder of the test's own.

#include <filesystem>

#include <QByteArray>
#include <QString>

#include <orvane/launcher/ReleaseSource.h>

namespace orvane::app {

inline launcher::ReleaseSource offlineSource(const std::filesystem::path& installRoot)
{
    return {QString(), QByteArray(), QString::fromStdString(installRoot.string()),
            QStringLiteral("https://orvane.invalid")};
}

} // namespace orvane::app
