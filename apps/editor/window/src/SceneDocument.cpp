#include "SceneDocument.h"

#include <filesystem>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/ChangedOnDisk.h>
#include <orvane/appcommon/FileDialogs.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/ProjectPictures.h>
#include <orvane/appcommon/Questions.h>
#include <orvane/core/DisplayText.h>
#include <orvane/core/Log.h>
#include <orvane/core/ProjectPath.h>
#include <orvane/editor/AssetRules.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/DocumentPanel.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/render/CapturedImage.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/scene/SceneSerializer.h>

#include "RenamedSceneFile.h"
#include "SaveFileName.h"
#include "WindowActions.h"

namespace orvane::editor {

namespace {

constexpr int kDocumentStatusMs = 4000;
constexpr VkExtent2D kThumbnailSize{640, 360};
const QString kSceneSuffix = QStringLiteral(".oscene");

std::filesystem::path localPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

// Anything there, a dangling link included (writing would create its target).
bool entryExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Save, Discard or Cancel about the unsaved files of one document, named as the user
// knows them; false when the caller must stop.
bool askToSaveDocument(QWidget* parent, const QString& title, const QStringList& names,
                       const std::function<bool()>& save)
{
    QStringList quoted;
    for (const QString& name : names) {
        quoted << QStringLiteral("'%1'").arg(name);
    }
    switch (
        app::askSaveDiscardCancel(parent, title, SceneDocument::tr("Save changes to %1?").arg(quoted.join(u", ")))) {
    case app::UnsavedAnswer::Save:
        return save();
    case app::UnsavedAnswer::Discard:
        return true;
    case app::UnsavedAnswer::Cancel:
        break;
    }
    return false;
}

// Start-up problems are told once the window shows, at the window.
void warnOnceShown(QMainWindow& window, const QString& title, const QString& text)
{
    QTimer::singleShot(0, &window,
                       [&window, title, text] { app::showPlainMessage(&window, QMessageBox::Warning, title, text); });
}

// The descriptor is the user's file too: it is written only to record the engine that
// saved the project, and then over what its file holds now; a change someone else made
// to it is taken in, never written over. True when the project's values were read
// again.
bool keepDescriptorCurrent(Project& project)
{
    if (!project.isCurrentEngineVersion()) {
        if (auto saved = project.saveChanges([](Project&) {}); !saved) {
            log::warn("Editor", "project descriptor not saved: {}", saved.error().message);
            return false;
        }
        return true;
    }
    Result<bool> reloaded = project.reloadIfChangedOnDisk();
    if (!reloaded) {
        log::warn("Editor", "project descriptor not read again: {}", reloaded.error().message);
        return false;
    }
    return *reloaded;
}

QStringList fileNames(const QStringList& files)
{
    QStringList names;
    for (const QString& file : files) {
        names << QFileInfo(file).fileName();
    }
    return names;
}

} // namespace

SceneDocument::SceneDocument(const WindowContext& where, std::unique_ptr<Scene>& scene, Hooks hooks)
    : QObject(&where.window),
      window_(where.window),
      app_(where.app),
      project_(where.project),
      assets_(where.assets),
      context_(where.context),
      client_(where.client),
      scene_(scene),
      hooks_(std::move(hooks))
{
}

void SceneDocument::registerActions(WindowActions& actions)
{
    actions.add({.id = "scene.new",
                 .text = tr("New Scene"),
                 .keys = standardKey(QKeySequence::New),
                 .menu = "file.scene",
                 .handler = [this] { newScene(); }});
    actions.add({.id = "scene.open",
                 .text = tr("Open Scene…"),
                 .icon = "open",
                 .keys = standardKey(QKeySequence::Open),
                 .menu = "file.scene",
                 .handler = [this] { openDialog(); }});
    actions.add({.id = "scene.save",
                 .text = tr("Save Scene"),
                 .icon = "save",
                 .keys = standardKey(QKeySequence::Save),
                 .menu = "file.scene",
                 .handler = [this] { save(); },
                 .shortcutContext = Qt::ApplicationShortcut});
    actions.add({.id = "scene.saveAs",
                 .text = tr("Save Scene As…"),
                 .keys = standardKey(QKeySequence::SaveAs, QKeySequence(tr("Ctrl+Shift+S"))),
                 .menu = "file.scene",
                 .handler = [this] { saveAs(); }});
}

void SceneDocument::loadDefault()
{
    const std::filesystem::path file = project_.rootDir() / project_.defaultScene();
    const QString path = QString::fromStdString(file.string());
    // A descriptor from elsewhere may name a scene anywhere: bound to that path, the
    // first save would write there.
    if (!project_.defaultSceneInProject()) {
        log::warn("Editor", "default scene '{}' lies outside the project - starting with a new scene",
                  project_.defaultScene());
        startUntitled();
        warnOnceShown(window_, tr("Cannot open scene"),
                      tr("The project names a default scene outside its folder:\n%1\n\nThe editor starts with a "
                         "new scene; nothing is read or written there.")
                          .arg(QString::fromStdString(displayText(project_.defaultScene()))));
        return;
    }
    if (!entryExists(file)) {
        // Nothing there yet: the first save writes the default scene where it belongs.
        log::warn("Editor", "default scene '{}' unavailable - starting with an empty scene", file.string());
        replace(createTemplateScene(ProjectTemplate::Empty), path, orvane::fs::stampOf(file));
        context_.markChangedOutsideHistory();
        return;
    }
    const orvane::fs::FileStamp stamp = orvane::fs::stampOf(file);
    auto loaded = SceneSerializer::load(file);
    if (loaded) {
        replace(std::move(*loaded), path, stamp);
        log::info("Editor", "opened scene {}", file.string());
        return;
    }
    // A file that does not load (a newer engine's, a damaged one) is still the user's:
    // nothing bound to its path may be saved over it.
    log::warn("Editor", "default scene '{}' cannot be opened - starting with a new scene: {}", file.string(),
              loaded.error().message);
    startUntitled();
    warnOnceShown(window_, tr("Cannot open scene"),
                  tr("The default scene %1 cannot be opened:\n%2\n\nThe editor starts with a new scene; "
                     "the file is left as it is.")
                      .arg(QDir::toNativeSeparators(path), QString::fromStdString(loaded.error().message)));
}

bool SceneDocument::askToSaveDocuments(bool withScene)
{
    for (const OpenDocument& document : documents_) {
        if (document.withScene == withScene && document.panel->isDirty() &&
            !askToSave(*document.panel, document.unsavedTitle)) {
            return false;
        }
    }
    return true;
}

bool SceneDocument::askToSave(DocumentPanel& panel, const QString& title)
{
    return askToSaveDocument(&window_, title, fileNames(panel.unsavedFiles()), [&panel] { return panel.save(); });
}

QString SceneDocument::scenesFolder() const
{
    return QString::fromStdString(project_.scenesDir().string());
}

void SceneDocument::newScene()
{
    if (hooks_.sceneHeld() || !maybeSave()) {
        return;
    }
    startUntitled();
}

void SceneDocument::startUntitled()
{
    auto scene = createTemplateScene(ProjectTemplate::Empty);
    scene->setName("Untitled");
    replace(std::move(scene), QString());
}

void SceneDocument::createFile(const QString& path)
{
    // Never over another file: the caller's check may be stale by now.
    if (entryExists(localPath(path))) {
        app::showPlainMessage(&window_, QMessageBox::Critical, tr("New Scene"), tr("%1 already exists.").arg(path));
        return;
    }
    if (!staysInside(localPath(path).parent_path(), project_.rootDir())) {
        app::showPlainMessage(&window_, QMessageBox::Critical, tr("New Scene"),
                              tr("%1 leads outside the project.").arg(path));
        return;
    }
    auto scene = createTemplateScene(ProjectTemplate::Empty);
    scene->setName(QFileInfo(path).completeBaseName().toStdString());
    if (auto written = SceneSerializer::save(*scene, project_.rootDir(), localPath(path)); !written) {
        app::showPlainMessage(&window_, QMessageBox::Critical, tr("New Scene"),
                              QString::fromStdString(written.error().message));
        return;
    }
    open(path, true);
}

void SceneDocument::openDialog()
{
    const QString path = app::askOpenFile(&window_, tr("Open Scene"), scenesFolder(), tr("Orvane scene (*.oscene)"));
    if (!path.isEmpty()) {
        open(path, true);
    }
}

bool SceneDocument::open(const QString& path, bool askToSave)
{
    // The session keeps the scene it was started on in step with the others.
    if (hooks_.sceneHeld()) {
        QMessageBox::information(&window_, tr("Live Session"), tr("Leave the live session to open another scene."));
        return false;
    }
    if (askToSave && !maybeSave()) {
        return false;
    }
    const orvane::fs::FileStamp stamp = orvane::fs::stampOf(localPath(path));
    auto loaded = SceneSerializer::load(localPath(path));
    if (!loaded) {
        app::showPlainMessage(&window_, QMessageBox::Critical, tr("Cannot open scene"),
                              QString::fromStdString(loaded.error().message));
        return false;
    }
    replace(std::move(*loaded), path, stamp);
    log::info("Editor", "opened scene {}", path.toStdString());
    return true;
}

bool SceneDocument::maybeSave()
{
    // What a panel took from the user and still holds for the event loop is asked about
    // with the rest.
    context_.finishPendingEdits();
    return askToSaveDocuments(true) && maybeSaveScene();
}

bool SceneDocument::maybeSaveScene()
{
    context_.finishPendingEdits();
    if (!context_.isDirty()) {
        return true;
    }
    return askToSaveDocument(&window_, tr("Unsaved changes"), {QString::fromStdString(displayText(scene_->name()))},
                             [this] { return save(); });
}

bool SceneDocument::save()
{
    // The file holds what the user typed last, confirmed or not.
    context_.finishPendingEdits();
    hooks_.beforeSave();
    if (path_.isEmpty()) {
        return saveAs();
    }
    // A scene kept inside the project is never written elsewhere through a linked
    // folder there; a place outside the project that the user chose stays theirs.
    const std::filesystem::path file = localPath(path_);
    const bool inProject = !isOutsideProject(project_.relativePath(file));
    if (inProject && !staysInside(file.parent_path(), project_.rootDir())) {
        app::logFailedSave(file, "it leads outside the project");
        app::showPlainMessage(&window_, QMessageBox::Critical, tr("Save failed"),
                              tr("%1 leads outside the project.").arg(path_));
        return false;
    }
    // The file was named after a name given elsewhere: one already there holds another
    // scene, which only the user may give up.
    if (followedName_ && entryExists(file)) {
        switch (askReplaceTakenFile(&window_, QFileInfo(path_).fileName(),
                                    QString::fromStdString(displayText(scene_->name())))) {
        case TakenFileAnswer::Replace:
            if (localPath(path_) != file) {
                // Renamed again while the user was asked: the answer was about a file
                // the scene no longer names.
                return save();
            }
            stamp_ = orvane::fs::stampOf(file);
            break;
        case TakenFileAnswer::SaveAs:
            return saveAs();
        case TakenFileAnswer::Cancel:
            return false;
        }
    }
    // Someone else's change to the scene file since it was read or written here is
    // never silently overwritten: the user overwrites it, reloads it (dropping the edits
    // here) or keeps both as they are. A file moved or deleted meanwhile is written
    // again there, or under a name the user chooses, only when the user says so.
    return app::saveDocument(&window_, file, stamp_,
                             {.write = [&] { return write(file, inProject); },
                              .reload = [this] { return open(QString(path_), false); },
                              .saveAs = [this] { return saveAs(); }});
}

bool SceneDocument::write(const std::filesystem::path& file, bool inProject)
{
    const Result<void> written =
        inProject ? SceneSerializer::save(*scene_, project_.rootDir(), file) : SceneSerializer::save(*scene_, file);
    if (!written) {
        app::logFailedSave(file, written.error().message);
        app::showPlainMessage(&window_, QMessageBox::Critical, tr("Save failed"),
                              QString::fromStdString(written.error().message));
        return false;
    }
    stamp_ = orvane::fs::stampOf(file);
    ownFiles_[path_] = stamp_;
    followedName_ = false;
    if (keepDescriptorCurrent(project_)) {
        hooks_.changed();
    }
    saveThumbnail();
    context_.markSaved();
    window_.statusBar()->showMessage(tr("Saved %1").arg(QFileInfo(path_).fileName()), kDocumentStatusMs);
    log::info("Editor", "saved scene {}", path_.toStdString());
    return true;
}

// The project picture shows what the editor camera sees. It never fails a save: every
// problem is only logged.
void SceneDocument::saveThumbnail()
{
    render::Renderer* renderer = app_.renderer();
    if (renderer == nullptr || !scene_) {
        return;
    }
    try {
        scene_->updateWorldTransforms();
        render::RenderSettings settings;
        settings.assets = &assets_;
        settings.waitForAssets = true;
        const float aspect = float(kThumbnailSize.width) / float(kThumbnailSize.height);
        auto captured = renderer->capture(*scene_, client_.camera().view(aspect), kThumbnailSize, settings);
        if (!captured) {
            log::warn("Editor", "thumbnail capture failed: {}", captured.error().message);
            return;
        }
        if (captured->pixels.size() < std::size_t(captured->width) * captured->height * 4) {
            log::warn("Editor", "thumbnail capture failed: {}", "short pixel buffer");
            return;
        }
        const QImage picture(captured->pixels.data(), int(captured->width), int(captured->height),
                             int(captured->width) * 4, QImage::Format_RGBA8888);
        if (auto written = app::saveProjectPicture(project_, picture); !written) {
            log::warn("Editor", "could not write {}: {}", project_.thumbnailPath().string(), written.error().message);
        }
    } catch (const std::exception& failure) {
        log::error("Editor", "thumbnail capture failed: {}", failure.what());
    }
}

bool SceneDocument::saveAs()
{
    context_.finishPendingEdits();
    const QString answer =
        app::askSaveFile(&window_, tr("Save Scene As"), scenesFolder(), tr("Orvane scene (*.oscene)"), kSceneSuffix);
    if (answer.isEmpty()) {
        return false;
    }
    const QString path = finalSaveName(&window_, tr("Save Scene As"), answer, kSceneSuffix, Qt::CaseSensitive);
    if (path.isEmpty()) {
        return false;
    }
    // A failed write leaves the document bound to the file it really is in. The user
    // chose to replace whatever is at the new path.
    const QString previousPath = std::exchange(path_, path);
    const orvane::fs::FileStamp previousStamp = std::exchange(stamp_, orvane::fs::stampOf(localPath(path)));
    const bool previouslyFollowed = std::exchange(followedName_, false);
    const std::string previousName = scene_->name();
    scene_->setName(QFileInfo(path).completeBaseName().toStdString());
    const bool saved = save();
    if (saved) {
        boundName_ = scene_->name();
    } else {
        path_ = previousPath;
        stamp_ = previousStamp;
        followedName_ = previouslyFollowed;
        scene_->setName(previousName);
    }
    // The file and the name changed (or came back) whether or not the scene had
    // unsaved changes: the title, the tool bar and the status bar follow.
    hooks_.changed();
    return saved;
}

void SceneDocument::followSceneName()
{
    const std::string& name = scene_->name();
    if (name == boundName_) {
        return;
    }
    // The name comes from another editor: one that is no file name of this folder
    // keeps the file as it is.
    const QString fileName = renamedSceneFile(name, kSceneSuffix);
    if (fileName.isEmpty()) {
        return;
    }
    boundName_ = name;
    path_ = QDir(path_.isEmpty() ? scenesFolder() : QFileInfo(path_).path()).filePath(fileName);
    const auto own = ownFiles_.find(path_);
    followedName_ = own == ownFiles_.end();
    stamp_ = followedName_ ? orvane::fs::FileStamp{} : own->second;
    hooks_.changed();
}

void SceneDocument::replace(std::unique_ptr<Scene> scene, const QString& path, orvane::fs::FileStamp stamp)
{
    hooks_.beforeReplace();
    scene->updateWorldTransforms();
    // The model still points at the old scene until it is handed the new one.
    std::unique_ptr<Scene> previous = std::exchange(scene_, std::move(scene));
    path_ = path;
    stamp_ = stamp;
    boundName_ = scene_->name();
    ownFiles_.clear();
    if (!path.isEmpty()) {
        ownFiles_[path] = stamp;
    }
    followedName_ = false;
    context_.setScene(scene_.get(), false);
    previous.reset();
    context_.resetHistory();
    lookThroughSceneCamera();
    hooks_.changed();
}

// Opens a scene looking through its own camera; without one the view stays put.
void SceneDocument::lookThroughSceneCamera()
{
    const Entity camera = scene_->primaryCamera();
    if (isNull(camera)) {
        return;
    }
    FlyCameraController& fly = client_.camera();
    fly.setPosition(glm::vec3(scene_->worldMatrix(camera)[3]));
    if (const auto* transform = scene_->registry().tryGet<TransformComponent>(camera)) {
        fly.setRotation(transform->rotation.y, transform->rotation.x);
    }
}

} // namespace orvane::editor
