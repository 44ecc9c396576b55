/*
 * Passes the scene file calls to sceneDocument_ with arguments and results unchanged. The game
 * export depends on two of them: an empty scenePath() makes it offer a save, and a false
 * saveScene() stops it.
 */
#include <orvane/editor/EditorWindow.h>

#include "SceneDocument.h"

namespace orvane::editor {

const QString& EditorWindow::scenePath() const
{
    return sceneDocument_->path();
}

void EditorWindow::newScene()
{
    sceneDocument_->newScene();
}

void EditorWindow::createSceneFile(const QString& path)
{
    sceneDocument_->createFile(path);
}

bool EditorWindow::openScene(const QString& path, bool askToSave)
{
    return sceneDocument_->open(path, askToSave);
}

bool EditorWindow::saveScene()
{
    return sceneDocument_->save();
}

bool EditorWindow::saveSceneAs()
{
    return sceneDocument_->saveAs();
}

} // namespace orvane::editor
