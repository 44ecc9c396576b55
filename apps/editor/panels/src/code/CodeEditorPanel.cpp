/*
 * Shows one tab per open source file above a list of build messages, with buttons and a status
 * line on top. Files come in through openFile, which reuses the tab of a file already open; the
 * editors' signals then keep the tab titles, the status line and the dirty flag up to date. A
 * build first saves the modified tabs and is then only requested by signal. Its outcome comes back
 * through setBuilding and setBuildResult, and activating a listed message leads into openFile
 * again. These paths share the status line, so savedShown_ remembers which editor a "Saved" text
 * belongs to.
 */
#include <orvane/panels/CodeEditorPanel.h>

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <orvane/appcommon/ElidedLabel.h>
#include <orvane/appcommon/FormPieces.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/Questions.h>
#include <orvane/appcommon/Theme.h>

#include "BuildDiagnostics.h"
#include "CodeEdit.h"

namespace orvane::editor {
namespace {

constexpr int kCodePanelSpacing = 2;
// Characters kept from the end of the log when a build fails without a parsed error.
constexpr int kCodePanelConsoleTail = 300;
// The editors' share of the splitter against the diagnostics' share.
constexpr int kCodePanelEditorShare = 4;
constexpr int kCodePanelDiagnosticsShare = 1;
// With shares of 4 and 1 the diagnostics may take up to one fifth of the splitter's height.
constexpr int kCodePanelShares = kCodePanelEditorShare + kCodePanelDiagnosticsShare;
// Holds an empty string when the message's file does not exist; activating such a row does
// nothing.
constexpr int kDiagnosticPathRole = Qt::UserRole;
constexpr int kDiagnosticLineRole = Qt::UserRole + 1;

// Two spellings name one file when they lead to the same place: through links for a
// file that exists, else by the cleaned absolute path.
QString codeFileKey(const QString& path)
{
    const QFileInfo info(path);
    // Empty for a file that does not exist, which is what selects the cleaned absolute path below.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString codeFileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

CodeEditorPanel::CodeEditorPanel(QString projectRoot, QWidget* parent)
    : DocumentPanel(parent),
      projectRoot_(std::move(projectRoot))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kCodePanelSpacing, kCodePanelSpacing, kCodePanelSpacing, kCodePanelSpacing);
    layout->setSpacing(kCodePanelSpacing);

    auto* row = new QHBoxLayout;
    auto* saveButton = new QPushButton(app::theme::icon(QStringLiteral("save")), tr("Save"), this);
    saveButton->setObjectName(QStringLiteral("save"));
    saveButton->setToolTip(tr("Save the open file (Ctrl+S); saving a script rebuilds the game"));
    auto* buildButton = new QPushButton(tr("Build Scripts"), this);
    buildButton->setObjectName(QStringLiteral("build"));
    statusLabel = new app::ElidedLabel({}, Qt::ElideRight, this);
    statusLabel->setObjectName(QStringLiteral("status"));
    statusLabel->setProperty(app::theme::kMuted, true);
    placementButton = new QPushButton(this);
    placementButton->setObjectName(QStringLiteral("placement"));
    // Gives the button its first text and tooltip, so the button has to exist by now.
    setInMainArea(false);
    row->addWidget(saveButton);
    row->addWidget(buildButton);
    row->addWidget(statusLabel, 1);
    row->addWidget(placementButton);
    layout->addLayout(row);
    // On a line of its own, wrapped: beside the buttons the status line is too narrow
    // for it in a bottom dock.
    hintLabel =
        app::mutedLabel(tr("Open a script from the Content Browser (Scripts folder) or Scripts > New Behaviour."));
    hintLabel->setObjectName(QStringLiteral("hint"));
    hintLabel->setWordWrap(true);
    layout->addWidget(hintLabel);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setTabsClosable(true);
    tabs->setMovable(true);
    tabs->setDocumentMode(true);

    diagnostics = new QListWidget(this);
    diagnostics->setObjectName(QStringLiteral("diagnostics"));
    diagnostics->setToolTip(tr("Double-click a message to go to its line"));
    // Shown only while the last build left something to list, so that in the short
    // bottom dock the editors keep the height an empty list would hold.
    diagnostics->hide();

    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(tabs);
    splitter->addWidget(diagnostics);
    // Stretch factors share out later changes of height; fitDiagnostics sets the actual sizes when
    // there are messages to show.
    splitter->setStretchFactor(0, kCodePanelEditorShare);
    splitter->setStretchFactor(1, kCodePanelDiagnosticsShare);
    layout->addWidget(splitter, 1);

    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (CodeEdit* editor = current()) {
            editor->saveOrWarn();
        }
    });
    connect(buildButton, &QPushButton::clicked, this, &CodeEditorPanel::buildScripts);
    connect(placementButton, &QPushButton::clicked, this, &CodeEditorPanel::placementToggled);
    connect(tabs, &QTabWidget::tabCloseRequested, this, &CodeEditorPanel::closeTab);
    connect(tabs, &QTabWidget::currentChanged, this, &CodeEditorPanel::followShownTab);
    // No tab change has been signalled yet, so the empty state, with the hint visible and the
    // status blank, is set by hand. It needs the tabs and both labels to exist.
    followShownTab();
    connect(diagnostics, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QString path = item->data(kDiagnosticPathRole).toString();
        if (!path.isEmpty()) {
            openFile(path, item->data(kDiagnosticLineRole).toInt());
        }
    });
}

CodeEditorPanel::~CodeEditorPanel() = default;

// Compares file keys before creating an editor, so a file reached through a link or another
// spelling does not get a second editor with its own diverging text. A line below 1 means no jump.
// Returns nullptr when the editor reports an open error.
CodeEdit* CodeEditorPanel::openFile(const QString& path, int line)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString key = codeFileKey(absolute);
    for (int index = 0; index < tabs->count(); ++index) {
        auto* editor = qobject_cast<CodeEdit*>(tabs->widget(index));
        // The key is worked out afresh for each tab, because an editor's path can change when it
        // is saved under another name.
        if (editor != nullptr && codeFileKey(editor->path()) == key) {
            tabs->setCurrentIndex(index);
            if (line >= 1) {
                editor->goToLine(line, 1);
            }
            return editor;
        }
    }

    // Has no parent until addTab takes it, so the failure branch must delete it itself.
    auto* editor = new CodeEdit(absolute, projectRoot_);
    if (const QString error = editor->openError(); !error.isEmpty()) {
        delete editor;
        setStatus(error);
        app::showPlainMessage(this, QMessageBox::Warning, tr("Open"), error);
        return nullptr;
    }
    const int index = tabs->addTab(editor, codeFileName(absolute));
    tabs->setTabToolTip(index, app::plainToolTip(absolute));
    // The first tab becomes current on being added, later ones through this call; either way
    // followShownTab runs and hides the hint.
    tabs->setCurrentIndex(index);
    // Fires when the modified flag flips, not on every keystroke, so the star in the title and the
    // dirty flag are refreshed only at those moments.
    connect(editor->document(), &QTextDocument::modificationChanged, this, [this, editor](bool modified) {
        updateTabTitle(editor);
        refreshDirty();
        // Edited again, the file no longer holds what the line says was saved.
        if (modified && savedShown_ == editor) {
            setStatus({});
        }
    });
    connect(editor, &CodeEdit::saved, this, [this, editor](const QString& saved) {
        // Saved under another name, the tab names the file it now edits.
        tabs->setTabToolTip(tabs->indexOf(editor), app::plainToolTip(saved));
        updateTabTitle(editor);
        // Passing the editor ties the text to it: editing that file, showing another tab or
        // closing this one clears the line.
        setStatus(tr("Saved %1").arg(codeFileName(saved)), editor);
    });
    if (line >= 1) {
        editor->goToLine(line, 1);
    }
    return editor;
}

// Changes the text and savedShown_ together, so the pointer belongs to the text now shown and not
// to an earlier one.
void CodeEditorPanel::setStatus(const QString& text, CodeEdit* saved)
{
    statusLabel->setText(text);
    savedShown_ = saved;
}

// Runs whenever the current tab changes. A text with no editor behind it, where savedShown_ is
// null, stays while tabs remain open.
void CodeEditorPanel::followShownTab()
{
    const bool empty = tabs->count() == 0;
    hintLabel->setVisible(empty);
    // A save is told about beside its own tab, and nothing is left to tell about once
    // the last tab closed.
    if (empty || (savedShown_ != nullptr && savedShown_ != current())) {
        setStatus({});
    }
}

void CodeEditorPanel::updateTabTitle(CodeEdit* editor)
{
    // Looked up on each call, because the user can drag tabs to other places and an index kept
    // from earlier could name another file.
    const int index = tabs->indexOf(editor);
    if (index < 0) {
        return;
    }
    const QString name = codeFileName(editor->path());
    tabs->setTabText(index, editor->document()->isModified() ? name + QStringLiteral(" *") : name);
}

CodeEdit* CodeEditorPanel::current() const
{
    // Null when no tab is open, so callers have to check.
    return qobject_cast<CodeEdit*>(tabs->currentWidget());
}

// Returns false when the tab stays open: the index holds no editor, the user cancelled, or the
// save that was asked for failed.
bool CodeEditorPanel::closeTab(int index)
{
    auto* editor = qobject_cast<CodeEdit*>(tabs->widget(index));
    if (editor == nullptr) {
        return false;
    }
    if (editor->document()->isModified()) {
        switch (
            app::askSaveDiscardCancel(this, tr("Close"), tr("Save changes to %1?").arg(codeFileName(editor->path())))) {
        case app::UnsavedAnswer::Save:
            // A failed save keeps the tab, since closing it would lose the text the user chose to
            // keep.
            if (!editor->saveOrWarn()) {
                return false;
            }
            break;
        case app::UnsavedAnswer::Discard:
            break;
        case app::UnsavedAnswer::Cancel:
            return false;
        }
    }
    // Cleared before the delete, so savedShown_ is not left pointing at a destroyed editor.
    if (savedShown_ == editor) {
        setStatus({});
    }
    // removeTab takes the page out without destroying it, hence the delete that follows.
    tabs->removeTab(index);
    delete editor;
    // Comes after the removal, because a discarded editor is still marked modified until it is
    // gone.
    refreshDirty();
    return true;
}

// Emits only when the state differs from the one last reported, so it can be called after any
// change. dirty_ is stored before the signal, so a slot that leads back here does not emit twice.
void CodeEditorPanel::refreshDirty()
{
    if (const bool dirty = isDirty(); dirty != dirty_) {
        dirty_ = dirty;
        emit dirtyChanged(dirty);
    }
}

// Carries on after a failure, so one file that cannot be written does not keep the others from
// being saved. The failures come back as bare file names for buildScripts to list in one message.
QStringList CodeEditorPanel::saveModified()
{
    QStringList failed;
    for (int index = 0; index < tabs->count(); ++index) {
        auto* editor = qobject_cast<CodeEdit*>(tabs->widget(index));
        if (editor != nullptr && editor->document()->isModified() && !editor->save()) {
            failed << codeFileName(editor->path());
        }
    }
    return failed;
}

bool CodeEditorPanel::save()
{
    // Also true when nothing was modified.
    return saveModified().isEmpty();
}

void CodeEditorPanel::buildScripts()
{
    // Building the old sources and then reporting success would hide the failure.
    const QStringList failed = saveModified();
    if (!failed.isEmpty()) {
        app::showPlainMessage(
            this, QMessageBox::Warning, tr("Build Scripts"),
            tr("Could not save %1, so the scripts were not built.").arg(failed.join(QStringLiteral(", "))));
        return;
    }
    emit buildRequested();
}

QString CodeEditorPanel::file() const
{
    const CodeEdit* editor = current();
    return editor != nullptr ? editor->path() : QString();
}

// Gives full paths in tab order, unlike saveModified, which gives bare names.
QStringList CodeEditorPanel::unsavedFiles() const
{
    QStringList files;
    for (int index = 0; index < tabs->count(); ++index) {
        auto* editor = qobject_cast<CodeEdit*>(tabs->widget(index));
        if (editor != nullptr && editor->document()->isModified()) {
            files << editor->path();
        }
    }
    return files;
}

int CodeEditorPanel::openFileCount() const
{
    return tabs->count();
}

int CodeEditorPanel::diagnosticCount() const
{
    // Includes the log row that setBuildResult adds when a build fails without a parsed error.
    return diagnostics->count();
}

// Leaves the messages of the previous build in the list; setBuildResult clears them.
void CodeEditorPanel::setBuilding()
{
    setStatus(tr("Building scripts\u2026"));
}

// Refills the list from the log, then picks the status from `ok` and the counts. A failed build
// with 2 errors and 3 warnings lists five rows, while its status counts only the 2 errors.
void CodeEditorPanel::setBuildResult(bool ok, const QString& log)
{
    diagnostics->clear();
    int errors = 0;
    for (const BuildDiagnostic& diagnostic : parseDiagnostics(log)) {
        // Created with the list as parent, the item adds itself and belongs to the list, so
        // clear() deletes it. A row reads like "Player.cpp:12  message".
        auto* item = new QListWidgetItem(
            app::theme::icon(diagnostic.error ? QStringLiteral("error") : QStringLiteral("warning")),
            QStringLiteral("%1:%2  %3")
                .arg(codeFileName(diagnostic.file), QString::number(diagnostic.line), diagnostic.message),
            diagnostics);
        item->setData(kDiagnosticPathRole, QFileInfo::exists(diagnostic.file) ? diagnostic.file : QString());
        item->setData(kDiagnosticLineRole, diagnostic.line);
        errors += diagnostic.error ? 1 : 0;
    }
    if (!ok && errors > 0) {
        setStatus(tr("Build failed: %n error(s)", nullptr, errors));
    } else if (!ok) {
        // No parsed error explains the failure, so the end of the log becomes a row. It carries no
        // path, and activating it opens nothing.
        setStatus(tr("Build failed - see the Console"));
        new QListWidgetItem(app::theme::icon(QStringLiteral("error")), log.trimmed().right(kCodePanelConsoleTail),
                            diagnostics);
    } else if (diagnostics->count() == 0) {
        setStatus(tr("Scripts built and loaded"));
    } else {
        setStatus(tr("Scripts built (%n warning(s))", nullptr, diagnostics->count()));
    }
    // Comes last, as the height depends on the final number of rows.
    fitDiagnostics();
}

void CodeEditorPanel::fitDiagnostics()
{
    if (diagnostics->count() == 0) {
        diagnostics->hide();
        return;
    }
    // The list takes the rows it holds, up to its share of the height, and never less
    // than one row: the editors keep the rest.
    const int row = diagnostics->sizeHintForRow(0);
    const int frame = 2 * diagnostics->frameWidth();
    // The splitter respects this minimum, so dragging the handle cannot squeeze the list below one
    // row.
    diagnostics->setMinimumHeight(row + frame);
    diagnostics->show();
    // A hidden panel (a dock tab behind another, where the first build's result
    // usually lands) has no height of its own yet: the list is fitted once it shows.
    fitWhenShown_ = !splitter->isVisible();
    if (fitWhenShown_) {
        return;
    }
    const int total = splitter->height();
    // Multiplied before dividing, as 1 / 5 in integers would be 0. With a height of 400 the share
    // is 80; rows of 18 and a frame of 2 make ten rows want 182 and get 80, while two rows want 38
    // and get 38.
    const int share = total * kCodePanelDiagnosticsShare / kCodePanelShares;
    const int wanted = row * diagnostics->count() + frame;
    const int height = std::max(row + frame, std::min(wanted, share));
    splitter->setSizes({total - height, height});
}

void CodeEditorPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (fitWhenShown_) {
        // After the show has laid the panel out at its real height.
        QTimer::singleShot(0, this, [this] {
            // Checked again because another build result may have fitted the list before the timer
            // ran. If the panel was hidden in the meantime, fitDiagnostics sets the flag again for
            // the next show.
            if (fitWhenShown_) {
                fitDiagnostics();
            }
        });
    }
}

// Changes only the button's wording, which names the move a click asks for and not the present
// place.
void CodeEditorPanel::setInMainArea(bool inMainArea)
{
    placementButton->setText(inMainArea ? tr("Back to Dock") : tr("Open in Main Area"));
    placementButton->setToolTip(inMainArea ? tr("Move the code editor back to its panel")
                                           : tr("Edit code in the middle of the editor, in a tab next to the scene"));
}

} // namespace orvane::editor
