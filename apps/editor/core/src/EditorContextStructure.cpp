// The structural edits of the editing model: each one undo step through
// structuralEdit, then the signals that tell the panels what changed.

#include <orvane/editor/EditorContext.h>

#include <algorithm>
#include <string>
#include <string_view>

#include <orvane/core/DisplayText.h>
#include <orvane/core/Log.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Scene.h>

namespace orvane::editor {

namespace {

// A name in a step's text, which the Edit menu shows: cut to what a menu can show.
QString shownName(std::string_view name)
{
    return QString::fromStdString(displayText(name));
}

// "Delete Cube" for one root, "Delete 3 entities" for several.
QString rootsText(const Scene& scene, const std::vector<Entity>& roots)
{
    if (roots.size() == 1) {
        return shownName(scene.nameOf(roots.front()));
    }
    // Both callers have returned on an empty list, so the count here is two or more.
    return EditorContext::tr("%n entities", nullptr, static_cast<int>(roots.size()));
}

// Two nulls count as equal, so reparent sees a move within the top level as a move among the same
// siblings.
bool sameEntity(Entity a, Entity b)
{
    return (isNull(a) && isNull(b)) || a == b;
}

} // namespace

void EditorContext::edit(const QString& label, const std::function<void(Scene&)>& change)
{
    if (scene_ == nullptr) {
        return;
    }
    structuralEdit(label, [&] {
        change(*scene_);
        // Inside the change rather than after it, so world transforms are current before the
        // structure signal, in play mode as well, where structuralEdit only runs the change.
        scene_->updateWorldTransforms();
    });
    emit structureChanged();
}

Entity EditorContext::createEntity(const QString& name, const std::function<void(Scene&, Entity)>& init, bool asChild)
{
    if (scene_ == nullptr) {
        return nullEntity;
    }
    Entity created = nullEntity;
    structuralEdit(tr("Create %1").arg(shownName(name.toStdString())), [&] {
        // A primary whose entity is gone gives no parent, and the new entity lands at the top
        // level.
        const Entity parent = asChild && primary_.isValid() ? scene_->findByUuid(primary_) : Entity(nullEntity);
        // Redo replays the recorded patch instead of this code, so the identifier made here stays
        // the entity's own and later steps still find it.
        created = scene_->createEntity(name.toStdString(), Uuid::generate(), parent);
        if (init && created != nullEntity) {
            init(*scene_, created);
        }
        scene_->updateWorldTransforms();
    });
    emit structureChanged();
    // Comes after the structure signal, so panels have heard of the entity before it is selected.
    select(scene_->uuidOf(created));
    return created;
}

void EditorContext::deleteSelected()
{
    const std::vector<Entity> roots = selectedRoots();
    if (roots.empty()) {
        return;
    }
    // Taken now, because the names are gone once the entities are destroyed; the log line below
    // needs the text too.
    const QString what = rootsText(*scene_, roots);
    std::vector<Uuid> ids;
    ids.reserve(roots.size());
    for (const Entity root : roots) {
        // Identifiers are kept instead of handles, and each is looked up again just before its own
        // destroy.
        ids.push_back(scene_->uuidOf(root));
    }
    structuralEdit(tr("Delete %1").arg(what), [&] {
        for (const Uuid id : ids) {
            scene_->destroyEntity(scene_->findByUuid(id));
        }
    });
    log::info("Editor", "deleted {}", what.toStdString());
    // Empties the selection silently before the structure signal, so that no panel meets deleted
    // entities in it; clearSelection would emit selectionChanged ahead of that signal.
    assignSelection({});
    emit structureChanged();
    emit selectionChanged(primary_);
}

void EditorContext::duplicateSelected()
{
    const std::vector<Entity> roots = selectedRoots();
    if (roots.empty()) {
        return;
    }
    std::vector<Uuid> copies;
    structuralEdit(tr("Duplicate %1").arg(rootsText(*scene_, roots)), [&] {
        for (const Entity root : roots) {
            const Entity copy = scene_->duplicateEntity(root);
            if (copy == nullEntity) {
                continue;
            }
            scene_->rename(copy, scene_->nameOf(root) + " Copy");
            // Collected in the order of the roots, so the last copy becomes the primary in
            // setSelection.
            copies.push_back(scene_->uuidOf(copy));
        }
        scene_->updateWorldTransforms();
    });
    emit structureChanged();
    setSelection(std::move(copies));
}

void EditorContext::renameEntity(Uuid id, const QString& name)
{
    if (scene_ == nullptr) {
        return;
    }
    const Entity entity = scene_->findByUuid(id);
    const QString trimmed = name.trimmed();
    // Compares the trimmed text, so typing Cube with a trailing space for an entity named Cube
    // records nothing.
    if (entity == nullEntity || trimmed.isEmpty() || trimmed.toStdString() == scene_->nameOf(entity)) {
        return;
    }
    const std::string text = trimmed.toStdString();
    structuralEdit(tr("Rename to %1").arg(shownName(text)), [&] { scene_->rename(entity, text); });
    emit structureChanged();
    emit valuesChanged(nullptr);
}

bool EditorContext::reparent(Uuid child, Uuid parent, int index)
{
    if (scene_ == nullptr) {
        return false;
    }
    const Entity childEntity = scene_->findByUuid(child);
    if (childEntity == nullEntity) {
        return false;
    }
    const Entity parentEntity = parent.isValid() ? scene_->findByUuid(parent) : Entity(nullEntity);
    // The scene counts the index after the child left its place; callers count it in
    // the list as they see it.
    if (index >= 0 && sameEntity(scene_->parentOf(childEntity), parentEntity)) {
        const std::vector<Entity>& siblings = isNull(parentEntity) ? scene_->roots() : scene_->childrenOf(parentEntity);
        const auto place = std::find(siblings.begin(), siblings.end(), childEntity) - siblings.begin();
        // With siblings A, B, C, dropping A at 2 (before C) finds place 0 below 2 and passes 1,
        // which is between B and C once A is gone. Dropping C at 1 finds place 2 and keeps 1, as
        // nothing before that slot moves.
        if (place < index) {
            --index;
        }
    }
    bool moved = false;
    structuralEdit(tr("Reparent %1").arg(shownName(scene_->nameOf(childEntity))), [&] {
        moved = scene_->setParent(childEntity, parentEntity, index < 0 ? Scene::kEnd : static_cast<std::size_t>(index));
        scene_->updateWorldTransforms();
    });
    emit structureChanged();
    return moved;
}

void EditorContext::addComponent(Uuid id, const ComponentDesc& component)
{
    if (scene_ == nullptr) {
        return;
    }
    const Entity entity = scene_->findByUuid(id);
    if (entity == nullEntity || component.has(scene_->registry(), entity)) {
        return;
    }
    structuralEdit(tr("Add %1").arg(QString::fromStdString(component.displayName)), [&] {
        component.add(scene_->registry(), entity);
        // Also runs while playing, since structuralEdit then still carries out the change; the
        // result goes to the running copy and is not recorded.
        if (onComponentAdded) {
            onComponentAdded(*scene_, entity, component);
        }
        scene_->updateWorldTransforms();
    });
    emit structureChanged();
}

void EditorContext::removeComponent(Uuid id, const ComponentDesc& component)
{
    if (scene_ == nullptr) {
        return;
    }
    const Entity entity = scene_->findByUuid(id);
    if (entity == nullEntity || !component.removable || !component.has(scene_->registry(), entity)) {
        return;
    }
    // No refresh of the world transforms: the transform is not removable and so cannot be what
    // goes.
    structuralEdit(tr("Remove %1").arg(QString::fromStdString(component.displayName)),
                   [&] { component.remove(scene_->registry(), entity); });
    emit structureChanged();
}

} // namespace orvane::editor
