/*
 * Runs the game export from the first question to the final report. The dialog offers the
 * installed targets and takes a folder; the choice becomes an app::GameExport request, which
 * app::exportGame() carries out. Saving the scene comes first because the export reads it from
 * disk. A refusal or failure on the way ends the export, and only a finished one reaches the
 * report with its collected warnings.
 */
#include <orvane/editor/EditorWindow.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QUndoStack>

#include <orvane/appcommon/FileDialogs.h>
#include <orvane/appcommon/FormPieces.h>
#include <orvane/appcommon/GameExport.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>

#include "ExportReport.h"
#include "ScriptBuilds.h"

namespace orvane::editor {

namespace {

// The platforms an export can be for; those the installation lacks are listed disabled.
const char* const kExportPlatforms[] = {"linux-x64", "windows-x64"};

// An item's data is the platform id if its target is installed and an empty string if not. With
// only linux-x64 installed, the list holds linux-x64 with its id, then windows-x64 disabled and
// without one. The caller relies on the empty data to recognise a platform it can't export.
QComboBox* makePlatformCombo(const std::vector<app::ExportTarget>& targets, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    for (const app::ExportTarget& target : targets) {
        const QString id = QString::fromStdString(target.platform);
        combo->addItem(exportPlatformLabel(id), id);
    }
    // A combo box uses a QStandardItemModel by default, and disabling a single item needs that
    // type. If the cast gave null, the item would stay selectable, but its empty data would still
    // end the export.
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    for (const char* platform : kExportPlatforms) {
        if (std::any_of(targets.begin(), targets.end(),
                        [platform](const app::ExportTarget& target) { return target.platform == platform; })) {
            continue;
        }
        combo->addItem(EditorWindow::tr("%1 (add its build support in the Orvane Hub)")
                           .arg(exportPlatformLabel(QString::fromLatin1(platform))),
                       QString());
        if (model != nullptr) {
            model->item(combo->count() - 1)->setEnabled(false);
        }
    }
    return combo;
}

} // namespace

void EditorWindow::exportGameDialog()
{
    const QString title = tr("Export Game");
    // A scene without a path has never been saved, so it is asked about even when it has no
    // changes. Answering No goes on with what is on disk.
    if (context_.isDirty() || !context_.undoStack().isClean() || scenePath().isEmpty()) {
        const auto answer =
            QMessageBox::question(this, title, tr("The exported game uses the saved scene. Save it now?"),
                                  QMessageBox::Yes | QMessageBox::No);
        // The export would take the older file on disk as if it were what the user saw.
        if (answer == QMessageBox::Yes && !saveScene()) {
            return;
        }
    }

    // The same list fills the combo box and later supplies the runtime folder, so the platform
    // chosen is looked up among the targets that were offered.
    const std::vector<app::ExportTarget> targets = app::exportTargets(exportInstallRoot);
    QDialog dialog(this);
    dialog.setWindowTitle(title);
    auto* form = new QFormLayout(&dialog);
    QComboBox* platforms = makePlatformCombo(targets, &dialog);
    platforms->setObjectName(QStringLiteral("exportPlatform"));
    form->addRow(tr("Platform"), platforms);
    auto* folderRow = new QHBoxLayout;
    auto* folder = new QLineEdit(&dialog);
    folder->setObjectName(QStringLiteral("exportFolder"));
    folder->setPlaceholderText(tr("An empty or new folder"));
    auto* browse = new QPushButton(tr("Browse…"), &dialog);
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(browse);
    form->addRow(tr("Folder"), folderRow);
    QLabel* note = app::mutedLabel(tr("Hub > Editors > Build Support adds the other platform to this editor version."));
    note->setWordWrap(true);
    form->addRow(note);
    QDialogButtonBox* buttons = app::okCancelButtons(dialog, tr("Export"));
    QPushButton* exportButton = buttons->button(QDialogButtonBox::Ok);
    // The folder field starts empty and textChanged fires only on a change, so the button's first
    // state has to be set by hand.
    exportButton->setEnabled(false);
    form->addRow(buttons);

    connect(browse, &QPushButton::clicked, &dialog, [&dialog, folder] {
        const QString chosen = app::askFolder(&dialog, tr("Export Game To (an empty folder)"));
        if (!chosen.isEmpty()) {
            folder->setText(chosen);
        }
    });
    // Text made of spaces alone counts as empty, matching the trimming done when the folder is
    // read below.
    connect(folder, &QLineEdit::textChanged, exportButton,
            [exportButton](const QString& text) { exportButton->setEnabled(!text.trimmed().isEmpty()); });
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }

    const QString platform = platforms->currentData().toString();
    const QString outputDir = folder->text().trimmed();
    // With no target installed, the current item can be one of the disabled ones, whose data is
    // empty. The export then ends without a message.
    if (platform.isEmpty() || outputDir.isEmpty()) {
        return;
    }
    const std::string platformId = platform.toStdString();
    // Only an export for the platform the editor runs on asks about the scripts. On linux-x64,
    // choosing windows-x64 skips readyForExport() altogether.
    if (platformId == app::hostPlatform() && !scripts_->readyForExport()) {
        return;
    }

    std::vector<std::string> notes;
    app::GameExport request;
    request.project = project_.rootDir();
    request.name = project_.name();
    request.outputDir = app::toPath(outputDir);
    // A non-empty id can only have come from this list, so a target matches and runtimeDir gets
    // set.
    for (const app::ExportTarget& target : targets) {
        if (target.platform == platformId) {
            request.runtimeDir = target.runtimeDir;
        }
    }
    request.platform = platformId;
    // The request holds only a pointer to notes, so the vector has to outlive the exportGame()
    // call; it is read after the call for the report.
    request.warnings = &notes;
    const auto exported = app::exportGame(request);
    if (!exported) {
        app::showPlainMessage(this, QMessageBox::Critical, tr("Export failed"),
                              QString::fromStdString(exported.error().message));
        return;
    }

    QStringList noteTexts;
    for (const std::string& text : notes) {
        noteTexts << QString::fromStdString(text);
    }
    const QString report =
        exportReport(QString::fromStdString(app::hostPlatform()), platform, app::toQString(*exported), noteTexts);
    // Notes don't make the export fail. They turn the same report from an information box into a
    // warning.
    if (noteTexts.isEmpty()) {
        app::showPlainMessage(this, QMessageBox::Information, title, report);
    } else {
        app::showPlainMessage(this, QMessageBox::Warning, title, report);
    }
}

} // namespace orvane::editor
