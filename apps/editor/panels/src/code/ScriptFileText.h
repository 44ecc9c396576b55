#pragma once

// A script file's text as the code editor reads and writes it. Only valid UTF-8 is
// editable: any other bytes would not survive decoding and encoding again, so such a
// file, and one that exists but cannot be read (or is too large to edit), opens
// read-only and is never written. A missing file reads as empty and editable (saving
// creates it). Line ends are kept: a file whose first line ends in CRLF is read with
// LF and written back with CRLF.

#include <QString>

namespace orvane::editor {

struct ScriptFileText {
    enum class Access { Editable, NotUtf8, Unreadable, TooLarge };

    QString text; // lines end in LF; a file that is not UTF-8 decoded with replacements
    Access access = Access::Editable;
    bool crlf = false;
};

ScriptFileText readScriptFile(const QString& path);

// Writes `text` (LF line ends; CRLF in the file when `crlf`) as UTF-8 without a byte
// order mark, atomically: on any failure the old file stays as it was. Whether it
// was written.
bool writeScriptFile(const QString& path, const QString& text, bool crlf);

} // namespace orvane::editor
