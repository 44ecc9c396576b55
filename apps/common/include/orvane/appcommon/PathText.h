#pragma once

// File-system paths as Qt text and back, through Qt's file-name encoding (UTF-8
// here). Paths are byte strings on this platform: bytes that are not UTF-8 become
// replacement characters and do not come back. Stateless and thread-safe.

#include <filesystem>

#include <QString>

#include <orvane/appcommon/Export.h>

namespace orvane::app {

ORVANE_APPCOMMON_API std::filesystem::path toPath(const QString& text);
ORVANE_APPCOMMON_API QString toQString(const std::filesystem::path& path);

} // namespace orvane::app
