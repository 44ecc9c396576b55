#pragma once

// The editor's main window for one open project. It owns the project, its asset
// library, the scene being edited, the editing model and the viewport client, and
// docks the panels around a main area whose first tab is the scene. Panels never call
// each other: the window connects their requests to its own operations and to the
// editing model.
//
// Everything runs on the GUI thread.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QFlags>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/core/Error.h>
#include <orvane/core/Uuid.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/editor/Export.h>
#include <orvane/editor/SessionHostOptions.h>
#include <orvane/project/Project.h>
#include <orvane/scene/Entity.h>

class QDockWidget;
class QFrame;
class QLabel;
class QStackedWidget;

namespace orvane {
class Scene;
class ScriptModule;
class Simulation;
struct FieldDesc;
}// namespace orvane

namespace orvane::app {
class AppContext;
class VulkanViewport;
}// namespace orvane::app

namespace orvane::collab {
class CollabClient;
class SessionHost;
}// namespace orvane::collab

namespace orvane::editor {

class AssetPickers;
class ContentWatch;
class EditorViewportClient;
class LiveSession;
class PlayMode;
class QuickOpenDialog;
class SceneAssets;
class SceneDocument;
class ScriptBuilds;
class WindowActions;
class WindowLayout;
struct WindowContext;
struct WindowPanels;

class ORVANE_EDITOR_API EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    EditorWindow(app::AppContext& app, Project project, QWidget* parent = nullptr);
    ~EditorWindow() override;

    const Project& project() const { return project_; }
    AssetLibrary& assets() { return assets_; }
    EditorContext& context() { return context_; }
    EditorViewportClient& viewportClient() { return *viewportClient_; }
    Scene* editScene() const { return editScene_.get(); }
    const QString& scenePath() const;

    // The editor installation whose runtimes Export Game copies; empty for the one of
    // the running program.
    std::filesystem::path exportInstallRoot;

    // The inspector's asset fields, and adding assets to the scene: hand over to the
    // asset pickers (AssetPickers.h) and the scene's asset placement (SceneAssets.h).
    std::optional<std::string> pickAsset(QWidget* parent, const FieldDesc& field);
    Entity addModelToScene(const QString& path, std::optional<glm::vec3> position);
    bool assignMaterial(Uuid target, const QString& material);
    bool attachScript(Uuid target, const QString& script);
    void dropOnViewport(const QList<QString>& files, glm::vec2 point);
    void importModels(const QList<QString>& files, const QString& folder);

    // The scene document (SceneDocument.h): its questions, loads and saves.
    void newScene();
    void createSceneFile(const QString& path);
    bool openScene(const QString& path, bool askToSave);
    bool saveScene();
    bool saveSceneAs();
    // The questions every way of leaving the window asks (ending a hosted session that
    // others joined, unsaved documents, then unsaved code); true, with play mode
    // stopped, when the window may go.
    bool prepareToClose();

    // The main area: tabs next to the scene that hold panels taken out of their docks
    // (WindowLayout).
    void setDockInMainArea(QDockWidget* dock, bool on);
    bool dockInMainArea(const QDockWidget* dock) const;
    bool codeInMainArea() const;
    void setCodeInMainArea(bool on);
    void revealDock(QDockWidget* dock);
    void showScene();

    // Every entity of the shown scene (the running copy during play), then the
    // project's files, in a pop-up that deletes itself when closed.
    QuickOpenDialog* showQuickOpen();
    // Opens a document (a timeline, a visual script) in the panel whose row takes its
    // kind, asking Save, Discard or Cancel about that panel's unsaved changes first;
    // false when nothing was opened (Cancel keeps the panel's document as it was).
    bool openDocument(const QString& path);
    // Opens "Config/Input.json" in the code editor, writing the default bindings
    // there first when the project has none; an existing file is never rewritten.
    void openInputSettings();

    // Play mode (PlayMode.h). Every way of leaving the edit scene (another scene,
    // closing, a live session) calls stop() first.
    void play();
    void togglePause();
    void stop();
    bool isPlaying() const;
    bool isPaused() const;
    Simulation* simulation() const;

    // Content watching and previews (ContentWatch.h).
    int reloadChangedIn(const QString& folder);
    QImage renderPreview(const QString& path);
    QStringList watchedFolders() const;

    // Live sessions (LiveSession.h): at most one at a time, hosted by this window or
    // joined through the shell. While one runs the edit scene stays (New and Open are
    // refused).
    using HostOptions = SessionHostOptions;
    std::expected<void, Error> startHosting(const HostOptions& options);
    void hostSession();
    void attachSession(std::unique_ptr<collab::CollabClient> client, const nlohmann::json& scene,
                       std::uint64_t sequence);
    void leaveSession(const QString& reason);
    bool inSession() const;
    collab::CollabClient* sessionClient() const;
    collab::SessionHost* sessionServer() const;

    // Native scripts (ScriptBuilds.h).
    void openCode(const QString& path, int line);
    const std::shared_ptr<ScriptModule>& gameLibrary() const;

signals:
    void closeProjectRequested();
    void joinSessionRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // What each topic is built over.
    WindowContext topicContext();
    void buildActions();
    void buildCentral();
    void buildDocks();
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void showRenderer();
    bool handleShortcut(int key, QFlags<Qt::KeyboardModifier> modifiers);
    void showControls();
    void openProjectSettings();
    void clearSavedGameData();
    void refreshStatus();
    void onRenderFailed(const QString& message);
    void updateTitle();
    bool confirmLeaving();
    bool confirmLeaving(std::uint64_t& takenAtSceneAnswer);
    bool confirmClosing();

    app::AppContext& app_;
    Project project_;
    AssetLibrary assets_;
    std::unique_ptr<Scene> editScene_;
    SceneDocument* sceneDocument_ = nullptr;
    EditorContext context_;
    std::unique_ptr<EditorViewportClient> viewportClient_;

    QLabel* sceneLabel_ = nullptr;
    QLabel* playStateLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* cameraSpeedLabel_ = nullptr;
    QLabel* fpsLabel_ = nullptr;
    QLabel* deviceLabel_ = nullptr;
    QLabel* sessionLabel_ = nullptr;

    app::VulkanViewport* viewport_ = nullptr;
    QFrame* viewportFrame_ = nullptr;
    QStackedWidget* viewportStack_ = nullptr;
    QLabel* renderErrorLabel_ = nullptr;
    std::unique_ptr<WindowPanels> panels_; // the panels the window calls by name

    // The window's commands, which its topics register too.
    std::unique_ptr<WindowActions> actions_;
    WindowLayout* layout_ = nullptr;

    // Play mode.
    void updatePlayState();
    PlayMode* playMode_ = nullptr;

    // Game export.
    void exportGameDialog();

    // Adding assets to the scene, and the inspector's asset pickers.
    SceneAssets* sceneAssets_ = nullptr;
    AssetPickers* pickers_ = nullptr;

    // Content watching and previews.
    ContentWatch* content_ = nullptr;

    // Live sessions.
    void setUpSessions();
    void showSessionState();
    LiveSession* liveSession_ = nullptr;

    // Native scripts.
    void setUpScripts();
    ScriptBuilds* scripts_ = nullptr;
};

} // namespace orvane::editor
