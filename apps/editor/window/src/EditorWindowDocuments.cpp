#include <orvane/core/DisplayText.h>
#include <orvane/editor/EditorWindow.h>

#include <filesystem>

#include <QAction>
#include <QImage>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>

#include <orvane/appcommon/FileDialogs.h>
#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/ChangedOnDisk.h>
#include <orvane/appcommon/ProjectPictures.h>
#include <orvane/core/FileStamp.h>
#include <orvane/core/Log.h>
#include <orvane/core/ProjectPath.h>
#include <orvane/editor/AssetRules.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/render/CapturedImage.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/panels/TimelinePanel.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "PanelTable.h"
#include "SaveFileName.h"

namespace orvane::editor {

namespace {

constexpr int kDocumentStatusMs = 4000;
constexpr VkExtent2D kThumbnailSize{640, 360};
const QString kSceneSuffix = QStringLiteral(".oscene");

std::filesystem::path localPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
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
    const auto answer =
        QMessageBox::warning(parent, title, EditorWindow::tr("Save changes to %1?").arg(quoted.join(u", ")),
                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Cancel) {
        return false;
    }
    return answer != QMessageBox::Save || save();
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

std::vector<EditorWindow::OpenDocument> EditorWindow::documents() const
{
    return {{panels_->timeline, tr("Unsaved timeline"), true},
            {panels_->graph, tr("Unsaved visual script"), true},
            {panels_->code, tr("Unsaved Code"), false}};
}

bool EditorWindow::askToSaveDocuments(bool withScene)
{
    for (const OpenDocument& document : documents()) {
        if (document.withScene == withScene && document.panel->isDirty() &&
            !askToSaveDocument(this, document.unsavedTitle, fileNames(document.panel->unsavedFiles()),
                               [&document] { return document.panel->save(); })) {
            return false;
        }
    }
    return true;
}

QString EditorWindow::scenesFolder() const
{
    return QString::fromStdString(project_.scenesDir().string());
}

void EditorWindow::newScene()
{
    if (inSession() || !maybeSave()) {
        return;
    }
    startUntitledScene();
}

void EditorWindow::startUntitledScene()
{
    auto scene = createTemplateScene(ProjectTemplate::Empty);
    scene->setName("Untitled");
    setEditScene(std::move(scene), QString());
}

void EditorWindow::createSceneFile(const QString& path)
{
    // Never over another file (a dangling link included: writing would create its
    // target): the caller's check may be stale by now.
    if (std::error_code error; std::filesystem::exists(std::filesystem::symlink_status(localPath(path), error))) {
        QMessageBox::critical(this, tr("New Scene"), tr("%1 already exists.").arg(path));
        return;
    }
    if (!staysInside(localPath(path).parent_path(), project_.rootDir())) {
        QMessageBox::critical(this, tr("New Scene"), tr("%1 leads outside the project.").arg(path));
        return;
    }
    auto scene = createTemplateScene(ProjectTemplate::Empty);
    scene->setName(QFileInfo(path).completeBaseName().toStdString());
    if (auto written = SceneSerializer::save(*scene, localPath(path)); !written) {
        QMessageBox::critical(this, tr("New Scene"), QString::fromStdString(written.error().message));
        return;
    }
    openScene(path, true);
}

void EditorWindow::openSceneDialog()
{
    const QString path = app::askOpenFile(this, tr("Open Scene"), scenesFolder(), tr("Orvane scene (*.oscene)"));
    if (!path.isEmpty()) {
        openScene(path, true);
    }
}

bool EditorWindow::openScene(const QString& path, bool askToSave)
{
    // The session keeps the scene it was started on in step with the others.
    if (inSession()) {
        QMessageBox::information(this, tr("Live Session"), tr("Leave the live session to open another scene."));
        return false;
    }
    if (askToSave && !maybeSave()) {
        return false;
    }
    const orvane::fs::FileStamp stamp = orvane::fs::stampOf(localPath(path));
    auto loaded = SceneSerializer::load(localPath(path));
    if (!loaded) {
        QMessageBox::critical(this, tr("Cannot open scene"), QString::fromStdString(loaded.error().message));
        return false;
    }
    setEditScene(std::move(*loaded), path, stamp);
    log::info("Editor", "opened scene {}", path.toStdString());
    return true;
}

bool EditorWindow::maybeSave()
{
    if (!askToSaveDocuments(true)) {
        return false;
    }
    if (!context_.isDirty()) {
        return true;
    }
    return askToSaveDocument(this, tr("Unsaved changes"), {QString::fromStdString(displayText(editScene_->name()))},
                             [this] { return saveScene(); });
}

bool EditorWindow::saveScene()
{
    panels_->timeline->setPreview(false);
    if (panels_->timeline->isDirty()) {
        panels_->timeline->save();
    }
    if (scenePath_.isEmpty()) {
        return saveSceneAs();
    }
    // A scene kept inside the project is never written elsewhere through a linked
    // folder there; a place outside the project that the user chose stays theirs.
    const std::filesystem::path file = localPath(scenePath_);
    if (!isOutsideProject(project_.relativePath(file)) && !staysInside(file.parent_path(), project_.rootDir())) {
        QMessageBox::critical(this, tr("Save failed"), tr("%1 leads outside the project.").arg(scenePath_));
        return false;
    }
    if (!mayWriteSceneFile()) {
        return false;
    }
    if (auto written = SceneSerializer::save(*editScene_, localPath(scenePath_)); !written) {
        QMessageBox::critical(this, tr("Save failed"), QString::fromStdString(written.error().message));
        return false;
    }
    sceneStamp_ = orvane::fs::stampOf(localPath(scenePath_));
    if (auto descriptor = project_.save(); !descriptor) {
        log::warn("Editor", "project descriptor not saved: {}", descriptor.error().message);
    }
    saveThumbnail();
    context_.markSaved();
    statusBar()->showMessage(tr("Saved %1").arg(QFileInfo(scenePath_).fileName()), kDocumentStatusMs);
    log::info("Editor", "saved scene {}", scenePath_.toStdString());
    return true;
}

// The project picture shows what the editor camera sees. It never fails a save: every
// problem is only logged.
void EditorWindow::saveThumbnail()
{
    render::Renderer* renderer = app_.renderer();
    if (renderer == nullptr || !editScene_) {
        return;
    }
    try {
        editScene_->updateWorldTransforms();
        render::RenderSettings settings;
        settings.assets = &assets_;
        settings.waitForAssets = true;
        const float aspect = float(kThumbnailSize.width) / float(kThumbnailSize.height);
        auto captured =
            renderer->capture(*editScene_, viewportClient_->camera().view(aspect), kThumbnailSize, settings);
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

// Someone else's change to the scene file since it was read or written here is never
// silently overwritten: the user overwrites it, reloads it (dropping the edits here)
// or keeps both as they are. A file that is gone holds nothing to lose: the save
// writes it again.
bool EditorWindow::mayWriteSceneFile()
{
    switch (app::askIfChangedOnDisk(this, localPath(scenePath_), sceneStamp_)) {
    case app::ChangedOnDiskChoice::Overwrite:
        return true;
    case app::ChangedOnDiskChoice::Reload:
        openScene(scenePath_, false);
        return false;
    case app::ChangedOnDiskChoice::Cancel:
        return false;
    }
    return false;
}

bool EditorWindow::saveSceneAs()
{
    const QString answer =
        app::askSaveFile(this, tr("Save Scene As"), scenesFolder(), tr("Orvane scene (*.oscene)"), kSceneSuffix);
    if (answer.isEmpty()) {
        return false;
    }
    const QString path = finalSaveName(this, tr("Save Scene As"), answer, kSceneSuffix, Qt::CaseSensitive);
    if (path.isEmpty()) {
        return false;
    }
    // A failed write leaves the document bound to the file it really is in. The user
    // chose to replace whatever is at the new path.
    const QString previousPath = std::exchange(scenePath_, path);
    const orvane::fs::FileStamp previousStamp = std::exchange(sceneStamp_, orvane::fs::stampOf(localPath(path)));
    const std::string previousName = editScene_->name();
    editScene_->setName(QFileInfo(path).completeBaseName().toStdString());
    if (saveScene()) {
        return true;
    }
    scenePath_ = previousPath;
    sceneStamp_ = previousStamp;
    editScene_->setName(previousName);
    updateTitle();
    return false;
}

} // namespace orvane::editor
