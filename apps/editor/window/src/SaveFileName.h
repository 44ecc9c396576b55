#pragma once

// The file a save dialog's answer names. The dialog asks before replacing the file it
// returns; a save that then appends its suffix to an answer without it names another
// file, which the dialog never asked about. This asks about that one.

#include <QString>

class QWidget;

namespace orvane::editor {

// `answer` with `suffix` appended when it does not end with it (compared with
// `sensitivity`). When appending named a file (or link) that exists, asks at
// `parent` under `title` whether to replace it; an empty result means no.
QString finalSaveName(QWidget* parent, const QString& title, const QString& answer, const QString& suffix,
                      Qt::CaseSensitivity sensitivity);

} // namespace orvane::editor
