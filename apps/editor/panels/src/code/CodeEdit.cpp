/*
 * Ties one script file to a plain text widget with a gutter, highlighting and a completion popup.
 * load() puts the file into saved_ and stamp_ and then the document; write() merges the document's
 * lines with saved_ and, once they are on disk, refreshes both, so the pair describes the file as
 * last read or written. keyPressEvent() gives the popup its keys first, then handles the editor's
 * own, and otherwise lets the base class type before showCompletions() reads the line. That call
 * fills the model and sets completionStart, from which insertCompletion() replaces the typed
 * prefix.
 */
#include "CodeEdit.h"

#include <algorithm>
#include <utility>

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextBlock>

#include <orvane/appcommon/ChangedOnDisk.h>
#include <orvane/appcommon/FileDialogs.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/core/FileSystem.h>

#include "CodeCompletion.h"
#include "CppHighlighter.h"

namespace orvane::editor {
namespace {

constexpr int kCodeEditMinimumPointSize = 10;
// Has to equal the length of kCodeEditIndentText: typing "}" tests for that text and then removes
// this many characters.
constexpr int kCodeEditIndent = 4;
constexpr int kCodeEditGutterPadding = 14;
constexpr int kCodeEditGutterRightMargin = 6;
constexpr int kCodeEditLineTintAlpha = 28;
constexpr int kCodeEditPopupRows = 12;
constexpr int kCodeEditPopupMaxWidth = 560;

const QString kCodeEditIndentText = QStringLiteral("    ");

// Larger texts are coloured in slices after they show.
constexpr qsizetype kCodeEditHighlightAtOnceChars = qsizetype{256} << 10;

// Passes its size and painting on to the editor, since the block geometry it needs is protected in
// QPlainTextEdit. As the editor's child it is deleted with it.
class LineNumberArea : public QWidget {
public:
    explicit LineNumberArea(CodeEdit* editor) : QWidget(editor), editor_(editor) {}

    QSize sizeHint() const override { return {editor_->lineNumberAreaWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { editor_->paintLineNumbers(event); }

private:
    CodeEdit* editor_;
};

int decimalDigits(int value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

// The gutter, highlighter and completer exist before load() runs, because load() uses the
// highlighter and the text it sets fires signals whose handlers use the gutter.
CodeEdit::CodeEdit(QString path, QString projectRoot, QWidget* parent)
    : QPlainTextEdit(parent),
      path_(std::move(path)),
      projectRoot_(std::move(projectRoot))
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(std::max(font.pointSize(), kCodeEditMinimumPointSize));
    setFont(font);
    setTabStopDistance(kCodeEditIndent * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
    setLineWrapMode(QPlainTextEdit::NoWrap);

    lineNumberArea = new LineNumberArea(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            [this] { setViewportMargins(lineNumberAreaWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy != 0) {
            lineNumberArea->scroll(0, dy);
        } else {
            lineNumberArea->update(0, rect.y(), lineNumberArea->width(), rect.height());
        }
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeEdit::highlightCurrentLine);
    // blockCountChanged comes when the count changes, which loading a file of one line does not
    // cause, so the first margin is set here.
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);

    highlighter_ = new CppHighlighter(document(), path_.endsWith(QLatin1String(".lua"), Qt::CaseInsensitive));

    completionModel = new QStandardItemModel(this);
    completer_ = new QCompleter(completionModel, this);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setCompletionRole(kCompletionNameRole);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setFilterMode(Qt::MatchStartsWith);
    completer_->setMaxVisibleItems(kCodeEditPopupRows);
    completer_->setWidget(this);
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this, &CodeEdit::insertCompletion);

    if (!load()) {
        // openError_ is set here and nowhere else: a later reload that fails leaves the editor
        // writable, while a failed opening makes save() refuse for good.
        openError_ = loadError_;
        setReadOnly(true);
    }
    highlightCurrentLine();
}

CodeEdit::~CodeEdit() = default;

// Each refusal returns before saved_, stamp_ or the document is touched, which keeps a failed
// reload from losing the user's text.
bool CodeEdit::load()
{
    ScriptFileText file = readScriptFile(projectRoot_, path_);
    const QString name = QFileInfo(path_).fileName();
    switch (file.refusal) {
    case ScriptFileText::Refusal::None:
        break;
    case ScriptFileText::Refusal::Unreadable:
        loadError_ = tr("%1 cannot be opened: %2").arg(name, file.error);
        return false;
    case ScriptFileText::Refusal::TooLarge:
        loadError_ =
            tr("%1 is too large for the code editor (at most %2 MB).").arg(name).arg(kScriptFileMaxBytes >> 20);
        return false;
    case ScriptFileText::Refusal::LineTooLong:
        loadError_ = tr("%1 has a line too long for the code editor (more than %2 characters).")
                         .arg(name)
                         .arg(kScriptLineMaxChars);
        return false;
    case ScriptFileText::Refusal::Binary:
        loadError_ = tr("%1 is not a text file: it holds zero bytes or bytes that are not UTF-8.").arg(name);
        return false;
    }
    loadError_.clear();
    saved_ = std::move(file.lines);
    stamp_ = file.stamp;
    const QString text = saved_.lines.join(QLatin1Char('\n'));
    // Chosen before the text goes in, so that it holds when the document changes. A text of
    // exactly 262144 characters is still coloured at once.
    highlighter_->setSliced(text.size() > kCodeEditHighlightAtOnceChars);
    setPlainText(text);
    document()->setModified(false);
    return true;
}

bool CodeEdit::save()
{
    // Cleared first so that, after a false result, an empty text means the user cancelled;
    // saveOrWarn() then stays silent.
    saveError_.clear();
    if (!openError_.isEmpty()) {
        saveError_ = openError_;
        return false;
    }
    return app::saveDocument(this, app::toPath(path_), stamp_,
                             {.write = [this] { return write(); },
                              .reload =
                                  [this] {
                                      if (!load()) {
                                          saveError_ = loadError_;
                                          return false;
                                      }
                                      return true;
                                  },
                              .saveAs = [this] { return saveAs(); }});
}

bool CodeEdit::saveAs()
{
    const QFileInfo info(path_);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    const QString filter = suffix.isEmpty() ? tr("All files (*)") : tr("Script (*%1)").arg(suffix);
    const QString chosen = app::askSaveFile(this, tr("Save As"), path_, filter, suffix);
    if (chosen.isEmpty()) {
        return false;
    }
    // A failed write leaves the editor bound to the file it was opened from.
    const QString previousPath = std::exchange(path_, QFileInfo(chosen).absoluteFilePath());
    // Has to follow the line above, because path_ already names the chosen file here and its stamp
    // is the one wanted.
    const fs::FileStamp previousStamp = std::exchange(stamp_, fs::stampOf(app::toPath(path_)));
    if (write()) {
        return true;
    }
    path_ = previousPath;
    stamp_ = previousStamp;
    return false;
}

bool CodeEdit::write()
{
    // The merge goes into a local, so after a failed write saved_ still holds what was last read
    // or written, and the next save compares with the right lines.
    ScriptLines lines = keepLineBreaks(saved_, documentLines());
    const QByteArray bytes = scriptFileBytes(lines);
    const Result<void> written = fs::writeProjectFile(app::toPath(projectRoot_), app::toPath(path_),
                                                      std::string_view(bytes.constData(), bytes.size()));
    if (!written) {
        app::logFailedSave(app::toPath(path_), written.error().message);
        saveError_ = QString::fromStdString(written.error().message);
        return false;
    }
    saved_ = std::move(lines);
    // Taken after the write: with the old stamp the next save would mistake this write for a
    // change made elsewhere.
    stamp_ = fs::stampOf(app::toPath(path_));
    document()->setModified(false);
    // Emitted last, so a slot finds the new path, stamp and unmodified state in place.
    emit saved(path_);
    return true;
}

bool CodeEdit::saveOrWarn()
{
    if (save()) {
        return true;
    }
    if (!saveError_.isEmpty()) {
        app::showPlainMessage(this, QMessageBox::Warning, tr("Save"),
                              tr("Could not save %1.").arg(QFileInfo(path_).fileName()) + QLatin1Char('\n') +
                                  saveError_);
    }
    return false;
}

// Reads block by block because toPlainText() turns no-break spaces into plain ones and U+2028 into
// a line feed, which would alter lines the user never touched. An empty document still gives one
// empty line.
QStringList CodeEdit::documentLines() const
{
    QStringList lines;
    lines.reserve(document()->blockCount());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        lines.push_back(block.text());
    }
    return lines;
}

void CodeEdit::goToLine(int line, int column)
{
    QTextCursor cursor(document()->findBlockByNumber(std::max(line - 1, 0)));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::max(column - 1, 0));
    setTextCursor(cursor);
    centerCursor();
    setFocus(Qt::OtherFocusReason);
}

// Three digits are the least, so the text does not shift as a file passes 10 or 100 lines; it does
// at 1000.
int CodeEdit::lineNumberAreaWidth() const
{
    const int digits = std::max(decimalDigits(std::max(1, blockCount())), 3);
    return digits * fontMetrics().horizontalAdvance(QLatin1Char('9')) + kCodeEditGutterPadding;
}

void CodeEdit::resizeEvent(QResizeEvent* e)
{
    QPlainTextEdit::resizeEvent(e);
    const QRect contents = contentsRect();
    lineNumberArea->setGeometry(QRect(contents.left(), contents.top(), lineNumberAreaWidth(), contents.height()));
}

// Walks down from the first visible block, adding heights to get each next top. With rows 16 high
// and a damaged strip from 20 to 30, row 1 (0 to 16) is passed over, row 2 is drawn, and row 3,
// starting at 32, ends the loop.
void CodeEdit::paintLineNumbers(QPaintEvent* event)
{
    QPainter painter(lineNumberArea);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    const int cursorBlock = textCursor().blockNumber();
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    const int width = lineNumberArea->width() - kCodeEditGutterRightMargin;
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top()) {
            painter.setPen(
                palette().color(block.blockNumber() == cursorBlock ? QPalette::Text : QPalette::PlaceholderText));
            painter.drawText(0, top, width, fontMetrics().height(), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        }
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
    }
}

void CodeEdit::highlightCurrentLine()
{
    QTextEdit::ExtraSelection line;
    QColor tint = palette().color(QPalette::Highlight);
    tint.setAlpha(kCodeEditLineTintAlpha);
    line.format.setBackground(tint);
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = textCursor();
    line.cursor.clearSelection();
    setExtraSelections({line});
    lineNumberArea->update();
}

bool CodeEdit::event(QEvent* e)
{
    // The Save keys reach keyPressEvent here rather than a window-wide shortcut.
    if (e->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Save)) {
        e->accept();
        return true;
    }
    return QPlainTextEdit::event(e);
}

void CodeEdit::keyPressEvent(QKeyEvent* e)
{
    QAbstractItemView* popup = completer_->popup();
    const int key = e->key();
    const bool returnKey = key == Qt::Key_Return || key == Qt::Key_Enter;
    // The popup passes its keys to the editor before using them. Left unaccepted, these go back to
    // the completer, which chooses the current row or closes.
    if (popup->isVisible() && (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab || returnKey)) {
        e->ignore(); // the completer's
        return;
    }
    if (key == Qt::Key_Space && (e->modifiers() & Qt::ControlModifier)) {
        showCompletions(true);
        return;
    }
    if (e->matches(QKeySequence::Save)) {
        saveOrWarn();
        return;
    }
    // Stops here because the edits below go through QTextCursor and insertPlainText(), which a
    // read-only state does not hold back. The base class still handles moving and copying.
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    if (key == Qt::Key_Tab && e->modifiers() == Qt::NoModifier) {
        insertPlainText(kCodeEditIndentText);
        return;
    }
    if (returnKey) {
        // A real new line (Shift+Return would otherwise make a soft break, which is
        // no line of the file), indented as the line it splits, one step deeper
        // after an opening brace.
        QTextCursor cursor = textCursor();
        const QString line = cursor.block().text();
        QString indent = line.left(std::distance(line.cbegin(), std::find_if(line.cbegin(), line.cend(), [](QChar c) {
                                                     return c != QLatin1Char(' ') && c != QLatin1Char('\t');
                                                 })));
        // A line "    if (x) {" has an indent of 4, so the new line starts with 8 spaces.
        if (line.trimmed().endsWith(QLatin1Char('{'))) {
            indent += kCodeEditIndentText;
        }
        cursor.insertText(QLatin1Char('\n') + indent);
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    if (key == Qt::Key_BraceRight) {
        QTextCursor cursor = textCursor();
        const QString left = cursor.block().text().left(cursor.positionInBlock());
        // With 8 spaces before the cursor 4 go, and the base class then types the brace after the
        // other 4. A selection, other text before the cursor or fewer than 4 spaces leaves the
        // indentation alone.
        if (!cursor.hasSelection() && left.trimmed().isEmpty() && left.endsWith(kCodeEditIndentText)) {
            cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, kCodeEditIndent);
            cursor.removeSelectedText();
            setTextCursor(cursor);
        }
    }

    // The character has to be in the document first, since showCompletions() reads the text left
    // of the cursor.
    QPlainTextEdit::keyPressEvent(e);
    const QString typed = e->text();
    const bool wordCharacter =
        !typed.isEmpty() && (typed.front().isLetterOrNumber() || typed.front() == QLatin1Char('_'));
    const bool trigger = typed == QLatin1String(".") || typed == QLatin1String(":") || typed == QLatin1String(">");
    const bool chord = (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
    // A lone ":" or ">" also asks; completionContext() then finds nothing to offer until "Key::"
    // or "->" is complete. Backspace refreshes an open popup but does not open one.
    if (!chord && (wordCharacter || trigger || (key == Qt::Key_Backspace && popup->isVisible()))) {
        showCompletions(false);
    } else if (popup->isVisible() && key != Qt::Key_Shift) {
        // A space or semicolon ends the word and closes the popup; Shift is spared because it
        // comes before a capital or an underscore.
        popup->hide();
    }
}

void CodeEdit::showCompletions(bool forced)
{
    QAbstractItemView* popup = completer_->popup();
    if (isReadOnly()) {
        popup->hide();
        return;
    }
    const QTextCursor cursor = textCursor();
    const QString left = cursor.block().text().left(cursor.positionInBlock());
    const CompletionContext context = completionContext(left, forced);
    if (!context.offered) {
        popup->hide();
        return;
    }
    const std::vector<CompletionCandidate> candidates = completionCandidates(context, toPlainText());
    completionModel->clear();
    for (const CompletionCandidate& candidate : candidates) {
        auto* item = new QStandardItem(candidate.display);
        item->setData(candidate.name, kCompletionNameRole);
        item->setData(candidate.insert, kCompletionInsertRole);
        item->setToolTip(candidate.doc);
        item->setEditable(false);
        completionModel->appendRow(item);
    }
    completionStart = cursor.position() - static_cast<int>(context.prefix.size());
    completer_->setCompletionPrefix(context.prefix);

    const int count = completer_->completionCount();
    // Taken from the completer's filtered model, the one the popup shows, rather than from
    // completionModel.
    const QModelIndex first = completer_->completionModel()->index(0, 0);
    // A popup holding just the word already typed would add nothing and would take the next Return
    // from the editor.
    const bool onlyTheTypedWord = count == 1 && first.data(kCompletionNameRole).toString() == context.prefix;
    if (count == 0 || (onlyTheTypedWord && !forced)) {
        popup->hide();
        return;
    }
    popup->setCurrentIndex(first);
    QRect area = cursorRect();
    area.setWidth(std::min(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width() + 8,
                           kCodeEditPopupMaxWidth));
    completer_->complete(area);
}

void CodeEdit::insertCompletion(const QModelIndex& index)
{
    const QString insert = index.data(kCompletionInsertRole).toString();
    if (insert.isEmpty() || isReadOnly()) {
        return;
    }
    QTextCursor cursor = textCursor();
    // The prefix lies between completionStart and the cursor on the cursor's line; a
    // start left behind by later edits is kept on that line.
    const int start = std::clamp(completionStart, cursor.block().position(), cursor.position());
    // Selecting back to the start makes insertText() replace the prefix, so its case is corrected
    // too: with "getk" typed, choosing "GetKey" leaves "GetKey".
    cursor.setPosition(start, QTextCursor::KeepAnchor);
    cursor.insertText(insert);
    if (completionCursorInside(insert, index.data(Qt::DisplayRole).toString())) {
        cursor.movePosition(QTextCursor::Left);
    }
    setTextCursor(cursor);
}

} // namespace orvane::editor
