/*
 * Ties the script builder to the window: build signals become status bar messages and log lines,
 * and a successful build becomes a loaded module. Builds requested by the menu, the code editor, a
 * new behaviour or start() all end in built(), which loads the library and offers it to the
 * running game through swapRunning. The current module is replaced only after a load has
 * succeeded, so the failure paths return with the former one still in place. Before an export,
 * readyForExport() asks the builder and the disk about the library.
 */
#include "ScriptBuilds.h"

#include <utility>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QUrl>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/ScriptBuilder.h>
#include <orvane/core/Log.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/script/ScriptModule.h>

#include "WindowActions.h"

namespace orvane::editor {

namespace {

constexpr const char* kScriptsCategory = "Script";
constexpr int kScriptResultMs = 4000;
constexpr int kScriptFailureMs = 8000;
// Counted in UTF-16 units, not lines, so the tail may begin in the middle of a line.
constexpr qsizetype kBuildLogTailChars = 1500;

// The end of a build log, where the compiler's last errors are; the cut never leaves
// half of a character that takes two UTF-16 units.
QString buildLogTail(const QString& log)
{
    // Trimming comes first, so blank lines at the end of the log don't use up the limit.
    const QString trimmed = log.trimmed();
    if (trimmed.size() <= kBuildLogTailChars) {
        return trimmed;
    }
    // A trimmed log of 2000 units gives from = 500 and keeps units 500 to 1999; if unit 500 is a
    // low surrogate, the tail starts at 501 and has 1499 units.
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

// Ownership follows the QObject parents: the window owns this object, which owns the builder, so
// neither is deleted by hand.
ScriptBuilds::ScriptBuilds(QMainWindow& window, const std::filesystem::path& projectRoot, CodeEditorPanel& code,
                           ContentBrowserPanel& content, Hooks hooks)
    : QObject(&window),
      window_(window),
      code_(code),
      hooks_(std::move(hooks)),
      builder_(new app::ScriptBuilder(app::toQString(projectRoot), this))
{
    connect(builder_, &app::ScriptBuilder::buildStarted, this, [this] {
        window_.statusBar()->showMessage(tr("Building scripts…"));
        code_.setBuilding();
    });
    // The code editor lists the compiler's messages before the window reports.
    connect(builder_, &app::ScriptBuilder::buildFinished, &code_, &CodeEditorPanel::setBuildResult);
    // Qt calls directly connected slots in the order of connection, so this line has to stay below
    // the one for setBuildResult.
    connect(builder_, &app::ScriptBuilder::buildFinished, this, &ScriptBuilds::built);
    connect(&code_, &CodeEditorPanel::buildRequested, builder_, &app::ScriptBuilder::build);
    connect(&content, &ContentBrowserPanel::newBehaviourRequested, this, &ScriptBuilds::newBehaviour);
}

void ScriptBuilds::registerActions(WindowActions& actions)
{
    actions.add({.id = "scripts.newBehaviour",
                 .text = tr("New Behaviour…"),
                 .icon = "plus",
                 .menu = "scripts.make",
                 .handler = [this] { newBehaviour(); }});
    actions.add({.id = "scripts.build",
                 .text = tr("Build Scripts"),
                 .keys = QKeySequence(tr("Ctrl+B")),
                 .menu = "scripts.make",
                 .handler = [this] { builder_->build(); }});
    actions.add({.id = "scripts.openFolder",
                 .text = tr("Open Scripts Folder"),
                 .icon = "folder",
                 .menu = "scripts.folder",
                 .handler = [this] { openScriptsFolder(); }});
}

void ScriptBuilds::start()
{
    // Comes before the check for scripts, so that a project with none yet is watched too.
    builder_->setWatching(true);
    if (!builder_->hasScripts()) {
        return;
    }
    // A library of an earlier session runs at once; the build below replaces it with
    // one of the current sources.
    if (QFileInfo::exists(builder_->libraryPath())) {
        // A failure here is only a warning in the log, because the build that follows brings
        // another library.
        if (auto loaded = loadGameLibrary(*builder_)) {
            library_ = std::move(*loaded);
        } else {
            log::warn(kScriptsCategory, "{}", loaded.error().message);
        }
    }
    builder_->build();
}

void ScriptBuilds::built(bool ok, const QString& log)
{
    if (!ok) {
        window_.statusBar()->showMessage(tr("Script build failed - see the Console"), kScriptFailureMs);
        log::error(kScriptsCategory, "build failed:\n{}", buildLogTail(log).toStdString());
        return;
    }
    auto loaded = loadGameLibrary(*builder_);
    if (!loaded) {
        window_.statusBar()->showMessage(tr("Scripts built but could not be loaded - see the Console"),
                                         kScriptFailureMs);
        log::error(kScriptsCategory, "{}", loaded.error().message);
        return;
    }
    // The previous library stays loaded while anything still holds it.
    library_ = std::move(*loaded);
    // An empty optional means no game is running. Zero is still a value: a running game without
    // behaviours reports "0 behaviours running", not the number built.
    if (const std::optional<std::size_t> running = hooks_.swapRunning(library_)) {
        window_.statusBar()->showMessage(tr("Scripts reloaded (%1 behaviours running)").arg(*running), kScriptResultMs);
        return;
    }
    window_.statusBar()->showMessage(tr("Scripts built: %1 behaviours").arg(library_->names().size()), kScriptResultMs);
}

void ScriptBuilds::newBehaviour()
{
    bool accepted = false;
    const QString name = QInputDialog::getText(&window_, tr("New Behaviour"), tr("Class name (C++ identifier):"),
                                               QLineEdit::Normal, QStringLiteral("MyBehaviour"), &accepted)
                             .trimmed();
    // Cancel and a name of nothing but spaces both end here without a message.
    if (!accepted || name.isEmpty()) {
        return;
    }
    QString error;
    // The name isn't checked here; when createBehaviour refuses, its own error text goes into the
    // box.
    if (!builder_->createBehaviour(name, &error)) {
        app::showPlainMessage(&window_, QMessageBox::Warning, tr("New Behaviour"), error);
        return;
    }
    // Derived from the name again, not returned by createBehaviour, so both must agree on the
    // file: "Door" is opened as Door.cpp in the scripts folder.
    const QString path = QDir(builder_->scriptsDir()).filePath(name + QStringLiteral(".cpp"));
    log::info(kScriptsCategory, "created {}", path.toStdString());
    openCode(path, 0);
    builder_->build();
}

void ScriptBuilds::openCode(const QString& path, int line)
{
    code_.openFile(path, line);
    hooks_.revealCode();
}

void ScriptBuilds::openScriptsFolder()
{
    const QString folder = builder_->scriptsDir();
    // mkpath also succeeds when the folder exists, so this creates it on first use and stops only
    // on a real failure.
    if (!QDir().mkpath(folder)) {
        log::warn(kScriptsCategory, "cannot create {}", folder.toStdString());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool ScriptBuilds::readyForExport()
{
    // A build in progress may be writing the library the export would copy.
    if (builder_->busy()) {
        QMessageBox::warning(&window_, tr("Export Game"), tr("Wait for the script build to finish, then export."));
        return false;
    }
    // A project without scripts passes with no library. The test looks at the file on disk, not at
    // library_.
    if (builder_->hasScripts() && !QFileInfo::exists(builder_->libraryPath())) {
        QMessageBox::warning(&window_, tr("Export Game"), tr("Build the scripts first (Scripts > Build Scripts)."));
        return false;
    }
    return true;
}

} // namespace orvane::editor
