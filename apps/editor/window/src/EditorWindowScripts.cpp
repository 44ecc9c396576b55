#include <orvane/editor/EditorWindow.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStatusBar>
#include <QUrl>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/ScriptBuilder.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/core/Log.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/script/ScriptModule.h>

#include "PlayMode.h"
#include "WindowLayout.h"

namespace orvane::editor {

namespace {

constexpr const char* kScriptsCategory = "Script";
constexpr int kScriptResultMs = 4000;
constexpr int kScriptFailureMs = 8000;
constexpr qsizetype kBuildLogTailChars = 1500;

// The end of a build log, where the compiler's last errors are; the cut never leaves
// half of a character that takes two UTF-16 units.
QString buildLogTail(const QString& log)
{
    const QString trimmed = log.trimmed();
    if (trimmed.size() <= kBuildLogTailChars) {
        return trimmed;
    }
    qsizetype from = trimmed.size() - kBuildLogTailChars;
    if (trimmed.at(from).isLowSurrogate()) {
        ++from;
    }
    return trimmed.mid(from);
}

Result<std::shared_ptr<ScriptModule>> loadGameLibrary(const app::ScriptBuilder& builder)
{
    return ScriptModule::load(app::toPath(builder.libraryPath()), app::toPath(builder.loadDir()));
}

} // namespace

void EditorWindow::setUpScripts()
{
    delete scriptBuilder_;
    scriptBuilder_ = new app::ScriptBuilder(app::toQString(project_.rootDir()), this);
    connect(scriptBuilder_, &app::ScriptBuilder::buildStarted, this, [this] {
        statusBar()->showMessage(tr("Building scripts…"));
        codeEditor_->setBuilding();
    });
    // The code editor lists the compiler's messages before the window reports.
    connect(scriptBuilder_, &app::ScriptBuilder::buildFinished, codeEditor_, &CodeEditorPanel::setBuildResult);
    connect(scriptBuilder_, &app::ScriptBuilder::buildFinished, this, &EditorWindow::onScriptsBuilt);
    connect(codeEditor_, &CodeEditorPanel::buildRequested, this, &EditorWindow::buildScripts, Qt::UniqueConnection);
    connect(contentBrowser_, &ContentBrowserPanel::newBehaviourRequested, this, &EditorWindow::newBehaviour,
            Qt::UniqueConnection);
    scriptBuilder_->setWatching(true);

    if (!scriptBuilder_->hasScripts()) {
        return;
    }
    // A library of an earlier session runs at once; the build below replaces it with
    // one of the current sources.
    if (QFileInfo::exists(scriptBuilder_->libraryPath())) {
        if (auto loaded = loadGameLibrary(*scriptBuilder_)) {
            gameLibrary_ = std::move(*loaded);
        } else {
            log::warn(kScriptsCategory, "{}", loaded.error().message);
        }
    }
    scriptBuilder_->build();
}

void EditorWindow::onScriptsBuilt(bool ok, const QString& log)
{
    if (!ok) {
        statusBar()->showMessage(tr("Script build failed - see the Console"), kScriptFailureMs);
        log::error(kScriptsCategory, "build failed:\n{}", buildLogTail(log).toStdString());
        return;
    }
    auto loaded = loadGameLibrary(*scriptBuilder_);
    if (!loaded) {
        statusBar()->showMessage(tr("Scripts built but could not be loaded - see the Console"), kScriptFailureMs);
        log::error(kScriptsCategory, "{}", loaded.error().message);
        return;
    }
    // The previous library stays loaded while anything still holds it.
    gameLibrary_ = std::move(*loaded);
    if (playMode_->swapLibrary(gameLibrary_)) {
        statusBar()->showMessage(tr("Scripts reloaded (%1 behaviours running)").arg(simulation()->scriptInstances()),
                                 kScriptResultMs);
        return;
    }
    statusBar()->showMessage(tr("Scripts built: %1 behaviours").arg(gameLibrary_->names().size()), kScriptResultMs);
}

void EditorWindow::newBehaviour()
{
    bool accepted = false;
    const QString name = QInputDialog::getText(this, tr("New Behaviour"), tr("Class name (C++ identifier):"),
                                               QLineEdit::Normal, QStringLiteral("MyBehaviour"), &accepted)
                             .trimmed();
    if (!accepted || name.isEmpty()) {
        return;
    }
    QString error;
    if (!scriptBuilder_->createBehaviour(name, &error)) {
        QMessageBox::warning(this, tr("New Behaviour"), error);
        return;
    }
    const QString path = QDir(scriptBuilder_->scriptsDir()).filePath(name + QStringLiteral(".cpp"));
    log::info(kScriptsCategory, "created {}", path.toStdString());
    openCode(path, 0);
    scriptBuilder_->build();
}

void EditorWindow::openCode(const QString& path, int line)
{
    codeEditor_->openFile(path, line);
    revealDock(layout_->dockOf(codeEditor_));
}

void EditorWindow::buildScripts()
{
    if (scriptBuilder_ != nullptr) {
        scriptBuilder_->build();
    }
}

void EditorWindow::openScriptsFolder()
{
    if (scriptBuilder_ == nullptr) {
        return;
    }
    const QString folder = scriptBuilder_->scriptsDir();
    if (!QDir().mkpath(folder)) {
        log::warn(kScriptsCategory, "cannot create {}", folder.toStdString());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace orvane::editor
