#pragma once

// Pictures as whole files. A picture is read through the engine's checked reader
// (a regular file only, never a blocking open of a FIFO or device, refused above a
// size cap before anything is allocated, and, for a project's file, refused when its
// links lead outside the project) and decoded from memory, so a picture that came
// with a project can neither hang nor exhaust the program that shows it. A picture
// is written by encoding it to bytes first and handing them to the engine's atomic
// writer (a project's picture to its project writer): a link at the target is replaced instead of written through, a FIFO or
// device there is refused, and a failed write (a full disk) leaves the old file and
// no temporary beside it.
//
// Thread-safe (QImage only, no pixmaps): lists decode their pictures on worker threads.

#include <cstdint>
#include <filesystem>

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <orvane/appcommon/Export.h>
#include <orvane/core/Error.h>

namespace orvane::app {

// Above any texture a project ships; callers that show small pictures cap lower.
inline constexpr std::uint64_t kMaxPictureFileBytes = std::uint64_t(256) << 20;

// The picture in `file`, a file of the project at `projectRoot`, decoded at its size
// or, when `box` is valid, scaled to `box` as QSize::scaled does with `mode` (so a
// large picture never sits in memory at full size where the decoder can avoid it).
// Errors: the reader's ("cannot open …", "… is too large …", "… leads outside the
// project"), or "'<file>' is not a picture that can be read".
ORVANE_APPCOMMON_API Result<QImage> readProjectPicture(const std::filesystem::path& projectRoot,
                                                       const std::filesystem::path& file, std::uint64_t maxBytes,
                                                       QSize box = {}, Qt::AspectRatioMode mode = Qt::KeepAspectRatio);

// The picture encoded in `format` ("PNG", "JPG", …; the writer's default quality
// when `quality` is negative); empty for a null picture or a format without an encoder.
ORVANE_APPCOMMON_API QByteArray encodePicture(const QImage& picture, const char* format, int quality = -1);

// Encodes, then writes atomically. Errors: "cannot encode '<file>' as <format>", or
// the writer's ("'<file>' is not a regular file", "failed writing …", …).
ORVANE_APPCOMMON_API Result<void> writePicture(const std::filesystem::path& file, const QImage& picture,
                                               const char* format);
// Encodes, then writes `file` of the project at `projectRoot` through the project
// writer: its folders are opened one by one from the root without following links
// (created when missing), so a folder that leads out of the project, or is swapped for
// a link meanwhile, fails the write; a link at the file itself is replaced. Errors:
// "cannot encode …", "'<file>' leads outside the project", "'<folder>' is a link or
// not a folder", or the writer's.
ORVANE_APPCOMMON_API Result<void> writeProjectPicture(const std::filesystem::path& projectRoot,
                                                      const std::filesystem::path& file, const QImage& picture,
                                                      const char* format);

} // namespace orvane::app
