/*
 * Forwards the window's asset calls unchanged: picking an asset for a field goes to pickers_, and
 * adding, assigning, attaching, dropping and importing go to sceneAssets_. Both helpers must exist
 * before the first call. Dropping on the viewport and importing return nothing, so callers learn
 * no outcome from them.
 */
#include <orvane/editor/EditorWindow.h>

#include "AssetPickers.h"
#include "SceneAssets.h"

namespace orvane::editor {

std::optional<std::string> EditorWindow::pickAsset(QWidget* parent, const FieldDesc& field)
{
    return pickers_->pickAsset(parent, field);
}

Entity EditorWindow::addModelToScene(const QString& path, std::optional<glm::vec3> position)
{
    return sceneAssets_->addModelToScene(path, position);
}

bool EditorWindow::assignMaterial(Uuid target, const QString& material)
{
    return sceneAssets_->assignMaterial(target, material);
}

bool EditorWindow::attachScript(Uuid target, const QString& script)
{
    return sceneAssets_->attachScript(target, script);
}

void EditorWindow::dropOnViewport(const QList<QString>& files, glm::vec2 point)
{
    sceneAssets_->dropOnViewport(files, point);
}

void EditorWindow::importModels(const QList<QString>& files, const QString& folder)
{
    sceneAssets_->importModels(files, folder);
}

} // namespace orvane::editor
