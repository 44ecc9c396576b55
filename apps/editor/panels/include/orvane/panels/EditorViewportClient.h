#pragma once

// What the editor's scene viewport shows and how it reacts: the editor's client of
// the Vulkan viewport. It flies a free camera over the edited scene (or looks through
// the scene's own camera while the game plays), picks scene icons and entities under
// clicks, drives the transform gizmo and moves a whole multi-selection with it, builds
// the frame's overlay shapes (the primary's light and collider, the gizmo,
// collaborators' markers) and icon sprites, and hands the renderer its settings.
// Every change to the scene goes through the editing model: a gizmo drag, whatever
// it moved, becomes one undo step at the release.
//
// Each frame it moves the camera, takes the viewport window's size, then runs the
// game while one is given (fitting its HUD, stepping it unless paused, starting the
// panels over on a scene switch a behaviour made, placing the listener at the camera
// it draws with) or else animates the edited scene's particle emitters.
//
// The owner (the editor window) sets the public hooks and values; the viewport calls
// the virtual operations. While playing, or without a scene or a primary selection,
// the mouse operations do nothing and a press is not claimed.
// Collaborators' markers are peer data: one with a non-finite position, direction or
// colour is skipped. The frame's overlay, sprites and group keep their storage, so a
// frame allocates nothing once warm. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include <QList>
#include <QUrl>
#include <Qt>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <orvane/appcommon/ViewportClient.h>
#include <orvane/assets/Fwd.h>
#include <orvane/core/Uuid.h>
#include <orvane/panels/Export.h>
#include <orvane/panels/TransformGizmo.h>
#include <orvane/render/OverlayGeometry.h>
#include <orvane/render/SpriteBatch.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/scene/Picking.h>
#include <orvane/scene/SceneComponents.h>

class QWindow;

namespace orvane {
class GameRun;
} // namespace orvane

namespace orvane::editor {

class EditorContext;
class SceneIcons;

class ORVANE_PANELS_API EditorViewportClient final : public app::ViewportClient {
public:
    // One collaborator: where their camera is and what they selected.
    struct RemoteMarker {
        glm::vec3 cameraPosition{0.0f};
        glm::vec3 cameraForward{0.0f, 0.0f, -1.0f};
        glm::vec4 color{1.0f};
        bool cameraKnown = false;
        Uuid selected;
    };
    // A further entity of a group drag, as it was when the drag began.
    struct GroupMember {
        Uuid id;
        TransformComponent start;
        glm::mat4 startWorld{1.0f};
    };

    explicit EditorViewportClient(EditorContext& context);
    ~EditorViewportClient() override;
    EditorViewportClient(const EditorViewportClient&) = delete;
    EditorViewportClient& operator=(const EditorViewportClient&) = delete;

    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> onKeyPressed;
    std::function<bool(const QList<QUrl>& urls)> acceptsDrop;
    std::function<void(const QList<QUrl>& urls, glm::vec2 point)> onDropped;
    std::vector<RemoteMarker> remoteMarkers;
    bool showGrid = true;
    bool showSceneIcons = true;
    // The viewport's window; while set, each frame takes its size and pixel ratio.
    const QWindow* surface = nullptr;
    glm::vec2 viewportSize{0.0f}; // device pixels
    float devicePixelRatio = 1.0f;
    AssetLibrary* assets = nullptr;
    // The running game, set while playing: each frame runs it, and its HUD and debug
    // lists are drawn.
    GameRun* game = nullptr;
    bool lookThroughSceneCamera = true; // while playing

    void viewportTick(float dt, const InputState& input, bool active) override;
    const Scene* viewportScene() const override;
    CameraView viewportCamera(float aspect) const override;
    render::RenderSettings viewportSettings() const override;
    void viewportClicked(glm::vec2 point) override;
    bool viewportMousePressed(glm::vec2 point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void viewportMouseMoved(glm::vec2 point, Qt::KeyboardModifiers modifiers) override;
    void viewportMouseReleased(glm::vec2 point, Qt::MouseButton button) override;
    bool viewportAcceptsDrop(const QList<QUrl>& urls) override;
    void viewportDropped(const QList<QUrl>& urls, glm::vec2 point) override;
    bool viewportKeyPressed(int key, Qt::KeyboardModifiers modifiers) override;
    void viewportPointerLeft() override;

    FlyCameraController& camera() { return camera_; }
    TransformGizmo& gizmo() { return gizmo_; }
    // Moves the fly camera, keeping its direction, to look at the entity from 2.5 times
    // its largest world axis (at least 1.5 and at most 200 units away).
    void frameEntity(Entity entity);
    void frameSelection();
    // The world ray through a viewport point, as the last frame's camera sees it.
    Ray rayAt(glm::vec2 point) const;

private:
    // Playing, look-through on, and a scene with a camera to look through.
    bool lookingThroughSceneCamera() const;
    void measureSurface();
    void runGame(float dt);
    void animateEditedParticles(float dt);
    void drawSelectionShapes(const Scene& scene, Entity entity);
    void drawMarkers(const Scene& scene);
    // Writes the drag's motion of the lead into every group member.
    void moveGroup(Scene& scene, Entity lead);

    EditorContext& context_;
    FlyCameraController camera_;
    std::unique_ptr<SceneIcons> icons_;
    render::SpriteBatch sprites_;
    mutable float lastAspect_ = 16.0f / 9.0f;
    std::vector<GroupMember> group_;
    glm::mat4 leadStartWorld_{1.0f};
    Qt::KeyboardModifiers pressModifiers_;
    TransformGizmo gizmo_;
    render::OverlayGeometry overlay_;
    Uuid leadId_;
    std::vector<Entity> selectedEntities_; // the frame's selected entities, for the icons
};

} // namespace orvane::editor
