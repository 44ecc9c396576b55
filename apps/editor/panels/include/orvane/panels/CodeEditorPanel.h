#pragma once

// The code dock, a document panel over its open scripts: Save and Build Scripts buttons
// with a status line, one tab per open script (each a code editor, titled with the file
// name and " *" while modified), and the errors and warnings of the last script build,
// each opening its file at its line when activated. The list shows only while it holds
// entries and takes the height they need, up to a fifth, so that the editors keep the
// rest of a short dock. While no script is open, a wrapped hint below the buttons tells
// how to open one. The status line elides rather than widen the panel; it tells of a
// save until the file saved is edited again, another tab is shown or the last tab
// closes, and of the last script build. Build Scripts saves every modified tab first
// and asks for the build only when all of them were written; a failed save is shown,
// never built around. A file is open in one tab at most, whatever path (relative,
// through a link) names it. The owner builds on buildRequested, feeds back setBuilding
// and setBuildResult, and moves the panel on placementToggled. A file that cannot be
// edited as text (binary, too large or with too long a line, not a regular file of the
// project) opens no tab: a warning says why. Main thread only.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <orvane/panels/DocumentPanel.h>
#include <orvane/panels/Export.h>

class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace orvane::editor {

class CodeEdit;

class ORVANE_PANELS_API CodeEditorPanel : public DocumentPanel {
    Q_OBJECT

public:
    // Scripts are read from and written to files inside `projectRoot` only.
    explicit CodeEditorPanel(QString projectRoot, QWidget* parent = nullptr);
    ~CodeEditorPanel() override;

    // Shows the file in its tab, opening one when needed, and goes to `line` when it
    // is 1 or more; null, after a warning, when the file cannot be edited as text.
    CodeEdit* openFile(const QString& path, int line);
    bool open(const QString& path) override { return openFile(path, 0) != nullptr; }
    // Writes every modified tab; false when any write failed (those stay modified).
    bool save() override;
    // The current tab's file.
    QString file() const override;
    bool isDirty() const override { return !unsavedFiles().isEmpty(); }
    QStringList unsavedFiles() const override;
    int openFileCount() const;
    int diagnosticCount() const;

    // "Building scripts…"
    void setBuilding();
    // Lists the build output's diagnostics and says how the build went.
    void setBuildResult(bool ok, const QString& log);
    // Names where the placement button moves the panel.
    void setInMainArea(bool inMainArea);

signals:
    // Build Scripts was pressed and every modified tab was saved.
    void buildRequested();
    void placementToggled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool closeTab(int index);
    // Emits dirtyChanged when a tab's modification or the set of tabs changed it.
    void refreshDirty();
    CodeEdit* current() const;
    // `saved`: the tab whose save the line tells of, until it is edited again.
    void setStatus(const QString& text, CodeEdit* saved = nullptr);
    // The hint while no tab is open, and no save told of beside another tab or once
    // the last tab closed.
    void followShownTab();
    void updateTabTitle(CodeEdit* editor);
    // Saves the modified tabs; the names of those that could not be written.
    QStringList saveModified();
    void buildScripts();
    // Shows the diagnostics list when it holds entries, sized to them, else hides it.
    void fitDiagnostics();

    QString projectRoot_;
    bool dirty_ = false; // isDirty() as last announced
    bool fitWhenShown_ = false; // diagnostics arrived while the panel was hidden
    QTabWidget* tabs = nullptr;
    QSplitter* splitter = nullptr;
    QListWidget* diagnostics = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* hintLabel = nullptr;
    QPointer<CodeEdit> savedShown_;
    QPushButton* placementButton = nullptr;
};

} // namespace orvane::editor
