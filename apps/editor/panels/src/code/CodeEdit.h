#pragma once

// The editor of one script file (a C++ behaviour or a Lua script): line numbers in a
// gutter, the cursor's line tinted, highlighting, four-space indentation kept on
// Return and taken back by "}", Tab as four spaces, the Save keys (even where the
// window binds them too), and completion of the scripting interface, C++ keywords
// and the file's own words (as typed, or on Ctrl+Space).
//
// The file is read at construction. A missing file gives an empty editor and is
// created by the first save; a file that is not UTF-8, cannot be read or is too large
// opens read-only (readOnlyReason() says why) and is never written. Saving is atomic
// and keeps CRLF line ends. Main thread only.

#include <QPlainTextEdit>
#include <QString>

#include <orvane/panels/Export.h>

#include "ScriptFileText.h"

class QCompleter;
class QModelIndex;
class QPaintEvent;
class QStandardItemModel;

namespace orvane::editor {

class ORVANE_PANELS_API CodeEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    // The roles of a completion candidate besides its display text and tooltip.
    static constexpr int kCompletionNameRole = Qt::UserRole + 1;
    static constexpr int kCompletionInsertRole = Qt::UserRole + 2;

    CodeEdit(QString path, QWidget* parent = nullptr);
    ~CodeEdit() override;

    const QString& path() const { return path_; }
    QCompleter* completer() const { return completer_; }

    // Reads the file into the editor; false (the text left as it was) when nothing
    // could be read from it. Also decides whether the editor is read-only.
    bool load();
    // Writes the text to the file; false, with the document still modified, when the
    // editor is read-only or the write failed. Emits saved() on success.
    bool save();
    // save(), and on failure the warning "Could not save %1." titled "Save".
    bool saveOrWarn();
    // Why the file is open read-only; empty when it can be edited.
    QString readOnlyReason() const;

    // 1-based line and column; the cursor is centred and the editor takes the focus.
    void goToLine(int line, int column);
    int lineNumberAreaWidth() const;
    void paintLineNumbers(QPaintEvent* event);
    // Fills the popup for the cursor and shows it, or hides it when nothing fits.
    void showCompletions(bool forced);

signals:
    void saved(const QString& path);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void highlightCurrentLine();
    void insertCompletion(const QModelIndex& index);
    // The text as it goes to the file: every block break a line feed, every other
    // character as typed (plain-text export would turn no-break spaces into spaces).
    QString fileText() const;

    QString path_;
    QWidget* lineNumberArea = nullptr;
    QCompleter* completer_ = nullptr;
    QStandardItemModel* completionModel = nullptr;
    int completionStart = 0;
    ScriptFileText::Access access_ = ScriptFileText::Access::Editable;
    bool crlf_ = false;
};

} // namespace orvane::editor
