#pragma once

// The rule that turns whatever a participant typed or sent as a display name into
// the name everyone shows: white space removed at both ends, then only printable
// UTF-16 code units kept (no control or format characters, no surrogate halves, so
// characters outside the Basic Multilingual Plane disappear), at most 32 of them;
// "Guest" when nothing is left. Inner white space is kept. Host, client, dialogs and
// preferences all apply it. Pure; thread-safe.

#include <QString>

#include <orvane/collab/Export.h>

namespace orvane::collab {

inline constexpr int kMaxNameLength = 32;

ORVANE_COLLAB_API QString sanitizeName(const QString& name);

} // namespace orvane::collab
