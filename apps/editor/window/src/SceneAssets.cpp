/*
 * Turns files and user commands into changes of the open scene. Drops and the import dialog sort
 * files by kind: those from outside are copied into the project first, then placed, assigned or
 * set as the sky through the same methods that serve project files. Scene changes go through the
 * editing context, and assets are stored in components as project-relative paths. The constructor
 * hooks the viewport client and the context, so drops and added components arrive here as
 * callbacks. Saving a prefab runs the other way, from the selected entity to a file inside the
 * project.
 */
#include "SceneAssets.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QUrl>

#include <orvane/appcommon/FileDialogs.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/assets/AssetFileImport.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/Image.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/core/DisplayText.h>
#include <orvane/core/Log.h>
#include <orvane/core/ProjectPath.h>
#include <orvane/editor/AssetPlacement.h>
#include <orvane/editor/AssetRules.h>
#include <orvane/editor/BehaviourScan.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/project/Project.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/ColliderFit.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/EnvironmentSettings.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/scene/ModelInstantiation.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Picking.h>
#include <orvane/scene/Prefab.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/script/ScriptModule.h>

#include "ProjectImport.h"
#include "SaveFileName.h"
#include "WindowActions.h"

namespace orvane::editor {

namespace {

constexpr int kAssetStatusMs = 4000;
constexpr int kAssetWarningMs = 6000;
constexpr int kModelScaleHintMs = 12000;
// Larger than any town block: such a model was most likely exported in centimetres or inches.
constexpr float kSuspiciousModelSize = 300.0f;

QString assetText(const std::string& text)
{
    return QString::fromStdString(text);
}

// A file name proposed from an entity name: no folder separators or control
// characters, never "." or "..".
QString prefabFileName(const std::string& entityName)
{
    QString name = assetText(entityName).trimmed();
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20) {
            c = QLatin1Char('_');
        }
    }
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) {
        name = QStringLiteral("Prefab");
    }
    return name + QStringLiteral(".oprefab");
}

// The entity `id` names in `scene`; the null entity without a scene or such an entity.
Entity entityIn(const Scene* scene, Uuid id)
{
    return scene != nullptr ? scene->findByUuid(id) : Entity(nullEntity);
}

// Sets the script an entity runs; a different script starts without the old one's parameters.
void setScript(Scene& scene, Entity entity, const std::string& behaviour)
{
    if (!scene.isValid(entity)) {
        return;
    }
    auto* script = scene.registry().tryGet<ScriptComponent>(entity);
    if (script == nullptr) {
        script = &scene.registry().emplace<ScriptComponent>(entity);
    }
    if (script->behaviour != behaviour) {
        script->parameters.clear();
    }
    script->behaviour = behaviour;
}

} // namespace

SceneAssets::SceneAssets(const WindowContext& where, std::function<std::shared_ptr<ScriptModule>()> library)
    : QObject(&where.window),
      window_(where.window),
      project_(where.project),
      assets_(where.assets),
      context_(where.context),
      client_(where.client),
      library_(std::move(library))
{
    // One usable local file is enough to accept the whole drag; dropOnViewport sorts the files one
    // by one later.
    client_.acceptsDrop = [](const QList<QUrl>& urls) {
        return std::ranges::any_of(urls, [](const QUrl& url) {
            return url.isLocalFile() && isViewportDropFile(app::toPath(url.toLocalFile()));
        });
    };
    client_.onDropped = [this](const QList<QUrl>& urls, glm::vec2 point) {
        QList<QString> files;
        for (const QUrl& url : urls) {
            if (url.isLocalFile()) {
                files.append(url.toLocalFile());
            }
        }
        dropOnViewport(files, point);
    };
    // The scene comes with the callback, so the collider is fitted in the scene the component was
    // added to, without asking the context for its current one.
    context_.onComponentAdded = [this](Scene& scene, Entity entity, const ComponentDesc& component) {
        fitAddedCollider(scene, entity, component);
    };
}

void SceneAssets::registerActions(WindowActions& actions)
{
    actions.add({.id = "assets.import",
                 .text = tr("Import Model…"),
                 .icon = "cube",
                 .keys = QKeySequence(tr("Ctrl+I")),
                 .menu = "file.assets",
                 .handler = [this] { importModelDialog(); }});
    // The empty folder makes saveSelectionAsPrefab start in the "Prefabs" folder of the project's
    // content.
    actions.add({.id = "assets.savePrefab",
                 .text = tr("Save Selection as Prefab…"),
                 .icon = "save",
                 .menu = "edit.prefab",
                 .handler = [this] { saveSelectionAsPrefab({}); }});
}

void SceneAssets::showStatus(const QString& text, int timeoutMs)
{
    window_.statusBar()->showMessage(text, timeoutMs);
}

// Runs for each component the context reports as added, so it first filters by key. An entity
// without a mesh renderer keeps the collider as it was created.
void SceneAssets::fitAddedCollider(Scene& scene, Entity entity, const ComponentDesc& component)
{
    if (component.key != "Collider") {
        return;
    }
    auto& registry = scene.registry();
    auto* collider = registry.tryGet<ColliderComponent>(entity);
    const auto* renderer = registry.tryGet<MeshRendererComponent>(entity);
    if (collider == nullptr || renderer == nullptr) {
        return;
    }
    // Stays null when the renderer names no mesh asset or the asset cannot be loaded;
    // fitColliderToMesh then has just the renderer to go by.
    const Aabb* bounds = nullptr;
    if (!renderer->meshAsset.empty()) {
        if (auto mesh = assets_.mesh(renderer->meshAsset)) {
            bounds = &(*mesh)->data.bounds;
        }
    }
    fitColliderToMesh(*collider, *renderer, bounds);
}

std::string SceneAssets::projectRelative(const QString& path) const
{
    // The path is made absolute first, so a relative one is resolved against the current folder
    // and not against the project root.
    return project_.relativePath(std::filesystem::absolute(app::toPath(path)));
}

glm::vec3 SceneAssets::placementSpot() const
{
    const FlyCameraController& camera = client_.camera();
    // The qualifier is needed: inside this class the plain name finds this member, which takes no
    // arguments and hides the free function.
    return editor::placementSpot(camera.position(), camera.forward());
}

// Prefabs branch off to addPrefabToScene. A model is loaded before the edit starts, so a file that
// fails to load leaves the scene untouched. Its project-relative path is what the new entities are
// built with, which is why a file outside the project is refused.
Entity SceneAssets::addModelToScene(const QString& path, std::optional<glm::vec3> position)
{
    const std::filesystem::path file = std::filesystem::absolute(app::toPath(path));
    if (isPrefabFile(file)) {
        return addPrefabToScene(file, position);
    }
    const std::string relative = project_.relativePath(file);
    if (isOutsideProject(relative)) {
        QMessageBox::warning(&window_, tr("Add model"),
                             tr("Only models inside the project can be placed. Use Import Model."));
        return nullEntity;
    }
    auto model = assets_.model(file);
    if (!model) {
        app::showPlainMessage(&window_, QMessageBox::Critical, tr("Cannot load model"),
                              assetText(model.error().message));
        return nullEntity;
    }
    // Refers into `model`, which has to stay in scope until the size and mesh count are reported
    // below.
    const ImportedModel& imported = **model;
    const glm::vec3 spot = position.value_or(placementSpot());
    const std::string stem = file.stem().string();
    Entity root = nullEntity;
    // The lambda fills `root` through its capture; if nothing was instantiated it stays null and
    // the method returns without selecting anything.
    context_.edit(tr("Add %1").arg(assetText(stem)), [&](Scene& scene) {
        root = instantiateModel(scene, imported, relative, stem, nullEntity);
        // Only the position is overwritten, so the rotation and scale that instantiation gave the
        // root survive.
        if (auto* transform = scene.registry().tryGet<TransformComponent>(root)) {
            transform->position = spot;
        }
    });
    if (isNull(root) || context_.scene() == nullptr) {
        return nullEntity;
    }
    context_.select(context_.scene()->uuidOf(root));

    // The size in metres is the box's extent times the file's unit scale. A 10 m house stored in
    // centimetres with a unit scale of 1 measures 1000 here, which is above 300, so the hint
    // appears; a Scale of 0.01 brings it back to 10 m.
    const glm::vec3 size = (imported.bounds.max - imported.bounds.min) * imported.unitScale;
    const float largest = std::max({size.x, size.y, size.z});
    if (largest > kSuspiciousModelSize) {
        showStatus(tr("%1 is %2 m across - its file may use centimetres (Scale 0.01) or inches "
                      "(0.0254). Set the Scale of its root in the Inspector.")
                       .arg(assetText(stem))
                       .arg(double(largest), 0, 'f', 0),
                   kModelScaleHintMs);
    } else {
        showStatus(tr("Added %1 (%2 meshes, %3 m tall)")
                       .arg(assetText(stem))
                       .arg(imported.meshGroups.size())
                       .arg(double(size.y), 0, 'f', 1),
                   kAssetStatusMs);
    }
    return root;
}

// Works like addModelToScene, but instantiation itself can fail too. The document is read before
// the edit, so an unreadable file never starts one.
Entity SceneAssets::addPrefabToScene(const std::filesystem::path& file, std::optional<glm::vec3> position)
{
    auto document = loadPrefab(file);
    if (!document) {
        app::showPlainMessage(&window_, QMessageBox::Critical, tr("Cannot load prefab"),
                              assetText(document.error().message));
        return nullEntity;
    }
    const glm::vec3 spot = position.value_or(placementSpot());
    Entity root = nullEntity;
    std::optional<std::string> failure;
    context_.edit(tr("Add %1").arg(assetText(file.stem().string())), [&](Scene& scene) {
        auto made = instantiatePrefab(scene, *document, nullEntity);
        if (!made) {
            // The message is carried out of the lambda so that the box opens after the edit has
            // returned, not in the middle of it.
            failure = made.error().message;
            return;
        }
        root = *made;
        if (auto* transform = scene.registry().tryGet<TransformComponent>(root)) {
            transform->position = spot;
        }
    });
    if (failure) {
        app::showPlainMessage(&window_, QMessageBox::Critical, tr("Cannot place prefab"), assetText(*failure));
    }
    if (isNull(root) || context_.scene() == nullptr) {
        return nullEntity;
    }
    context_.select(context_.scene()->uuidOf(root));
    return root;
}

// Collects the mesh renderers under the target first and edits afterwards, so a subtree without
// any returns false before an edit is begun. The material is stored as a project-relative path, so
// one outside the project is refused.
bool SceneAssets::assignMaterial(Uuid target, const QString& material)
{
    Scene* scene = context_.scene();
    const Entity entity = entityIn(scene, target);
    if (isNull(entity)) {
        return false;
    }
    const std::string relative = projectRelative(material);
    if (isOutsideProject(relative)) {
        return false;
    }

    // Ids are kept instead of entities because the edit is handed its own scene reference and
    // looks each renderer up there again.
    std::vector<Uuid> renderers;
    std::vector<Entity> pending{entity};
    while (!pending.empty()) {
        const Entity next = pending.back();
        pending.pop_back();
        if (scene->registry().tryGet<MeshRendererComponent>(next) != nullptr) {
            renderers.push_back(scene->uuidOf(next));
        }
        const auto& children = scene->childrenOf(next);
        // Children are pushed in reverse so that the last-in, first-out list visits them in order:
        // for A with children B and C the list becomes C, B, and B with its subtree is handled
        // before C.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    const QString name = QString::fromStdString(displayText(scene->nameOf(entity)));
    if (renderers.empty()) {
        showStatus(tr("%1 has no Mesh Renderer to give a material").arg(name), kAssetStatusMs);
        return false;
    }
    context_.edit(tr("Assign Material"), [&](Scene& edited) {
        for (const Uuid id : renderers) {
            if (auto* renderer = edited.registry().tryGet<MeshRendererComponent>(edited.findByUuid(id))) {
                renderer->material = relative;
            }
        }
    });
    showStatus(tr("%1 now uses %2").arg(name, QFileInfo(material).fileName()), kAssetStatusMs);
    return true;
}

// There are two routes. A script run by path is stored as its project-relative path and must lie
// inside the project. Any other source is scanned for the behaviours it declares, and the chosen
// behaviour's name is stored instead of a path.
bool SceneAssets::attachScript(Uuid target, const QString& script)
{
    Scene* scene = context_.scene();
    const Entity entity = entityIn(scene, target);
    if (isNull(entity)) {
        return false;
    }
    const std::filesystem::path file = std::filesystem::absolute(app::toPath(script));
    const QString entityName = QString::fromStdString(displayText(scene->nameOf(entity)));

    if (isScriptRunByPath(file)) {
        const std::string relative = project_.relativePath(file);
        if (isOutsideProject(relative)) {
            showStatus(tr("%1 is not inside the project").arg(QFileInfo(script).fileName()), kAssetWarningMs);
            return false;
        }
        context_.edit(tr("Attach Script"),
                      [&](Scene& edited) { setScript(edited, edited.findByUuid(target), relative); });
        showStatus(tr("%1 now runs %2").arg(entityName, assetText(relative)), kAssetStatusMs);
        return true;
    }

    // The file name without its last extension goes along with the declared names to settle the
    // choice: "Door.cpp" passes "Door".
    const std::string behaviour =
        chosenBehaviour(behavioursDeclaredIn(file), QFileInfo(script).completeBaseName().toStdString());
    if (behaviour.empty()) {
        showStatus(tr("%1 registers no behaviour (ORVANE_BEHAVIOUR)").arg(QFileInfo(script).fileName()),
                   kAssetWarningMs);
        return false;
    }
    // Returning before the edit avoids an undo step that would change nothing.
    if (const auto* current = scene->registry().tryGet<ScriptComponent>(entity);
        current != nullptr && current->behaviour == behaviour) {
        return true;
    }
    context_.edit(tr("Attach Script"), [&](Scene& edited) { setScript(edited, edited.findByUuid(target), behaviour); });
    // The library is asked for at this moment because the loaded one can change between calls. The
    // behaviour is attached either way; the lookup just decides which message the user sees.
    if (const std::shared_ptr<ScriptModule> library = library_(); library && library->find(behaviour) >= 0) {
        showStatus(tr("%1 now runs %2").arg(entityName, assetText(behaviour)), kAssetStatusMs);
    } else {
        showStatus(tr("%1 is attached; build the scripts (Ctrl+B) to run it").arg(assetText(behaviour)),
                   kAssetWarningMs);
    }
    return true;
}

void SceneAssets::dropOnViewport(const QList<QString>& files, glm::vec2 point)
{
    if (context_.scene() == nullptr) {
        return;
    }
    // The ray and the drop point are worked out once, so all files of one drop use the same
    // pointer position and the same view.
    const Ray ray = client_.rayAt(point);
    const glm::vec3 spot = dropPoint(ray);
    QList<QString> imports;
    for (const QString& path : files) {
        const std::filesystem::path file = app::toPath(path);
        const bool outside = isOutsideProject(projectRelative(path));
        const bool material = file.extension() == ".omat";
        // Materials and scripts need an entity under the pointer and never reach the placing or
        // importing below. A script goes on even from outside the project, because attachScript
        // decides that itself: it refuses one run by path and merely scans a native source.
        if (material || isScriptFile(file)) {
            const Entity hit = pickEntity(*context_.scene(), ray, &assets_);
            if (isNull(hit)) {
                showStatus(material ? tr("Drop the material onto an object") : tr("Drop the script onto an object"),
                           kAssetStatusMs);
            } else if (!material) {
                attachScript(context_.scene()->uuidOf(hit), path);
            } else if (!outside) {
                assignMaterial(context_.scene()->uuidOf(hit), path);
            }
            continue;
        }
        if ((isModelFile(file) || isPrefabFile(file)) && !outside && !context_.isPlaying()) {
            addModelToScene(path, spot);
        } else {
            imports.append(path);
        }
    }
    // Importing waits until the whole list is sorted. The empty folder leaves the choice of
    // destination to importFolder.
    if (!imports.isEmpty()) {
        importModels(imports, {});
    }
}

// The order of the tests matters: materials and scripts are taken out first, so they are not
// imported even when they come from outside. A project file that is neither model nor prefab
// matches no branch and is left alone.
void SceneAssets::dropOnHierarchy(Uuid parent, const QList<QString>& files)
{
    QList<QString> imports;
    for (const QString& path : files) {
        const std::filesystem::path file = app::toPath(path);
        if (path.endsWith(QStringLiteral(".omat"))) {
            if (parent.isValid()) {
                assignMaterial(parent, path);
            }
        } else if (isScriptFile(file)) {
            if (parent.isValid()) {
                attachScript(parent, path);
            } else {
                showStatus(tr("Drop the script onto an object"), kAssetStatusMs);
            }
        } else if (isOutsideProject(projectRelative(path))) {
            imports.append(path);
        } else if (isModelFile(file) || isPrefabFile(file)) {
            addModelToScene(path, std::nullopt);
        }
    }
    if (!imports.isEmpty()) {
        importModels(imports, {});
    }
}

void SceneAssets::importModels(const QList<QString>& files, const QString& folder)
{
    // An empty target stands for no usable folder, whether none was given or the given one lies
    // outside the project; importFolder then has the file alone to go by.
    std::string target;
    if (!folder.isEmpty()) {
        target = projectRelative(folder);
        if (isOutsideProject(target)) {
            target.clear();
        }
    }
    for (const QString& path : files) {
        const std::filesystem::path file = std::filesystem::absolute(app::toPath(path));
        const std::filesystem::path destination = project_.rootDir() / importFolder(file, target);
        auto imported = importIntoProject(project_, file, destination);
        if (!imported) {
            app::showPlainMessage(&window_, QMessageBox::Critical, tr("Import failed"),
                                  assetText(imported.error().message));
            // A failed file is reported and skipped, so the rest of the list is still imported.
            continue;
        }
        const QString copy = app::toQString(*imported);
        if (isPrefabFile(file)) {
            // From here on the copy is used, not the source: what enters the scene must refer to a
            // file inside the project.
            addPrefabToScene(*imported, std::nullopt);
        } else if (isHdrFile(file)) {
            const std::string sky = project_.relativePath(*imported);
            // The environment stores the sky as a project-relative path, like the materials on
            // renderers.
            context_.setEnvironment(tr("Set HDR Sky"),
                                    [&](EnvironmentSettings& environment) { environment.skyTexture = sky; });
            log::info("Editor", "sky set to {}", sky);
        } else {
            log::info("Editor", "imported {} -> {}", file.string(), imported->string());
            if (isModelFile(file)) {
                addModelToScene(copy, std::nullopt);
            }
        }
    }
}

void SceneAssets::importModelDialog()
{
    const QStringList files = app::askOpenFiles(&window_, tr("Import Model"), {}, tr("glTF 2.0 models (*.glb *.gltf)"));
    if (!files.isEmpty()) {
        importModels(files, app::toQString(project_.contentDir() / "Models"));
    }
}

// Runs through proposal, dialog, suffix, location check and write, in that order. An empty answer
// at either question ends it quietly, and nothing is written before the location check has passed.
void SceneAssets::saveSelectionAsPrefab(const QString& folder)
{
    Scene* scene = context_.scene();
    const Entity entity = context_.selectedEntity();
    if (scene == nullptr || isNull(entity)) {
        QMessageBox::information(&window_, tr("Save as Prefab"),
                                 tr("Select the entity to save (its children come along)."));
        return;
    }
    const std::filesystem::path directory = folder.isEmpty() ? project_.contentDir() / "Prefabs" : app::toPath(folder);
    // Made for the dialog to start in, but never through a link leading out.
    if (staysInside(directory, project_.rootDir())) {
        std::error_code error;
        // The error is ignored on purpose of the overload used: it does not throw, and the dialog
        // opens even if the folder could not be made.
        std::filesystem::create_directories(directory, error);
    }
    const QString proposal = app::toQString(directory / app::toPath(prefabFileName(scene->nameOf(entity))));
    const QString suffix = QStringLiteral(".oprefab");
    const QString answer =
        app::askSaveFile(&window_, tr("Save as Prefab"), proposal, tr("Orvane prefabs (*.oprefab)"), suffix);
    if (answer.isEmpty()) {
        return;
    }
    // Case is ignored here, so an answer of "Tree.OPREFAB" is kept and does not become
    // "Tree.OPREFAB.oprefab".
    const QString chosen = finalSaveName(&window_, tr("Save as Prefab"), answer, suffix, Qt::CaseInsensitive);
    if (chosen.isEmpty()) {
        return;
    }
    // A prefab is part of the project: never written elsewhere, also not through a
    // linked folder inside it.
    if (!staysInside(app::toPath(chosen).parent_path(), project_.rootDir())) {
        app::showPlainMessage(&window_, QMessageBox::Critical, tr("Save as Prefab"),
                              tr("%1 is outside the project. Save prefabs inside the project folder.").arg(chosen));
        return;
    }
    if (auto saved = savePrefab(*scene, entity, project_.rootDir(), app::toPath(chosen)); !saved) {
        app::showPlainMessage(&window_, QMessageBox::Critical, tr("Save as Prefab"), assetText(saved.error().message));
        return;
    }
    showStatus(tr("Saved prefab %1").arg(QFileInfo(chosen).fileName()), kAssetStatusMs);
}

} // namespace orvane::editor
