#pragma once

// The question every editor that keeps a file open asks before it writes over a file
// that changed on disk since it was read, and the save that asks it. Someone else's
// change (a text editor, version control, a sync tool) is overwritten with ours, or
// reloaded and ours dropped, or both are left as they are; a file moved, renamed or
// deleted meanwhile is saved again where it was, or under a name the document asks
// for, or not at all. Asked as one message box at the window that started the save,
// so a test answers it with the window test kit ("Overwrite", "Reload", "Save Here",
// "Save As…", Cancel); Cancel, Escape and the box's close button all leave both the
// document and the file as they are. Main thread only.

#include <filesystem>
#include <functional>
#include <string_view>

#include <QString>

#include <orvane/appcommon/Export.h>
#include <orvane/core/FileStamp.h>

class QWidget;

namespace orvane::app {

enum class ChangedOnDiskChoice { Overwrite, Reload, SaveHere, SaveAs, Cancel };

// What became of a file since it was read.
enum class DiskChange {
    Changed,  // it holds something else: Overwrite, Reload or Cancel
    Vanished, // it is gone: SaveHere, SaveAs or Cancel
};

// Asks about `file`, shown as the user knows it (its name or project path).
ORVANE_APPCOMMON_API ChangedOnDiskChoice askChangedOnDisk(QWidget* parent, const QString& file,
                                                          DiskChange change = DiskChange::Changed);

// A document's own ways of ending a save, each true when the document and its file
// hold the same afterwards; each one tells the user itself why it failed.
struct DocumentSaveSteps {
    std::function<bool()> write;  // writes the document to the file it was read from
    std::function<bool()> reload; // drops the unsaved changes and reads the file again
    std::function<bool()> saveAs; // asks for another name and writes the document there
};

// Saves a document read from `file` with the stamp `read`: writes at once when the file
// is as it was read (also when it was not there then and still is not, as for a first
// save); otherwise asks with the file's name and ends with the step the answer names,
// Overwrite and Save Here both writing. Returns that step's result; false for Cancel.
ORVANE_APPCOMMON_API bool saveDocument(QWidget* parent, const std::filesystem::path& file,
                                       const orvane::fs::FileStamp& read, const DocumentSaveSteps& steps);

// Logs that a document could not be written to `file` and why, on the "Editor"
// category: every write that fails a save calls it, so the log keeps what the user's
// box said after the box is gone.
ORVANE_APPCOMMON_API void logFailedSave(const std::filesystem::path& file, std::string_view reason);

} // namespace orvane::app
