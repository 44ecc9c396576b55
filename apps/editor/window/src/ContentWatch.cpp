/*
 * Keeps cached assets in step with the files on disk and draws the pictures for their thumbnails.
 * At construction the project's folders are put under watch, and a pool thread reads the files'
 * current times, which come back to the main thread to fill fileTimes_. A folder notice leads,
 * after a short delay, to a look at that folder; files whose time differs from the recorded one
 * are dropped from the asset library, the renderer and the thumbnails. Previews take a separate
 * path: a temporary scene is built around the file, measured, and captured by the renderer.
 */
#include "ContentWatch.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include <QMainWindow>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <nlohmann/json.hpp>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/assets/Aabb.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/assets/MeshPrimitive.h>
#include <orvane/core/Log.h>
#include <orvane/project/Project.h>
#include <orvane/panels/ThumbnailCache.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/ModelInstantiation.h>
#include <orvane/scene/Picking.h>
#include <orvane/scene/Prefab.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>

#include "ContentFolders.h"
#include "PreviewCamera.h"
#include "platform/FolderWatcher.h"

namespace orvane::editor {
namespace {

// Folders watched at start, the project root included.
constexpr qsizetype kMaxWatchedFolders = 2000;
// A folder's files are looked at this long after its change notice, so a save in
// several steps has usually finished.
constexpr int kReloadDelayMs = 150;
// Side of the square picture in pixels; the camera, the checks on the captured buffer and the row
// length below all assume a square.
constexpr std::uint32_t kPreviewPictureSide = 128;

// The world-space box around every visible mesh of the scene; none when nothing has bounds.
std::optional<Aabb> visibleBounds(const Scene& scene, AssetLibrary& assets)
{
    std::optional<Aabb> box;
    scene.registry().view<MeshRendererComponent>().each([&](Entity entity, const MeshRendererComponent& mesh) {
        // Hidden meshes are left out, as they would make the camera frame something the picture
        // does not show.
        if (!mesh.visible) {
            return;
        }
        const std::optional<Aabb> local = localBounds(scene, entity, &assets);
        if (!local) {
            return;
        }
        const glm::mat4 world = scene.worldMatrix(entity);
        // Each bit of the counter picks min or max on one axis: corner 5 is binary 101, so max x,
        // min y and max z. All eight are needed because a rotation can make any of them the
        // outermost.
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 point((corner & 1) != 0 ? local->max.x : local->min.x,
                                  (corner & 2) != 0 ? local->max.y : local->min.y,
                                  (corner & 4) != 0 ? local->max.z : local->min.z);
            const glm::vec3 placed(world * glm::vec4(point, 1.0f));
            if (!box) {
                // The box starts at the first corner rather than at zero, which would stretch it
                // to the origin for a scene that lies elsewhere.
                box = Aabb{placed, placed};
            } else {
                box->min = glm::min(box->min, placed);
                box->max = glm::max(box->max, placed);
            }
        }
    });
    return box;
}

} // namespace

ContentWatch::ContentWatch(const WindowContext& where)
    : QObject(&where.window),
      app_(where.app),
      assets_(where.assets),
      project_(where.project)
{
    thumbnails_ = new ThumbnailCache(QString::fromStdString(project_.rootDir().string()), this);
    thumbnails_->setRenderer([this](const QString& path) { return renderPreview(path); });
    watcher_ = new FolderWatcher(this);
    // Listed file paths are built from this root, so making it absolute gives fileTimes_ its
    // absolute keys.
    const QString root = QDir(app::toQString(project_.rootDir())).absolutePath();
    const QStringList folders = contentFoldersToWatch(root, kMaxWatchedFolders);
    // The watch begins before the scan, so a file saved while the scan is still running also gets
    // a notice.
    watcher_->addPaths(folders);

    // The times already on disk, read off the main thread. The result goes to the
    // application object, which outlives every job; this object may be gone by then.
    QPointer<ContentWatch> self(this);
    QObject* receiver = QCoreApplication::instance();
    // The job owns copies of all it needs and never looks inside the QPointer: that is only moved
    // here and tested later on the main thread.
    QThreadPool::globalInstance()->start([self = std::move(self), receiver, folders]() mutable {
        QHash<QString, qint64> times;
        for (const QString& folder : folders) {
            for (auto& [path, time] : listFolder(folder, kFolderFiles).files) {
                times.insert(path, time);
            }
        }
        QMetaObject::invokeMethod(
            receiver,
            [self = std::move(self), times = std::move(times)] {
                // This runs on the application object's thread, the one this class is used on, so
                // the object cannot be destroyed between the test and the call.
                if (self) {
                    self->takeScan(times);
                }
            },
            Qt::QueuedConnection);
    });

    // Each notice gets its own reload; a second one for the same change finds nothing new.
    connect(watcher_, &FolderWatcher::directoryChanged, this, [this](const QString& folder) {
        // With this object as the timer's context, a reload still pending when it is destroyed is
        // dropped.
        QTimer::singleShot(kReloadDelayMs, this, [this, folder] { reloadChangedIn(folder); });
    });
}

// A time recorded by a reload meanwhile is newer than the scan's.
void ContentWatch::takeScan(const QHash<QString, qint64>& times)
{
    for (auto it = times.cbegin(); it != times.cend(); ++it) {
        // With 200 recorded by a reload and 100 read by the scan, writing 100 back would make the
        // next look report the same change again.
        if (!fileTimes_.contains(it.key())) {
            fileTimes_.insert(it.key(), it.value());
        }
    }
}

QStringList ContentWatch::watchedFolders() const
{
    return watcher_->directories();
}

int ContentWatch::reloadChangedIn(const QString& folder)
{
    const FolderEntries entries = listFolder(folder, kFolderFiles | kFolderSubfolders);
    for (const QString& below : entries.folders) {
        // Notices repeat for the same folder, so subfolders already watched are passed over.
        if (!watcher_->contains(below) && !QFileInfo(below).fileName().startsWith(u'.')) {
            watcher_->addPath(below);
        }
    }

    // The new times are recorded in this first pass, before anything is dropped, so a later notice
    // for the same save finds equal times and does nothing.
    QStringList changed;
    for (const auto& [path, time] : entries.files) {
        const auto known = fileTimes_.find(path);
        if (known == fileTimes_.end()) {
            fileTimes_.insert(path, time); // first seen: nothing older to compare with
        } else if (*known != time) {
            *known = time;
            changed.append(path);
        }
    }

    int reloaded = 0;
    for (const QString& path : std::as_const(changed)) {
        const std::filesystem::path file = app::toPath(path);
        // Zero means the library held nothing from this file; the renderer is then left alone and
        // the file is not counted.
        if (assets_.invalidateFile(file) > 0) {
            if (render::Renderer* renderer = app_.renderer()) {
                renderer->invalidateAssetFile(file);
            }
            log::info("Editor", "reloaded {}", project_.relativePath(file));
            ++reloaded;
        }
        // Done for a file the library never loaded too, since a thumbnail may exist all the same.
        thumbnails_->invalidate(path);
    }
    return reloaded;
}

// Builds a temporary scene holding a light and the subject, loads and measures its meshes, then
// captures one frame from a camera placed by their bounds. The scene is local, so the one being
// edited is never touched. Each failure along the way returns a null image.
QImage ContentWatch::renderPreview(const QString& path)
{
    render::Renderer* renderer = app_.renderer();
    if (renderer == nullptr) {
        return {};
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const std::filesystem::path file = app::toPath(absolute);
    const std::string reference = project_.relativePath(file);

    Scene scene("Preview");
    const Entity sun = scene.createEntity("Sun");
    scene.registry().emplace<LightComponent>(sun).intensity = 3.0f;
    scene.registry().get<TransformComponent>(sun).rotation = glm::vec3(-40.0f, -35.0f, 0.0f);

    // A material has no shape of its own, so a sphere carries it. The test is case-sensitive, and
    // whatever is neither a material nor a prefab is tried as a model.
    if (absolute.endsWith(QStringLiteral(".omat"))) {
        const Entity ball = scene.createEntity("Ball");
        auto& mesh = scene.registry().emplace<MeshRendererComponent>(ball);
        mesh.mesh = MeshPrimitive::Sphere;
        mesh.material = reference;
    } else if (isPrefabFile(file)) {
        auto prefab = loadPrefab(file);
        if (!prefab || !instantiatePrefab(scene, *prefab, nullEntity)) {
            return {};
        }
    } else {
        auto model = assets_.model(file);
        if (!model || (*model)->meshes.empty()) {
            return {};
        }
        if (isNull(instantiateModel(scene, **model, reference, file.stem().string(), nullEntity))) {
            return {};
        }
    }
    // visibleBounds reads world matrices, so they have to be computed after the last entity is
    // added and before the measuring.
    scene.updateWorldTransforms();
    // Meshes are measured once loaded; a prefab's are not loaded yet.
    scene.registry().view<MeshRendererComponent>().each([&](Entity, const MeshRendererComponent& mesh) {
        if (!mesh.meshAsset.empty()) {
            (void)assets_.mesh(mesh.meshAsset);
        }
    });
    const std::optional<Aabb> bounds = visibleBounds(scene, assets_);
    if (!bounds) {
        return {};
    }

    render::RenderSettings settings;
    settings.assets = &assets_;
    // Only one frame is taken, so an asset that arrived late would have no later frame to appear
    // in.
    settings.waitForAssets = true;
    settings.bloom = false;
    try {
        auto captured =
            renderer->capture(scene, previewCamera(*bounds), {kPreviewPictureSide, kPreviewPictureSide}, settings);
        // QImage reads the raw buffer without knowing its length: 128 x 128 pixels of 4 bytes need
        // 65536 bytes, and a shorter buffer would be read past its end.
        if (!captured || captured->width != kPreviewPictureSide || captured->height != kPreviewPictureSide ||
            captured->pixels.size() < std::size_t(kPreviewPictureSide) * kPreviewPictureSide * 4) {
            return {};
        }
        // This QImage only borrows the captured pixels, which are freed when the block ends;
        // copy() gives the result its own memory.
        return QImage(captured->pixels.data(), int(kPreviewPictureSide), int(kPreviewPictureSide),
                      int(kPreviewPictureSide) * 4, QImage::Format_RGBA8888)
            .copy();
    } catch (const std::exception& failure) {
        log::warn("Editor", "preview of {} failed: {}", reference, failure.what());
        return {};
    }
}

} // namespace orvane::editor
