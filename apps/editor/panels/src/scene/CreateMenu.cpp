/*
 * Fills a menu with actions that create entities. An entry pairs a name with an initialiser, a
 * function that adds components to a fresh entity and places it; the helpers here either are such
 * functions or return one with its settings captured. Choosing an action passes the name, the
 * initialiser and `asChild` to `EditorContext::createEntity`, so filling the menu touches no
 * scene. The initialisers rely on the entity already having a transform, which they change but
 * don't add.
 */
#include <orvane/panels/CreateMenu.h>

#include <functional>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <orvane/appcommon/Theme.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

namespace orvane::editor {

namespace {

using Init = std::function<void(Scene&, Entity)>;

// A free function has no `tr()`, so the translation context is spelled out; texts are looked up
// under exactly this string.
QString createText(const char* source)
{
    return QCoreApplication::translate("orvane::editor::CreateMenu", source);
}

TransformComponent& transformOf(Scene& scene, Entity entity)
{
    return scene.registry().get<TransformComponent>(entity);
}

// A plain primitive standing on the ground (its centre at `height`).
Init meshInit(MeshPrimitive primitive, float height)
{
    // Captured by value, since the function runs on a click, after this call has returned. A
    // height of 0.5 puts the underside of a primitive one unit tall at y = 0.
    return [primitive, height](Scene& scene, Entity entity) {
        scene.registry().emplace<MeshRendererComponent>(entity).mesh = primitive;
        transformOf(scene, entity).position.y = height;
    };
}

// A falling body: blue boxes, orange balls.
Init physicsBodyInit(MeshPrimitive primitive, ColliderShape shape, float height)
{
    return [primitive, shape, height](Scene& scene, Entity entity) {
        auto& mesh = scene.registry().emplace<MeshRendererComponent>(entity);
        mesh.mesh = primitive;
        // The colour follows the collider's shape, not the mesh: whatever isn't a sphere comes out
        // blue.
        mesh.baseColor = shape == ColliderShape::Sphere ? glm::vec3(0.9f, 0.55f, 0.15f) : glm::vec3(0.25f, 0.55f, 0.9f);
        scene.registry().emplace<ColliderComponent>(entity).shape = shape;
        scene.registry().emplace<RigidBodyComponent>(entity);
        transformOf(scene, entity).position.y = height;
    };
}

// A collider without a rigid body. The box is 0.02 thick and centred 0.01 below the origin, so its
// top is at -0.01 + 0.02 / 2 = 0, level with the plane. The scale stretches only x and z, leaving
// that thickness and offset as they are.
void staticFloor(Scene& scene, Entity entity)
{
    auto& mesh = scene.registry().emplace<MeshRendererComponent>(entity);
    mesh.mesh = MeshPrimitive::Plane;
    mesh.pattern = SurfacePattern::Grid;
    auto& collider = scene.registry().emplace<ColliderComponent>(entity);
    collider.size = {1.0f, 0.02f, 1.0f};
    collider.offset = {0.0f, -0.01f, 0.0f};
    transformOf(scene, entity).scale = {20.0f, 1.0f, 20.0f};
}

// The body is kinematic, so gravity doesn't pull it down from y = 1; the oscillator is there to
// move it, with an offset of 3 along x.
void movingPlatform(Scene& scene, Entity entity)
{
    auto& mesh = scene.registry().emplace<MeshRendererComponent>(entity);
    mesh.baseColor = {0.55f, 0.6f, 0.65f};
    mesh.pattern = SurfacePattern::Grid;
    scene.registry().emplace<ColliderComponent>(entity);
    scene.registry().emplace<RigidBodyComponent>(entity).motion = BodyMotion::Kinematic;
    scene.registry().emplace<OscillatorComponent>(entity).offset = {3.0f, 0.0f, 0.0f};
    auto& transform = transformOf(scene, entity);
    transform.position.y = 1.0f;
    transform.scale = {3.0f, 0.3f, 3.0f};
}

// Gets no mesh, so it has no surface to draw. Two units of height around a centre at y = 1 span 0
// to 2, which stands the volume on the ground.
void triggerVolume(Scene& scene, Entity entity)
{
    auto& collider = scene.registry().emplace<ColliderComponent>(entity);
    collider.size = {2.0f, 2.0f, 2.0f};
    collider.isTrigger = true;
    transformOf(scene, entity).position.y = 1.0f;
}

Init lightInit(LightType type, const glm::vec3& position, const glm::vec3& rotation,
               const std::function<void(LightComponent&)>& tune)
{
    return [type, position, rotation, tune](Scene& scene, Entity entity) {
        auto& light = scene.registry().emplace<LightComponent>(entity);
        light.type = type;
        // The directional light passes no `tune` and keeps the component's defaults; calling an
        // empty `std::function` would throw.
        if (tune) {
            tune(light);
        }
        auto& transform = transformOf(scene, entity);
        transform.position = position;
        transform.rotation = rotation;
    };
}

// The preset runs on a freshly added emitter, so a field it leaves out keeps the component's
// default.
Init particlesInit(const std::function<void(ParticleEmitterComponent&)>& preset)
{
    return
        [preset](Scene& scene, Entity entity) { preset(scene.registry().emplace<ParticleEmitterComponent>(entity)); };
}

void smoke(ParticleEmitterComponent& e)
{
    e.rate = 14.0f;
    e.lifetime = 4.0f;
    e.speed = 0.8f;
    e.spread = 15.0f;
    e.shape = ParticleShape::Sphere;
    e.shapeSize = 0.2f;
    e.gravity = -0.03f;
    e.drag = 0.3f;
    e.startSize = 0.4f;
    e.endSize = 2.2f;
    e.startColor = {0.55f, 0.55f, 0.57f};
    e.endColor = {0.35f, 0.35f, 0.37f};
    e.startAlpha = 0.55f;
    e.endAlpha = 0.0f;
}

// A rate of 60 over a lifetime of 0.9 keeps about 54 particles alive. Gravity has the opposite
// sign to that of smoke and fire.
void sparks(ParticleEmitterComponent& e)
{
    e.rate = 60.0f;
    e.lifetime = 0.9f;
    e.speed = 5.0f;
    e.speedVariation = 0.5f;
    e.spread = 40.0f;
    e.gravity = 1.0f;
    e.startSize = 0.06f;
    e.endSize = 0.02f;
    e.startColor = {1.0f, 0.8f, 0.4f};
    e.endColor = {1.0f, 0.3f, 0.05f};
    e.endAlpha = 0.2f;
    e.intensity = 6.0f;
    e.blend = ParticleBlend::Additive;
}

// About 70 * 0.8 = 56 particles live at a time. Additive blending makes them brighter where they
// overlap, and they shrink where smoke grows.
void fire(ParticleEmitterComponent& e)
{
    e.rate = 70.0f;
    e.lifetime = 0.8f;
    e.speed = 1.6f;
    e.spread = 12.0f;
    e.shape = ParticleShape::Sphere;
    e.shapeSize = 0.25f;
    e.gravity = -0.2f;
    e.startSize = 0.6f;
    e.endSize = 0.15f;
    e.startColor = {1.0f, 0.55f, 0.15f};
    e.endColor = {0.9f, 0.15f, 0.02f};
    e.startAlpha = 0.8f;
    e.endAlpha = 0.0f;
    e.intensity = 3.0f;
    e.blend = ParticleBlend::Additive;
}

void decal(Scene& scene, Entity entity)
{
    scene.registry().emplace<DecalComponent>(entity);
    transformOf(scene, entity).scale = {2.0f, 1.0f, 2.0f};
}

// The first camera of a scene views it; later ones wait to be switched to.
void camera(Scene& scene, Entity entity)
{
    // Asked before the new camera is added, which could otherwise count as the scene's primary
    // one.
    const bool first = isNull(scene.primaryCamera());
    scene.registry().emplace<CameraComponent>(entity).primary = first;
    transformOf(scene, entity).position = {0.0f, 2.0f, 6.0f};
}

} // namespace

void populateCreateMenu(QMenu& menu, EditorContext& context, bool asChild)
{
    const auto add = [&context, asChild](QMenu& into, const char* text, const char* icon, const char* name, Init init) {
        QAction* action = into.addAction(app::theme::icon(QString::fromLatin1(icon)), createText(text));
        // `into` is the connection's context object, so the connection ends with that menu. The
        // lambda keeps a bare pointer to the editor context, which therefore must outlive the
        // menu. Names are translated now, while the menu is filled, not on the click.
        QObject::connect(action, &QAction::triggered, &into,
                         [model = &context, asChild, entityName = createText(name), init = std::move(init)] {
                             model->createEntity(entityName, init, asChild);
                         });
    };
    const auto subMenu = [&menu](const char* title, const char* icon) {
        return menu.addMenu(app::theme::icon(QString::fromLatin1(icon)), createText(title));
    };

    // The empty initialiser is passed on as it is, so `createEntity` has to accept an empty
    // function.
    add(menu, "Empty Entity", "entity", "Entity", {});
    menu.addSeparator();
    add(menu, "Cube", "cube", "Cube", meshInit(MeshPrimitive::Cube, 0.5f));
    add(menu, "Sphere", "sphere", "Sphere", meshInit(MeshPrimitive::Sphere, 0.5f));
    add(menu, "Cylinder", "cylinder", "Cylinder", meshInit(MeshPrimitive::Cylinder, 0.5f));
    add(menu, "Plane", "plane", "Plane", [](Scene& scene, Entity entity) {
        scene.registry().emplace<MeshRendererComponent>(entity).mesh = MeshPrimitive::Plane;
        transformOf(scene, entity).scale = {10.0f, 1.0f, 10.0f};
    });

    QMenu& physics = *subMenu("Physics", "sparkle");
    add(physics, "Dynamic Cube", "cube", "Physics Cube",
        physicsBodyInit(MeshPrimitive::Cube, ColliderShape::Box, 3.0f));
    add(physics, "Dynamic Sphere", "sphere", "Physics Sphere",
        physicsBodyInit(MeshPrimitive::Sphere, ColliderShape::Sphere, 3.0f));
    add(physics, "Static Floor", "plane", "Floor", staticFloor);
    add(physics, "Moving Platform", "cube", "Moving Platform", movingPlatform);
    add(physics, "Trigger Volume", "entity", "Trigger", triggerVolume);
    menu.addSeparator();

    add(menu, "Directional Light", "sun", "Directional Light",
        lightInit(LightType::Directional, {0.0f, 5.0f, 0.0f}, {-45.0f, 30.0f, 0.0f}, {}));
    add(menu, "Point Light", "light", "Point Light",
        lightInit(LightType::Point, {0.0f, 2.0f, 0.0f}, {}, [](LightComponent& light) {
            light.intensity = 10.0f;
            light.range = 8.0f;
        }));
    QMenu& effects = *subMenu("Effects", "sparkle");
    add(effects, "Smoke", "sparkle", "Smoke", particlesInit(smoke));
    add(effects, "Sparks", "sparkle", "Sparks", particlesInit(sparks));
    add(effects, "Decal", "grid", "Decal", decal);
    add(effects, "Fire", "sparkle", "Fire", particlesInit(fire));
    add(menu, "Spot Light", "light", "Spot Light",
        lightInit(LightType::Spot, {0.0f, 4.0f, 0.0f}, {-90.0f, 0.0f, 0.0f}, [](LightComponent& light) {
            light.castShadows = true;
            light.intensity = 20.0f;
            light.range = 12.0f;
        }));
    add(menu, "Camera", "camera", "Camera", camera);
}

} // namespace orvane::editor
