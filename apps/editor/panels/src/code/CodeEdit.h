#pragma once

// The editor of one script file (a C++ behaviour or a Lua script): line numbers in a
// gutter, the cursor's line tinted, highlighting, four-space indentation kept on
// Return and taken back by "}", Tab as four spaces, the Save keys (even where the
// window binds them too), and completion of the scripting interface, C++ keywords
// and the file's own words (as typed, or on Ctrl+Space).
//
// The file is read at construction, through the project's checked reader. A missing
// file gives an empty editor and is created by the first save; a file that cannot be
// edited as text (binary, too large or with too long a line, not a regular file of
// the project) leaves the editor empty and read-only with openError() saying why,
// and is never written.
// Saving writes through a temporary file, to where the path leads inside the project
// (a link leading out is refused), and changes only the lines the user edited: line
// breaks and every other character of the rest come back as read. When the file
// changed on disk since it was read, saving asks first (overwrite, reload, cancel).
// A large file is highlighted in slices after it shows, so the window keeps
// answering. Main thread only.

#include <QPlainTextEdit>
#include <QString>

#include <orvane/panels/Export.h>

#include "ScriptFileText.h"

class QCompleter;
class QModelIndex;
class QPaintEvent;
class QStandardItemModel;

namespace orvane::editor {

class CppHighlighter;

class ORVANE_PANELS_API CodeEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    // The roles of a completion candidate besides its display text and tooltip.
    static constexpr int kCompletionNameRole = Qt::UserRole + 1;
    static constexpr int kCompletionInsertRole = Qt::UserRole + 2;

    // `projectRoot` is the folder the file must stay in, for reading and writing.
    CodeEdit(QString path, QString projectRoot, QWidget* parent = nullptr);
    ~CodeEdit() override;

    const QString& path() const { return path_; }
    QCompleter* completer() const { return completer_; }

    // Reads the file into the editor; false, with the editor as it was and
    // loadError() saying why, when it cannot be edited as text.
    bool load();
    // Writes the text to the file. True when the document is no longer modified: it
    // was written (saved() is emitted), or the file had changed on disk and the user
    // chose to reload it. A file moved or deleted since it was read is written again
    // only as the user answers: where it was, or under a name the user then chooses
    // (the editor then edits that file). False, with the document still modified,
    // when the user cancelled or the write failed (saveError() says why).
    bool save();
    // save(), and on a failure the warning "Could not save %1." titled "Save".
    bool saveOrWarn();
    // Why the file could not be opened for editing; empty when it could.
    const QString& openError() const { return openError_; }
    const QString& loadError() const { return loadError_; }
    const QString& saveError() const { return saveError_; }

    // 1-based line and column; the cursor is centred and the editor takes the focus.
    void goToLine(int line, int column);
    int lineNumberAreaWidth() const;
    void paintLineNumbers(QPaintEvent* event);
    // Fills the popup for the cursor and shows it, or hides it when nothing fits.
    void showCompletions(bool forced);

signals:
    // `path` is the file written: the one the editor now edits.
    void saved(const QString& path);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void highlightCurrentLine();
    void insertCompletion(const QModelIndex& index);
    // The document's lines as the file holds them (no-break spaces and U+2028 kept).
    QStringList documentLines() const;
    bool write();
    // Asks for another name and writes the text there.
    bool saveAs();

    QString path_;
    QString projectRoot_;
    QWidget* lineNumberArea = nullptr;
    QCompleter* completer_ = nullptr;
    QStandardItemModel* completionModel = nullptr;
    CppHighlighter* highlighter_ = nullptr;
    int completionStart = 0;
    ScriptLines saved_;   // the file as last read or written
    orvane::fs::FileStamp stamp_; // taken just before that read, or after that write
    QString openError_;
    QString loadError_;
    QString saveError_;
};

} // namespace orvane::editor
