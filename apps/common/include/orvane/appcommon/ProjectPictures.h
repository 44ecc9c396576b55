#pragma once

// Pictures of projects and templates for the hub's cards and details: a project's
// saved thumbnail, or where no rendered one exists yet a placeholder that depends
// only on the name and the size, so a project keeps its look between runs. Also the
// text telling when a project was last opened.
//
// Pictures: GUI thread only (QPixmap); they never fail: an empty size gives a null
// pixmap and an unreadable thumbnail the placeholder.

#include <cstdint>

#include <QPixmap>
#include <QSize>
#include <QString>

#include <orvane/appcommon/Export.h>

namespace orvane::app {

// A diagonal gradient in a hue taken from the name, a faint line across its lower
// third and up to two initials of the name's words ("?" for none).
ORVANE_APPCOMMON_API QPixmap placeholderThumbnail(const QString& name, const QSize& size);

// "<folder>/Saved/Thumbnail.png" scaled smoothly to cover `size` and cut to it from
// its top-left corner; the placeholder for `name` when the file is missing or unreadable.
ORVANE_APPCOMMON_API QPixmap projectThumbnail(const QString& folder, const QString& name, const QSize& size);

// When `unixSeconds` was, seen from `nowSeconds`: "Never opened" (0 or less), "Just
// now" (under a minute, or in the future), "%1 min ago", "%1 h ago", "Yesterday",
// "%1 days ago" (2 to 29), else the local date as "d MMM yyyy". Thread-safe.
ORVANE_APPCOMMON_API QString relativeTimeString(std::int64_t unixSeconds, std::int64_t nowSeconds);
// The same seen from the current time.
ORVANE_APPCOMMON_API QString relativeTimeString(std::int64_t unixSeconds);

} // namespace orvane::app
