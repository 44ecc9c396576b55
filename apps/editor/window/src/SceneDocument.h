#pragma once

// The scene being edited as a document of one project window: its file (empty: never
// saved) and the file as it was read or last written, New, Open, Save and Save As, and
// the questions about the unsaved documents that go with it. The window owns the scene;
// the document replaces it only through the window's scene slot, and every replacement
// stops play mode, hands the model the new scene with a fresh history and looks through
// the scene's own camera. Each question (Save, Discard or Cancel) may stop the
// operation; a failed load or write is a message box at the window and leaves the
// document and its file as they were. A save never replaces a file the user was not
// asked about: Save As asks about the name with its suffix, a scene file changed on
// disk since it was read is overwritten, reloaded or left alone as the user answers,
// one moved or deleted meanwhile is written again only when the user says where, and
// a scene file inside the project is never written elsewhere through a link there.
// The project descriptor is written with a save only to record the engine that saved
// it, over what its file holds then; a change made to it on disk is taken in. A default
// scene outside the project is never opened nor written: the window says so and starts
// on a new, never-saved scene.
// A default scene that exists but cannot be read is never replaced by another
// document: the window says why and starts on a new, never-saved scene. Registers New,
// Open, Save and Save As (menu "file.scene"). Saves and questions about the scene first
// take in what the user typed and the panels still hold (finishPendingEdits). Main
// thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include <orvane/assets/Fwd.h>
#include <orvane/core/FileStamp.h>
#include <orvane/editor/Export.h>

#include "WindowContext.h"

class QMainWindow;

namespace orvane {
class Project;
class Scene;
} // namespace orvane

namespace orvane::app {
class AppContext;
}

namespace orvane::editor {

class DocumentPanel;
class EditorContext;
class EditorViewportClient;
class WindowActions;

class ORVANE_EDITOR_API SceneDocument : public QObject {
    Q_OBJECT

public:
    // A panel that owns files, with the title of the question about its unsaved changes;
    // the documents that go with the scene are asked about whenever the scene is.
    struct OpenDocument {
        DocumentPanel* panel;
        QString unsavedTitle;
        bool withScene;
    };
    struct Hooks {
        // New and Open are refused while true (a live session holds the scene).
        std::function<bool()> sceneHeld;
        // Before the scene is replaced: play mode stops.
        std::function<void()> beforeReplace;
        // Before the scene is written: the documents saved with it are.
        std::function<void()> beforeSave;
        // The file or the scene's name changed.
        std::function<void()> changed;
    };

    // `scene` is the window's slot for the edit scene.
    SceneDocument(const WindowContext& where, std::unique_ptr<Scene>& scene, Hooks hooks);

    void registerActions(WindowActions& actions);
    // In the order their questions come.
    void setDocuments(std::vector<OpenDocument> documents) { documents_ = std::move(documents); }

    const QString& path() const { return path_; }
    // Opens the project's default scene, or starts on an empty one bound to its path
    // when there is no file there yet.
    void loadDefault();
    void newScene();
    // Writes an empty scene named after the file and opens it; never over an existing
    // file, nor outside the project through a link.
    void createFile(const QString& path);
    void openDialog();
    bool open(const QString& path, bool askToSave);
    // Asks about the unsaved documents that go with the scene, then the scene.
    bool maybeSave();
    // Save, Discard or Cancel about the scene alone, when it has unsaved changes; false
    // on Cancel or a failed save.
    bool maybeSaveScene();
    bool save();
    bool saveAs();
    // Once another participant of a live session renamed the scene (saved it under
    // another name), names the file after it, in the folder of the current one; the
    // file the document had stays as it is on disk. A scene name that makes no plain
    // visible file name keeps the file. A file of the new name that this document never
    // read nor wrote is replaced only when the user says so at the next save.
    void followSceneName();
    // Save, Discard or Cancel about each unsaved document of the kind; false on Cancel
    // or a failed save.
    bool askToSaveDocuments(bool withScene);
    // Save, Discard or Cancel about one document panel's unsaved files, titled
    // `title`: the question every unsaved document gets. False on Cancel (Escape, the
    // box's close button) or a failed save.
    bool askToSave(DocumentPanel& panel, const QString& title);

private:
    void startUntitled();
    // Writes the scene to `file` (the document's), inside the project when `inProject`.
    bool write(const std::filesystem::path& file, bool inProject);
    // `stamp`: the file as it was before the scene was read from it.
    void replace(std::unique_ptr<Scene> scene, const QString& path, orvane::fs::FileStamp stamp = {});
    void lookThroughSceneCamera();
    void saveThumbnail();
    QString scenesFolder() const;

    QMainWindow& window_;
    app::AppContext& app_;
    Project& project_;
    AssetLibrary& assets_;
    EditorContext& context_;
    EditorViewportClient& client_;
    std::unique_ptr<Scene>& scene_;
    Hooks hooks_;
    std::vector<OpenDocument> documents_;
    QString path_;
    orvane::fs::FileStamp stamp_; // the scene file as it was read or last written
    // The scene's name when the document was bound to its file: a session follows only
    // a rename, never a name that differed from the file's from the start.
    std::string boundName_;
    // The files of this document as it read or last wrote them: following a name back
    // to one of them is going back to this scene's own file.
    std::map<QString, orvane::fs::FileStamp> ownFiles_;
    // The file was named after a name given elsewhere and is none of ownFiles_: one
    // already there holds another scene.
    bool followedName_ = false;
};

} // namespace orvane::editor
