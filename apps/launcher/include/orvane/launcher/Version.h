#pragma once

// Editor versions: three dot-separated numbers of 1 to 6 ASCII digits, optionally
// followed by "-" and a pre-release of dot-separated identifiers made of ASCII
// letters and digits ("0.1.0-beta.3"); at most 64 characters, no build metadata.
// Every list of editors and releases is ordered by compareVersions, newest first.
// Pure functions, thread-safe.

#include <QString>

#include <orvane/launcher/Export.h>

namespace orvane::launcher {

// True when the text is a version as described above (the whole text: no white
// space, no line break after it).
ORVANE_LAUNCHER_API bool isValidVersion(const QString& text);

// -1 when a is older than b, 0 when they compare equal, 1 when a is newer.
// Numbers compare by value (1.10.0 > 1.9.9; 1.2 equals 1.2.0; a part that is not a
// number, or does not fit 64 bits, reads as 0). A version without pre-release is
// newer than any with one; pre-release identifiers compare one by one, numbers by
// value and below words, words by UTF-16 code units, and a shorter list that
// matches is older (1.0.0-alpha < 1.0.0-alpha.1). Works on any text, valid or not.
ORVANE_LAUNCHER_API int compareVersions(const QString& a, const QString& b);

} // namespace orvane::launcher
