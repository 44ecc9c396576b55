#pragma once

// Adding assets to the scene of one project: placing project models and prefabs,
// giving materials and scripts to entities, dropping files on the viewport and the
// hierarchy, importing files from outside, and saving the selection as a prefab. Every
// scene change is one undo step of the editing model (while the game plays it goes to
// the running copy, unrecorded); results show in the window's status bar, and a
// failure the user caused is a message box at the window. Paths are absolute or
// relative to the current folder. A collider added to an entity with a mesh is fitted
// to that mesh. Registers Import Model (menu "file.assets") and Save Selection as
// Prefab (menu "edit.prefab"), and takes the viewport's drops. Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QList>
#include <QObject>
#include <QString>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <orvane/assets/Fwd.h>
#include <orvane/core/Uuid.h>
#include <orvane/editor/Export.h>
#include <orvane/scene/Entity.h>

#include "WindowContext.h"

class QMainWindow;

namespace orvane {
class Project;
class Scene;
class ScriptModule;
struct ComponentDesc;
} // namespace orvane

namespace orvane::editor {

class EditorContext;
class EditorViewportClient;
class WindowActions;

class ORVANE_EDITOR_API SceneAssets : public QObject {
    Q_OBJECT

public:
    // `library` gives the game library loaded at that moment (null: none), which tells
    // whether an attached native behaviour runs yet.
    SceneAssets(const WindowContext& where, std::function<std::shared_ptr<ScriptModule>()> library);

    void registerActions(WindowActions& actions);

    // Places a project model, or a prefab, as new entities at `position` or else in
    // front of the camera, and selects the root; the null entity when nothing was made.
    Entity addModelToScene(const QString& path, std::optional<glm::vec3> position);
    // Gives every mesh renderer of the entity's subtree the project material.
    bool assignMaterial(Uuid target, const QString& material);
    // Lets the entity run a Lua or visual script of the project, or the native
    // behaviour a C++ source declares; true when it runs (or already ran) it.
    bool attachScript(Uuid target, const QString& script);
    // Files dropped at a viewport point (ndc): materials and scripts go to the entity
    // under the pointer, project models and prefabs are placed at the drop point, and
    // everything else is imported.
    void dropOnViewport(const QList<QString>& files, glm::vec2 point);
    // Files dropped on the hierarchy: materials and scripts go to `parent` (invalid:
    // none), project models and prefabs become new roots in front of the camera, and
    // files from outside are imported.
    void dropOnHierarchy(Uuid parent, const QList<QString>& files);
    // Copies files into the project (into `folder` when it lies inside, else into the
    // folder of their kind) and adds models and prefabs to the scene; an HDR image
    // becomes the sky.
    void importModels(const QList<QString>& files, const QString& folder);
    // Asks for a name (proposed in `folder`, or "Content/Prefabs" when empty) and
    // writes the selected entity and its children there; never outside the project.
    void saveSelectionAsPrefab(const QString& folder);

private:
    void importModelDialog();
    Entity addPrefabToScene(const std::filesystem::path& file, std::optional<glm::vec3> position);
    glm::vec3 placementSpot() const;
    std::string projectRelative(const QString& path) const;
    void fitAddedCollider(Scene& scene, Entity entity, const ComponentDesc& component);
    void showStatus(const QString& text, int timeoutMs);

    QMainWindow& window_;
    const Project& project_;
    AssetLibrary& assets_;
    EditorContext& context_;
    EditorViewportClient& client_;
    std::function<std::shared_ptr<ScriptModule>()> library_;
};

} // namespace orvane::editor
