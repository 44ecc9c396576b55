#include <orvane/editor/EditorWindow.h>

#include <filesystem>

#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>

#include <orvane/appcommon/AppContext.h>
#include <orvane/core/Log.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/render/CapturedImage.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/panels/TimelinePanel.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

namespace orvane::editor {

namespace {

constexpr int kDocumentStatusMs = 4000;
constexpr VkExtent2D kThumbnailSize{640, 360};
const QString kSceneSuffix = QStringLiteral(".oscene");

std::filesystem::path localPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

// Save, Discard or Cancel about one unsaved document; false when the caller must stop.
bool askToSaveDocument(QWidget* parent, const QString& title, const QString& name, const std::function<bool()>& save) {
    const auto answer = QMessageBox::warning(parent, title, EditorWindow::tr("Save changes to '%1'?").arg(name),
                                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                             QMessageBox::Save);
    if (answer == QMessageBox::Cancel)
        return false;
    return answer != QMessageBox::Save || save();
}

} // namespace

EditorWindow::Prompts EditorWindow::Prompts::dialogs() {
    Prompts prompts;
    prompts.openFile = [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter);
    };
    prompts.openFiles = [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
    };
    prompts.saveFile = [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, folder, filter);
    };
    prompts.chooseItem = [](QWidget* parent, const QString& title, const QString& label, const QStringList& items) {
        bool ok = false;
        const QString chosen = QInputDialog::getItem(parent, title, label, items, 0, false, &ok);
        return ok ? chosen : QString();
    };
    return prompts;
}

QString EditorWindow::scenesFolder() const {
    return QString::fromStdString(project_.scenesDir().string());
}

void EditorWindow::newScene() {
    if (inSession() || !maybeSave())
        return;
    auto scene = createTemplateScene(ProjectTemplate::Empty);
    scene->setName("Untitled");
    setEditScene(std::move(scene), QString());
}

void EditorWindow::createSceneFile(const QString& path) {
    // Never over another file: the caller's check may be stale by now.
    if (std::error_code error; std::filesystem::exists(localPath(path), error)) {
        QMessageBox::critical(this, tr("New Scene"), tr("%1 already exists.").arg(path));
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

void EditorWindow::openSceneDialog() {
    const QString path = prompts.openFile(this, tr("Open Scene"), scenesFolder(), tr("Orvane scene (*.oscene)"));
    if (!path.isEmpty())
        openScene(path, true);
}

bool EditorWindow::openScene(const QString& path, bool askToSave) {
    // The session keeps the scene it was started on in step with the others.
    if (inSession()) {
        QMessageBox::information(this, tr("Live Session"), tr("Leave the live session to open another scene."));
        return false;
    }
    if (askToSave && !maybeSave())
        return false;
    auto loaded = SceneSerializer::load(localPath(path));
    if (!loaded) {
        QMessageBox::critical(this, tr("Cannot open scene"), QString::fromStdString(loaded.error().message));
        return false;
    }
    setEditScene(std::move(*loaded), path);
    log::info("Editor", "opened scene {}", path.toStdString());
    return true;
}

bool EditorWindow::maybeSave() {
    if (timelinePanel_->isDirty() &&
        !askToSaveDocument(this, tr("Unsaved timeline"), QFileInfo(timelinePanel_->file()).fileName(),
                           [this] { return timelinePanel_->save(); }))
        return false;
    if (graphPanel_->isDirty() &&
        !askToSaveDocument(this, tr("Unsaved visual script"), QFileInfo(graphPanel_->file()).fileName(),
                           [this] { return graphPanel_->save(); }))
        return false;
    if (!context_.isDirty())
        return true;
    return askToSaveDocument(this, tr("Unsaved changes"), QString::fromStdString(editScene_->name()),
                             [this] { return saveScene(); });
}

bool EditorWindow::saveScene() {
    timelinePanel_->setPreview(false);
    if (timelinePanel_->isDirty())
        timelinePanel_->save();
    if (scenePath_.isEmpty())
        return saveSceneAs();
    if (auto written = SceneSerializer::save(*editScene_, localPath(scenePath_)); !written) {
        QMessageBox::critical(this, tr("Save failed"), QString::fromStdString(written.error().message));
        return false;
    }
    if (auto descriptor = project_.save(); !descriptor)
        log::warn("Editor", "project descriptor not saved: {}", descriptor.error().message);
    saveThumbnail();
    context_.markSaved();
    statusBar()->showMessage(tr("Saved %1").arg(QFileInfo(scenePath_).fileName()), kDocumentStatusMs);
    log::info("Editor", "saved scene {}", scenePath_.toStdString());
    return true;
}

// The project picture shows what the editor camera sees. It never fails a save: every
// problem is only logged.
void EditorWindow::saveThumbnail() {
    render::Renderer* renderer = app_.renderer();
    if (renderer == nullptr || !editScene_)
        return;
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
        const std::filesystem::path file = project_.thumbnailPath();
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (!picture.save(QString::fromStdString(file.string()), "PNG"))
            log::warn("Editor", "could not write {}", file.string());
    } catch (const std::exception& failure) {
        log::error("Editor", "thumbnail capture failed: {}", failure.what());
    }
}

bool EditorWindow::saveSceneAs() {
    QString path = prompts.saveFile(this, tr("Save Scene As"), scenesFolder(), tr("Orvane scene (*.oscene)"));
    if (path.isEmpty())
        return false;
    if (!path.endsWith(kSceneSuffix))
        path += kSceneSuffix;
    // A failed write leaves the document bound to the file it really is in.
    const QString previousPath = std::exchange(scenePath_, path);
    const std::string previousName = editScene_->name();
    editScene_->setName(QFileInfo(path).completeBaseName().toStdString());
    if (saveScene())
        return true;
    scenePath_ = previousPath;
    editScene_->setName(previousName);
    updateTitle();
    return false;
}

} // namespace orvane::editor
