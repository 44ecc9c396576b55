// The editor viewport's pointer handling: clicks that pick and select, and gizmo
// drags that move the primary entity and the rest of the selection with it.

#include <orvane/panels/EditorViewportClient.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QString>

#include <glm/matrix.hpp>

#include <orvane/assets/EulerAngles.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/scene/Picking.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/WorldPose.h>

#include "viewport/SceneIcons.h"

namespace orvane::editor {
namespace {

QString dragLabel(GizmoMode mode)
{
    switch (mode) {
    case GizmoMode::Rotate:
        return QCoreApplication::translate("EditorViewportClient", "Rotate");
    case GizmoMode::Scale:
        return QCoreApplication::translate("EditorViewportClient", "Scale");
    case GizmoMode::Move:
        break;
    }
    return QCoreApplication::translate("EditorViewportClient", "Move");
}

} // namespace

void EditorViewportClient::viewportClicked(glm::vec2 point)
{
    Scene* scene = context_.scene();
    if (scene == nullptr || context_.isPlaying()) {
        return;
    }
    const CameraView view = viewportCamera(lastAspect_);
    Entity hit = nullEntity;
    // Icons are drawn over the scene, so one under the pointer wins over any mesh.
    if (!sprites_.empty() && viewportSize.x > 0.0f) {
        const glm::vec2 pixel((point.x * 0.5f + 0.5f) * viewportSize.x, (point.y * 0.5f + 0.5f) * viewportSize.y);
        hit = SceneIcons::pick(sprites_, view, pixel, viewportSize);
    }
    if (!scene->isValid(hit)) {
        hit = pickEntity(*scene, rayFromNdc(view, point), assets);
    }
    const Uuid id = scene->isValid(hit) ? scene->uuidOf(hit) : Uuid();
    if (!(pressModifiers_ & (Qt::ShiftModifier | Qt::ControlModifier))) {
        context_.select(id);
    } else if (id != Uuid()) {
        context_.toggleSelected(id);
    }
}

bool EditorViewportClient::viewportMousePressed(glm::vec2 point, Qt::MouseButton button,
                                                Qt::KeyboardModifiers modifiers)
{
    pressModifiers_ = modifiers;
    Scene* scene = context_.scene();
    if (button != Qt::LeftButton || scene == nullptr || context_.isPlaying()) {
        return false;
    }
    const Entity primary = context_.selectedEntity();
    if (!scene->isValid(primary) || !gizmo_.begin(*scene, primary, camera_.view(lastAspect_), point)) {
        return false;
    }
    leadId_ = context_.selectedUuid();
    leadStartWorld_ = scene->worldMatrix(primary);
    group_.clear();
    for (const Entity root : context_.selectedRoots()) {
        // An ancestor of the lead already carries it: moving both would move the lead
        // twice, and further at every mouse move.
        if (root == primary || scene->isAncestor(root, primary)) {
            continue;
        }
        group_.push_back(
            {scene->uuidOf(root), scene->registry().get<TransformComponent>(root), scene->worldMatrix(root)});
    }
    return true;
}

void EditorViewportClient::viewportMouseMoved(glm::vec2 point, Qt::KeyboardModifiers modifiers)
{
    Scene* scene = context_.scene();
    if (scene == nullptr || context_.isPlaying()) {
        return;
    }
    const Entity primary = context_.selectedEntity();
    if (!scene->isValid(primary)) {
        return;
    }
    if (!gizmo_.active()) {
        gizmo_.hover(*scene, primary, camera_.view(lastAspect_), point);
        return;
    }
    const Entity lead = scene->findByUuid(leadId_);
    gizmo_.drag(*scene, lead, camera_.view(lastAspect_), point, modifiers.testFlag(Qt::ControlModifier));
    if (!group_.empty() && scene->isValid(lead)) {
        moveGroup(*scene, lead);
    }
    context_.notifyValuesChanged(nullptr);
}

void EditorViewportClient::viewportPointerLeft()
{
    gizmo_.clearHover();
}

void EditorViewportClient::moveGroup(Scene& scene, Entity lead)
{
    // The lead's motion since the press, applied to each member's world matrix then.
    const glm::mat4 delta = scene.worldMatrix(lead) * glm::inverse(leadStartWorld_);
    for (const GroupMember& member : group_) {
        const Entity entity = scene.findByUuid(member.id);
        TransformComponent* transform = scene.registry().tryGet<TransformComponent>(entity);
        if (transform == nullptr) {
            continue;
        }
        const glm::mat4 world = delta * member.startWorld;
        const std::optional<glm::mat4> parent = parentWorldMatrix(scene, entity);
        const glm::mat4 local = parent ? glm::inverse(*parent) * world : world;
        const WorldPose pose = decomposeTransform(local);
        glm::mat3 axes(local);
        for (int column = 0; column < 3; ++column) {
            axes[column] /= std::max(pose.scale[column], 1e-8f);
        }
        transform->position = pose.position;
        transform->scale = pose.scale;
        transform->rotation = eulerDegreesFromMatrix(axes);
    }
}

void EditorViewportClient::viewportMouseReleased(glm::vec2 /*point*/, Qt::MouseButton button)
{
    if (button != Qt::LeftButton || !gizmo_.active()) {
        return;
    }
    gizmo_.end();
    const QString label = dragLabel(gizmo_.mode());
    if (group_.empty()) {
        context_.commitTransform(leadId_, label, gizmo_.startTransform());
    } else {
        std::vector<std::pair<Uuid, TransformComponent>> before;
        before.reserve(group_.size() + 1);
        before.emplace_back(leadId_, gizmo_.startTransform());
        for (const GroupMember& member : group_) {
            before.emplace_back(member.id, member.start);
        }
        context_.commitTransforms(label, before);
    }
    group_.clear();
    leadId_ = Uuid();
}

} // namespace orvane::editor
