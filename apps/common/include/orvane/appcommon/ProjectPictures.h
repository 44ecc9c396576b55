#pragma once

// Pictures of projects and templates where no rendered one exists yet: the hub's
// template tiles before their previews arrive. The picture depends only on the name
// and the size, so a project keeps its look between runs.
//
// GUI thread only (QPixmap); never fails: an empty size gives a null pixmap.

#include <QPixmap>
#include <QSize>
#include <QString>

#include <orvane/appcommon/Export.h>

namespace orvane::app {

// A diagonal gradient in a hue taken from the name, a faint line across its lower
// third and up to two initials of the name's words ("?" for none).
ORVANE_APPCOMMON_API QPixmap placeholderThumbnail(const QString& name, const QSize& size);

} // namespace orvane::app
