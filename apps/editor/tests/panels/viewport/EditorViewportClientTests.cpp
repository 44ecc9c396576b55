// The editor's viewport client driven through its viewport operations on real
// scenes and a real editing model, without a window: clicks and their modifiers,
// gizmo drags of a multi-selection as one undo step (ancestors of the lead left out),
// play mode looking through the scene camera, framing, the render settings of a
// frame and the overlay shapes of the selection and of collaborators.

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/editor/EditorContext.h>
#include <orvane/input/InputState.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/runtime/GameRun.h>
#include <orvane/runtime/HudCanvas.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

namespace orvane::editor {
namespace {

// Calls the viewport client the way a viewport would, with ticks, mouse events at projected
// points, clicks and drops, and then checks the selection, the transforms, the undo stack or the
// render settings it returns. World positions become viewport points through the client's own
// camera, so clicks land where the objects would be drawn. A tick comes before a press or a
// reading of the settings, which lets the client take in the current scene and selection. Overlay
// shapes are checked by their vertex counts, not drawn. The aspect ratio of 1 matches the
// fixture's square 200 by 200 viewport.
constexpr float kAspect = 1.0f;

// Three cubes stand in a row along X, two units apart, with the camera eight units in front of the
// middle one. B therefore lies at the centre of the view, and world X runs straight across it.
// Nothing is selected and the scene is not playing when a test starts.
class EditorViewportClientTest : public ::testing::Test {
protected:
    EditorViewportClientTest()
    {
        a = cube("A", {-2.0f, 0.0f, 0.0f});
        b = cube("B", {0.0f, 0.0f, 0.0f});
        c = cube("C", {2.0f, 0.0f, 0.0f});
        // Positions are written to the transform components, so the world matrices must be brought
        // up to date before anything projects or picks by them.
        scene.updateWorldTransforms();
        context.setScene(&scene, false);
        client.camera().setPosition({0.0f, 0.0f, 8.0f});
        client.camera().lookAt({0.0f, 0.0f, 0.0f});
        client.viewportSize = {200.0f, 200.0f};
        client.viewportCamera(kAspect);
    }

    // The position is relative to the parent, and the caller must update the world transforms
    // before using the new cube's world position.
    Entity cube(const std::string& name, const glm::vec3& position, Entity parent = nullEntity)
    {
        const Entity entity = scene.createEntity(name, Uuid(), parent);
        scene.registry().emplace<MeshRendererComponent>(entity);
        scene.registry().get<TransformComponent>(entity).position = position;
        return entity;
    }
    Uuid id(Entity entity) const { return scene.uuidOf(entity); }
    // Column 3 of the matrix holds the translation. It is only as fresh as the last update of the
    // world transforms.
    glm::vec3 worldPosition(Entity entity) const { return glm::vec3(scene.worldMatrix(entity)[3]); }

    // One frame of a sixtieth of a second with no keys or buttons down, so it does not fly the
    // camera.
    void tick()
    {
        InputState input;
        client.viewportTick(1.0f / 60.0f, input, true);
    }
    glm::vec2 pointOf(const glm::vec3& world) const
    {
        const CameraView view = client.viewportCamera(kAspect);
        // Dividing by w gives normalised coordinates from -1 to 1 across the viewport. The world
        // origin, which the fixture's camera looks at, comes out as (0, 0). The point must lie in
        // front of the camera.
        const glm::vec4 clip = view.projection * view.view * glm::vec4(world, 1.0f);
        return glm::vec2(clip) / clip.w;
    }
    // A press and release in one place, as the viewport reports a click.
    void click(const glm::vec3& world, Qt::KeyboardModifiers modifiers = {})
    {
        const glm::vec2 point = pointOf(world);
        // The press returns true when a gizmo handle takes it, which would make this a drag. A
        // failed ASSERT leaves only this helper, so the calling test still runs on.
        ASSERT_FALSE(client.viewportMousePressed(point, Qt::LeftButton, modifiers)) << "no gizmo handle there";
        client.viewportMouseReleased(point, Qt::LeftButton);
        // The click itself carries no modifiers, so the client has to remember those given with
        // the press.
        client.viewportClicked(point);
    }
    // A drag of the primary's move handle along X from `grab` (a world point on the
    // handle) through each of `offsets`.
    void dragX(const glm::vec3& grab, const std::vector<float>& offsets)
    {
        // The handle belongs to the current selection, so a tick must pass between selecting and
        // pressing.
        tick();
        ASSERT_TRUE(client.viewportMousePressed(pointOf(grab), Qt::LeftButton, {})) << "the X handle is there";
        for (const float offset : offsets) {
            client.viewportMouseMoved(pointOf(grab + glm::vec3(offset, 0.0f, 0.0f)), {});
        }
        // Released at the last offset, which means the list must not be empty.
        client.viewportMouseReleased(pointOf(grab + glm::vec3(offsets.back(), 0.0f, 0.0f)), Qt::LeftButton);
    }
    // The order matters: the last entity becomes the primary, whose handles are shown.
    void select(const std::vector<Entity>& entities)
    {
        std::vector<Uuid> ids;
        for (const Entity entity : entities) {
            ids.push_back(id(entity));
        }
        context.setSelection(ids);
    }
    std::vector<Uuid> ids(const std::vector<Entity>& entities) const
    {
        std::vector<Uuid> result;
        for (const Entity entity : entities) {
            result.push_back(id(entity));
        }
        return result;
    }

    // The context is given a pointer to the scene, and the client refers to the context. Declared
    // in this order, they are destroyed client first and scene last.
    Scene scene{"Viewport"};
    EditorContext context;
    EditorViewportClient client{context};
    Entity a = nullEntity;
    Entity b = nullEntity;
    Entity c = nullEntity;
};

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-3f)
{
    for (int i = 0; i < 3; ++i) {
        // Compared per component, so a failure names the axis that is off.
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
    }
}

TEST_F(EditorViewportClientTest, ClicksSelectToggleAndClear)
{
    const glm::vec3 empty(0.0f, 3.0f, 0.0f);
    const glm::vec3 offCentre(0.2f, -0.2f, 0.0f); // clear of the primary's handles
    struct Step {
        std::string name;
        glm::vec3 at;
        Qt::KeyboardModifiers modifiers;
        std::vector<Entity> expected;
    };
    // Each step starts from the selection the one before it left. With {b, c} selected, Shift on B
    // leaves {c}, and Ctrl on A then gives {c, a}, so the steps cannot be reordered on their own.
    const Step steps[] = {
        {"click A", worldPosition(a) + offCentre, {}, {a}},
        {"click empty space: cleared", empty, {}, {}},
        {"click B", worldPosition(b) + offCentre, {}, {b}},
        {"Shift on empty space keeps", empty, Qt::ShiftModifier, {b}},
        {"Ctrl on empty space keeps", empty, Qt::ControlModifier, {b}},
        {"Shift adds C as the primary", worldPosition(c) + offCentre, Qt::ShiftModifier, {b, c}},
        {"Shift on a selected one removes it", worldPosition(b) + offCentre, Qt::ShiftModifier, {c}},
        {"Ctrl adds too", worldPosition(a) + offCentre, Qt::ControlModifier, {c, a}},
        {"a plain click replaces", worldPosition(b) + offCentre, {}, {b}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        tick();
        click(step.at, step.modifiers);
        // Compares the order as well, since the last entry is the primary.
        EXPECT_EQ(context.selection(), ids(step.expected));
    }
}

TEST_F(EditorViewportClientTest, AnIconInFrontWinsOverANearerMesh)
{
    const Entity lamp = scene.createEntity("Lamp");
    scene.registry().emplace<LightComponent>(lamp).type = LightType::Point;
    // On the camera's axis, so the lamp and B share one screen point although the lamp is 11 units
    // away and B 8. Only the preference for icons can decide for the lamp.
    scene.registry().get<TransformComponent>(lamp).position = {0.0f, 0.0f, -3.0f}; // behind B
    tick();
    click(worldPosition(lamp));
    EXPECT_EQ(context.selectedUuid(), id(lamp));

    client.showSceneIcons = false;
    context.clearSelection(); // the lamp's own handles would take the press
    tick();
    // Three units nearer is the centre of B, still the same screen point, so the setting for icons
    // is what changes the result.
    click(worldPosition(lamp) + glm::vec3(0.0f, 0.0f, 3.0f));
    EXPECT_EQ(context.selectedUuid(), id(b)) << "without icons the mesh is picked";
}

TEST_F(EditorViewportClientTest, DraggingThreeRootsIsOneMoveStep)
{
    // A hangs under a turned, scaled parent that is not selected: it must still move
    // along world X and keep its world orientation.
    const Entity holder = scene.createEntity("Holder");
    TransformComponent& holderTransform = scene.registry().get<TransformComponent>(holder);
    holderTransform.position = {-2.0f, 0.0f, 0.0f};
    holderTransform.rotation = {0.0f, 30.0f, 10.0f};
    holderTransform.scale = {2.0f, 1.0f, 0.5f};
    scene.setParent(a, holder);
    // The local position is set to zero after the parenting, so A sits exactly at the holder's
    // origin, (-2, 0, 0), whatever the parenting made of its local values.
    scene.registry().get<TransformComponent>(a).position = {0.0f, 0.0f, 0.0f};
    scene.updateWorldTransforms();
    // Kept to compare orientation and scale after the drag. The turned and unevenly scaled holder
    // would show a move that was applied in local space.
    const glm::mat4 aBefore = scene.worldMatrix(a);
    select({a, b, c});
    const int stepsBefore = context.undoStack().count();

    // C is last in the selection, so its handle is the one shown. The offsets count from the grab
    // point: the drag ends 1.0 away, not 0.4 + 1.0.
    dragX(worldPosition(c) + glm::vec3(0.6f, 0.0f, 0.0f), {0.4f, 1.0f});

    expectNear(worldPosition(a), {-1.0f, 0.0f, 0.0f});
    expectNear(worldPosition(b), {1.0f, 0.0f, 0.0f});
    expectNear(worldPosition(c), {3.0f, 0.0f, 0.0f});
    const glm::mat4 aAfter = scene.worldMatrix(a);
    // The first three columns hold rotation and scale, and must be unchanged. Column 3, the
    // translation, was checked above.
    for (int column = 0; column < 3; ++column) {
        expectNear(glm::vec3(aAfter[column]), glm::vec3(aBefore[column]));
    }
    // Three entities and two mouse moves must still make a single undo step.
    ASSERT_EQ(context.undoStack().count(), stepsBefore + 1);
    EXPECT_EQ(context.undoStack().undoText(), QStringLiteral("Move"));

    context.undoStack().undo();
    // The undo restores the components, and the world matrices read below follow only after this
    // update.
    scene.updateWorldTransforms();
    expectNear(worldPosition(a), {-2.0f, 0.0f, 0.0f});
    expectNear(worldPosition(b), {0.0f, 0.0f, 0.0f});
    expectNear(worldPosition(c), {2.0f, 0.0f, 0.0f});
}

TEST_F(EditorViewportClientTest, AChildSelectedWithItsParentMovesOnce)
{
    // Placed 1.5 units above A as its child, so its world position is (-2, 1.5, 0) and moving A
    // carries it along.
    const Entity child = cube("Child", {0.0f, 1.5f, 0.0f}, a);
    scene.updateWorldTransforms();
    struct Case {
        std::string name;
        std::vector<Entity> selection; // the last is the primary, whose handle is dragged
    };
    // With the parent primary the child is no root; with the child primary its
    // selected parent is a root, but one that carries the lead.
    for (const Case& test : {Case{"parent primary", {child, a}}, Case{"child primary", {a, child}}}) {
        SCOPED_TRACE(test.name);
        const Entity lead = test.selection.back();
        const glm::vec3 parentStart = worldPosition(a);
        const glm::vec3 leadStart = worldPosition(lead);
        select(test.selection);
        // Several small moves, so a shift applied twice per event would add up and miss the
        // expected 1.0.
        dragX(leadStart + glm::vec3(0.6f, 0.0f, 0.0f), {0.25f, 0.5f, 0.75f, 1.0f});
        expectNear(worldPosition(lead), leadStart + glm::vec3(1.0f, 0.0f, 0.0f));
        // If the parent moved too, it would carry the child and double its way, so it has to stay
        // where it was.
        if (lead == child) {
            expectNear(worldPosition(a), parentStart);
        } else {
            // The child must follow through its parent alone. Moved a second time on its own, it
            // would end up one unit to the side and not straight above.
            expectNear(worldPosition(child) - worldPosition(a), glm::vec3(0.0f, 1.5f, 0.0f));
        }
        // Puts the entities back, so the second case starts from the same places as the first.
        context.undoStack().undo();
        scene.updateWorldTransforms();
        expectNear(worldPosition(lead), leadStart);
    }
}

TEST_F(EditorViewportClientTest, PlayingLooksThroughTheSceneCamera)
{
    const Entity eye = scene.createEntity("Eye");
    scene.registry().emplace<CameraComponent>(eye);
    // B is selected and has a light, so outside play mode it would have both a gizmo and a light
    // shape. That gives the null overlay below its meaning.
    scene.registry().emplace<LightComponent>(b);
    scene.registry().get<TransformComponent>(eye).position = {0.0f, 1.0f, 5.0f};
    scene.updateWorldTransforms();
    select({b});
    context.setScene(&scene, true);
    const glm::vec3 flyStart = client.camera().position();
    const float yawStart = client.camera().yaw();

    // Right button, mouse movement and W together fly the editor's camera. While the scene camera
    // is in use, this input must leave it alone.
    InputState input;
    input.setMouseButton(MouseButton::Right, true);
    input.addMouseDelta({40.0f, 10.0f});
    input.setKey(Key::W, true);
    client.viewportTick(0.1f, input, true);
    render::RenderSettings settings = client.viewportSettings();
    EXPECT_EQ(client.camera().position(), flyStart);
    EXPECT_EQ(client.camera().yaw(), yawStart);
    // The view comes from the Eye entity's world position, not from the editor camera at z = 8.
    expectNear(client.viewportCamera(kAspect).position, {0.0f, 1.0f, 5.0f});
    EXPECT_FALSE(settings.showGrid);
    EXPECT_EQ(settings.overlay, nullptr) << "no gizmo or light shape";
    EXPECT_EQ(settings.sprites, nullptr) << "no icons";
    EXPECT_TRUE(isNull(settings.highlightEntity));

    // The same input now has to move the editor's camera, which also proves that the input above
    // would have had an effect.
    client.lookThroughSceneCamera = false;
    client.viewportTick(0.1f, input, true);
    EXPECT_NE(client.camera().position(), flyStart);
    EXPECT_TRUE(client.viewportSettings().showGrid);
    // The grid returned with the editor's camera, even during play, and from here on follows its
    // own switch.
    client.showGrid = false;
    EXPECT_FALSE(client.viewportSettings().showGrid);
    EXPECT_EQ(client.viewportSettings().overlay, nullptr) << "still no selection shapes while playing";
}

TEST_F(EditorViewportClientTest, FramingKeepsTheDirectionAtADistanceByScale)
{
    struct Case {
        float scale;
        float distance;
    };
    // A cube of scale 1 is framed from 2.5 units. Scale 1000 gives 200 and not a thousand times as
    // much, and scale 0.01 gives 1.5 and not a hundredth, so very large and very small objects
    // stay at a usable distance.
    for (const Case test : {Case{1.0f, 2.5f}, Case{1000.0f, 200.0f}, Case{0.01f, 1.5f}}) {
        SCOPED_TRACE(test.scale);
        scene.registry().get<TransformComponent>(b).scale = glm::vec3(test.scale);
        scene.updateWorldTransforms();
        select({b});
        // Read before framing, because the camera may move but must not turn. Each case starts
        // where the previous one left the camera.
        const glm::vec3 forward = client.camera().forward();
        client.frameSelection();
        EXPECT_NEAR(glm::length(client.camera().position() - worldPosition(b)), test.distance, 1e-3f);
        expectNear(client.camera().forward(), forward);
    }
}

TEST_F(EditorViewportClientTest, RenderSettingsFollowTheSelectionAndPlayState)
{
    // A made-up address that is only passed on and compared. The client must not read through it,
    // or the test would crash.
    AssetLibrary* const assets = reinterpret_cast<AssetLibrary*>(0x10);
    GameRun game(std::make_unique<Scene>("game"), GameRun::Setup{.logCategory = "Editor"});
    // The overlay data belongs to the game's simulation, so the settings must carry these same
    // addresses and not copies.
    const HudCanvas* const hud = &game.simulation().hud();
    const DebugDraw* const debugDraw = &game.simulation().debugDraw();
    client.assets = assets;
    client.game = &game;
    struct Case {
        std::string name;
        std::vector<Entity> selection;
        bool playing;
        Entity highlight;
        std::vector<Entity> further;
        bool overlay;
    };
    // The last selected entity is the main highlight and the others follow in selection order: {c,
    // a, b} gives b, then {c, a}. Playing drops both, even with the same selection.
    const Case cases[] = {
        {"nothing selected", {}, false, nullEntity, {}, false},
        {"one", {a}, false, a, {}, true},
        {"three: the others in selection order", {c, a, b}, false, b, {c, a}, true},
        {"playing", {c, a, b}, true, nullEntity, {}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        context.setScene(&scene, test.playing);
        select(test.selection);
        // Lets the client see the new selection and play state before its settings are read.
        tick();
        const render::RenderSettings settings = client.viewportSettings();
        EXPECT_EQ(settings.highlightEntity, test.highlight);
        EXPECT_EQ(settings.highlightEntities, test.further);
        EXPECT_EQ(settings.overlay != nullptr, test.overlay);
        EXPECT_EQ(settings.sprites, nullptr) << "no iconed entities";
        EXPECT_EQ(settings.hud, test.playing ? hud : nullptr);
        EXPECT_EQ(settings.debugDraw, test.playing ? debugDraw : nullptr);
        EXPECT_EQ(settings.assets, assets);
        EXPECT_TRUE(settings.showGrid);
    }
    // The game is a local and dies before the fixture's client, so the client must not keep a
    // pointer to it.
    client.assets = nullptr;
    client.game = nullptr;
}

TEST_F(EditorViewportClientTest, SelectionShapesOfLightsAndColliders)
{
    // Vertices beyond the gizmo's 540: cylinders and cones 6 per side, tori 6 per
    // ring and side, a solid box 36 and a wire box twelve six-sided cylinders.
    constexpr std::size_t kGizmo = 540;
    // A ring of 64 segments with 4 sides has 6 * 64 * 4 = 1536 vertices, and one of 48 segments
    // has 1152.
    constexpr std::size_t kTorus64 = 6 * 64 * 4;
    constexpr std::size_t kTorus48 = 6 * 48 * 4;
    struct Case {
        std::string name;
        std::optional<LightType> light;
        std::optional<ColliderShape> collider;
        std::size_t extra;
    };
    // The counts add up from the parts. A directional arrow is a cylinder of 8 sides and a cone of
    // 16, 48 + 96 = 144 vertices. A box collider is 36 + 432 = 468, and the two together are 612.
    const Case cases[] = {
        {"nothing", {}, {}, 0},
        {"directional arrow", LightType::Directional, {}, 6 * 8 + 6 * 16},
        {"point rings", LightType::Point, {}, 3 * kTorus64},
        {"spot ring and lines", LightType::Spot, {}, kTorus64 + 4 * 6 * 6},
        {"box collider", {}, ColliderShape::Box, 36 + 12 * 36},
        {"sphere collider", {}, ColliderShape::Sphere, 3 * kTorus48},
        {"capsule collider", {}, ColliderShape::Capsule, 4 * kTorus48 + 4 * 6 * 6},
        {"light and collider", LightType::Directional, ColliderShape::Box, 6 * 8 + 6 * 16 + 36 + 12 * 36},
    };
    select({b});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Clears what the previous case added. In the first case neither component is there, so
        // the removal has to accept that.
        scene.registry().remove<LightComponent, ColliderComponent>(b);
        if (test.light) {
            scene.registry().emplace<LightComponent>(b).type = *test.light;
        }
        if (test.collider) {
            scene.registry().emplace<ColliderComponent>(b).shape = *test.collider;
        }
        client.showSceneIcons = false;
        tick();
        const render::RenderSettings settings = client.viewportSettings();
        // A selected entity always has its gizmo here, so even the case without shapes has an
        // overlay.
        ASSERT_NE(settings.overlay, nullptr);
        // An exact total, so a missing shape or one drawn twice shows up: the directional light
        // must give 540 + 144 = 684.
        EXPECT_EQ(settings.overlay->vertices.size(), kGizmo + test.extra);
    }
}

TEST_F(EditorViewportClientTest, CollaboratorMarkersSkipBadDataAndNearCameras)
{
    // Nothing is selected locally, so there is no gizmo and the overlay holds the markers alone:
    // 432 vertices for a wire box and 132 for a camera.
    constexpr std::size_t kWireBox = 12 * 36;
    constexpr std::size_t kCameraGlyph = 36 + 6 * 16;
    EditorViewportClient::RemoteMarker far;
    far.cameraKnown = true;
    far.cameraPosition = {5.0f, 2.0f, 3.0f};
    far.color = {1.0f, 0.3f, 0.6f, 1.0f};
    far.selected = id(a);
    EditorViewportClient::RemoteMarker near = far;
    // Only 0.2 units from the viewer's own camera, where the glyph would fill the view. The peer's
    // selection box must still be drawn.
    near.cameraPosition = client.camera().position() + glm::vec3(0.2f, 0.0f, 0.0f);
    EditorViewportClient::RemoteMarker unselected = far;
    // A default Uuid stands for no selection, so no box is expected.
    unselected.selected = Uuid();
    struct Case {
        std::string name;
        EditorViewportClient::RemoteMarker marker;
        std::size_t vertices;
    };
    std::vector<Case> cases = {
        {"selection and camera", far, kWireBox + kCameraGlyph},
        {"camera within 0.3 units: selection only", near, kWireBox},
        {"camera only", unselected, kCameraGlyph},
    };
    // Each function spoils one field of an otherwise good marker: a NaN position, an infinite
    // direction or a NaN alpha. The lambdas capture nothing, which is what lets them convert to
    // plain function pointers.
    for (const auto& spoil : std::vector<void (*)(EditorViewportClient::RemoteMarker&)>{
             [](EditorViewportClient::RemoteMarker& m) {
                 m.cameraPosition.x = std::numeric_limits<float>::quiet_NaN();
             },
             [](EditorViewportClient::RemoteMarker& m) { m.cameraForward.y = std::numeric_limits<float>::infinity(); },
             [](EditorViewportClient::RemoteMarker& m) { m.color.a = std::numeric_limits<float>::quiet_NaN(); }}) {
        EditorViewportClient::RemoteMarker bad = far;
        spoil(bad);
        // Zero vertices means that the whole marker goes. The selected entity is still valid, but
        // its box is left out too.
        cases.push_back({"non-finite peer data is skipped", bad, 0});
    }
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        client.remoteMarkers = {test.marker};
        tick();
        const render::RenderSettings settings = client.viewportSettings();
        // With nothing to draw there is no overlay at all, so a null pointer counts as zero
        // vertices.
        EXPECT_EQ(settings.overlay == nullptr ? 0 : settings.overlay->vertices.size(), test.vertices);
    }
}

TEST_F(EditorViewportClientTest, HooksAnswerForTheOwner)
{
    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/a.gltf"))};
    // Without hooks both questions are answered with false, so the client must cope with empty
    // functions.
    EXPECT_FALSE(client.viewportAcceptsDrop(urls));
    EXPECT_FALSE(client.viewportKeyPressed(Qt::Key_F, {}));
    client.viewportDropped(urls, {0.0f, 0.0f}); // nothing set: nothing happens

    // Starts outside the viewport's range of -1 to 1, so a hook that was never called cannot look
    // like a match.
    glm::vec2 droppedAt(9.0f);
    client.acceptsDrop = [](const QList<QUrl>& list) { return list.size() == 1; };
    client.onDropped = [&](const QList<QUrl>&, glm::vec2 point) { droppedAt = point; };
    // Accepts F alone, so the two checks below show that the hook's own answer is returned and not
    // a fixed value.
    client.onKeyPressed = [](int key, Qt::KeyboardModifiers) { return key == Qt::Key_F; };
    EXPECT_TRUE(client.viewportAcceptsDrop(urls));
    client.viewportDropped(urls, {0.5f, -0.5f});
    EXPECT_EQ(droppedAt, glm::vec2(0.5f, -0.5f));
    EXPECT_TRUE(client.viewportKeyPressed(Qt::Key_F, {}));
    EXPECT_FALSE(client.viewportKeyPressed(Qt::Key_G, {}));

    // The game it is given runs with each frame, its HUD the size of the viewport.
    GameRun game(std::make_unique<Scene>("game"), GameRun::Setup{.logCategory = "Editor"});
    // Set before the tick, since the tick is what advances the game.
    client.game = &game;
    tick();
    // The comparison is in double precision. The tick's float value of 1/60 is slightly off and
    // would miss it, so the simulation has to count time in its own exact step.
    EXPECT_DOUBLE_EQ(game.simulation().simulatedSeconds(), 1.0 / 60.0);
    EXPECT_EQ(glm::vec2(game.simulation().hud().width, game.simulation().hud().height), client.viewportSize);
    // The game is a local that dies before the client, so the pointer is cleared first.
    client.game = nullptr;
}

} // namespace
} // namespace orvane::editor
