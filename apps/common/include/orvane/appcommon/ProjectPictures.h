#pragma once

// Pictures of projects and templates for the hub's cards and details: a project's
// saved thumbnail, or where no rendered one exists yet a placeholder that depends
// only on the name and the size, so a project keeps its look between runs. Also the
// text telling when a project was last opened, and the writing of the picture.
//
// The saved thumbnail is read through the checked reader (PictureFiles.h): a FIFO, a
// device, a file above the cap or one whose links lead outside the project is no
// picture, refused without blocking. The placeholder is a pixmap (GUI thread only;
// an empty size gives a null pixmap); a later load is asked for on its receiver's
// thread; the other functions are thread-safe.

#include <cstdint>
#include <functional>

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <orvane/appcommon/Export.h>
#include <orvane/core/Error.h>

class QObject;

namespace orvane {
class Project;
}

namespace orvane::app {

// A rendered thumbnail is a few hundred kilobytes; anything far larger is no thumbnail.
inline constexpr std::uint64_t kMaxProjectPictureBytes = std::uint64_t(16) << 20;

// A diagonal gradient in a hue taken from the name, a faint line across its lower
// third and up to two initials of the name's words ("?" for none).
ORVANE_APPCOMMON_API QPixmap placeholderThumbnail(const QString& name, const QSize& size);

// "<folder>/Saved/Thumbnail.png" scaled smoothly to cover `size` and cut to it from
// its top-left corner; a null image when the file is missing or no readable picture.
ORVANE_APPCOMMON_API QImage loadProjectPicture(const QString& folder, const QSize& size);
// The same on Qt's global thread pool, handed to `done` on `receiver`'s thread through
// its event loop: a window shows the placeholder meanwhile and never decodes a
// project's picture on its main thread. Call it on the receiver's thread; a receiver
// destroyed before the picture is ready is never called, whenever that happens.
ORVANE_APPCOMMON_API void loadProjectPictureLater(const QString& folder, const QSize& size, QObject* receiver,
                                                  std::function<void(const QImage&)> done);

// Writes `picture` as the project's PNG thumbnail (Project::thumbnailPath) through
// the project writer (writeProjectPicture), creating "Saved" when missing. Refused
// when "Saved" leads outside the project or is a link when the file is written.
ORVANE_APPCOMMON_API Result<void> saveProjectPicture(const Project& project, const QImage& picture);

// When `unixSeconds` was, seen from `nowSeconds`: "Never opened" (0 or less), "Just
// now" (under a minute, or in the future), "%1 min ago", "%1 h ago", "Yesterday",
// "%1 days ago" (2 to 29), else the local date as "d MMM yyyy". Thread-safe.
ORVANE_APPCOMMON_API QString relativeTimeString(std::int64_t unixSeconds, std::int64_t nowSeconds);
// The same seen from the current time.
ORVANE_APPCOMMON_API QString relativeTimeString(std::int64_t unixSeconds);

} // namespace orvane::app
