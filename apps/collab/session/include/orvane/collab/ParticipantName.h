#pragma once

// The rule that turns whatever a participant typed or sent as a display name into
// the name everyone shows: white space removed at both ends, then only printable
// UTF-16 code units kept (no control or format characters, no surrogate halves, so
// characters outside the Basic Multilingual Plane disappear), at most 32 of them;
// when nothing is left, the name of one who gave none: "Guest" for whoever joins,
// "Host" for the host of a session, empty where no name is kept as such (the
// preferences). Inner white space is kept. Host, client, dialogs and preferences all
// apply it. Pure; thread-safe.

#include <QString>
#include <QStringView>

#include <orvane/collab/Export.h>

namespace orvane::collab {

inline constexpr int kMaxNameLength = 32;

inline constexpr QStringView kGuestName = u"Guest";
inline constexpr QStringView kHostName = u"Host";

ORVANE_COLLAB_API QString sanitizeName(const QString& name, QStringView whenEmpty = kGuestName);

} // namespace orvane::collab
