#pragma once

// The questions every editor that keeps a file open asks before it writes over a
// file someone else changed on disk since it was read (a text editor, version
// control, a sync tool): overwrite their change, reload theirs and drop ours, or do
// nothing; and before it writes a file that was moved, renamed or deleted meanwhile:
// save it again where it was, save it under another name (the editor asks which), or
// do nothing. Asked as a message box at the window that started the save, so a test
// answers it with the window test kit ("Overwrite", "Reload", "Save Here",
// "Save As…", Cancel). Main thread only.

#include <filesystem>

#include <QString>

#include <orvane/appcommon/Export.h>
#include <orvane/core/FileStamp.h>

class QWidget;

namespace orvane::app {

enum class ChangedOnDiskChoice { Overwrite, Reload, SaveAs, Cancel };

// `file` is shown as the user knows it (its name or project path).
ORVANE_APPCOMMON_API ChangedOnDiskChoice askChangedOnDisk(QWidget* parent, const QString& file);

// Whether to write a file that is gone since it was read: Overwrite (save here),
// SaveAs or Cancel.
ORVANE_APPCOMMON_API ChangedOnDiskChoice askVanishedFromDisk(QWidget* parent, const QString& file);

// Asks, with the file's name, only when `file` changed on disk since it was read with
// the stamp `read`: askChangedOnDisk when it holds something else now,
// askVanishedFromDisk when it is gone. A file that is as it was read, or that was not
// there when read either (the first save creates it), gives Overwrite at once.
ORVANE_APPCOMMON_API ChangedOnDiskChoice askIfChangedOnDisk(QWidget* parent, const std::filesystem::path& file,
                                                            const orvane::fs::FileStamp& read);

} // namespace orvane::app
