/*
 * Picks an entity's icon from its components and, failing those, from whether it has children.
 * `entityIcon` turns the name from `entityIconName` into a theme icon; a caller that caches icons
 * can use the name alone.
 */
#include <orvane/panels/EntityIcon.h>

#include <orvane/appcommon/Theme.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

namespace orvane::editor {

// The first match wins, in the order light, camera, mesh, children: a cube with a light on it
// shows the light, and a mesh with children still shows its shape.
QString entityIconName(const Scene& scene, Entity entity)
{
    const Registry& registry = scene.registry();
    if (const auto* light = registry.tryGet<LightComponent>(entity)) {
        return light->type == LightType::Directional ? QStringLiteral("sun") : QStringLiteral("light");
    }
    if (registry.allOf<CameraComponent>(entity)) {
        return QStringLiteral("camera");
    }
    if (const auto* mesh = registry.tryGet<MeshRendererComponent>(entity)) {
        switch (mesh->mesh) {
        case MeshPrimitive::Sphere:
            return QStringLiteral("sphere");
        case MeshPrimitive::Plane:
            return QStringLiteral("plane");
        case MeshPrimitive::Cylinder:
            return QStringLiteral("cylinder");
        default:
            return QStringLiteral("cube");
        }
    }
    if (!scene.childrenOf(entity).empty()) {
        return QStringLiteral("hierarchy");
    }
    return QStringLiteral("entity");
}

QIcon entityIcon(const Scene& scene, Entity entity)
{
    return app::theme::icon(entityIconName(scene, entity));
}

} // namespace orvane::editor
