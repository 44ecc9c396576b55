#pragma once

// The keys and fixed values of the "orvane.files" document, shared by its reader and
// its writer.

#include <QString>

namespace orvane::launcher {

inline constexpr const char* kFormatKey = "format";
inline constexpr const char* kVersionKey = "version";
inline constexpr const char* kFilesKey = "files";
inline constexpr int kFileListVersion = 1;
inline constexpr int kPermissionBits = 0777;

inline const QString kFileListFormat = QStringLiteral("orvane.files");

} // namespace orvane::launcher
