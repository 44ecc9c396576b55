/*
 * Keeps the shown scene, the selection, the unsaved flag and the undo stack consistent with each
 * other. Selection changes end in assignSelection, which writes the list, its lookup set and the
 * primary together and leaves the signal to its callers. Structural edits run through
 * structuralEdit, which compares the scene before and after a change and pushes both directions as
 * one command, while applyPatch puts a patch into the scene without recording it. The stack's
 * clean state drives the unsaved flag through onCleanChanged, except while playing.
 */
#include <orvane/editor/EditorContext.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include <orvane/core/Log.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneIndex.h>
#include <orvane/scene/ScenePatch.h>

#include "FieldFit.h"
#include "commands/SceneSnapshotCommand.h"

namespace orvane::editor {

namespace {

constexpr int kUndoLimit = 256;

} // namespace

EditorContext::EditorContext()
{
    // Must come before the first push: QUndoStack takes a new limit only while it is empty.
    undoStack_.setUndoLimit(kUndoLimit);
    connect(&undoStack_, &QUndoStack::cleanChanged, this, &EditorContext::onCleanChanged);
}

EditorContext::~EditorContext() = default;

Entity EditorContext::selectedEntity() const
{
    if (scene_ == nullptr || !primary_.isValid()) {
        return nullEntity;
    }
    return scene_->findByUuid(primary_);
}

std::vector<Entity> EditorContext::selectedRoots() const
{
    std::vector<Entity> roots;
    if (scene_ == nullptr) {
        return roots;
    }
    // Whether an entity or one of its ancestors is selected, remembered for every
    // entity walked: a chain is walked once, not once per selected entity in it.
    std::unordered_map<Entity, bool> covered;
    std::vector<Entity> path;
    // Walks up from start until it meets a remembered or selected entity, then stores the answer
    // for the whole path. With A over B over C, and A and C selected, A has no parent and becomes
    // a root; C starts at B, reaches A and is left out. A selected sibling of C then finds B
    // already remembered.
    const auto underSelection = [&](Entity start) {
        path.clear();
        bool result = false;
        for (Entity entity = start; entity != nullEntity; entity = scene_->parentOf(entity)) {
            if (const auto known = covered.find(entity); known != covered.end()) {
                result = known->second;
                break;
            }
            path.push_back(entity);
            if (isSelected(scene_->uuidOf(entity))) {
                result = true;
                break;
            }
        }
        for (const Entity entity : path) {
            covered.emplace(entity, result);
        }
        return result;
    };
    for (const Uuid id : selection_) {
        const Entity entity = scene_->findByUuid(id);
        // The walk starts at the parent, since the entity itself is selected and would count as
        // covered by itself.
        if (entity != nullEntity && !underSelection(scene_->parentOf(entity))) {
            roots.push_back(entity);
        }
    }
    return roots;
}

void EditorContext::setScene(Scene* scene, bool playing)
{
    scene_ = scene;
    playing_ = playing;
    // Needs the new scene_ already set, and runs before the signals so that listeners find only
    // identifiers of the new scene; a null scene empties the selection. The undo stack is left
    // alone here.
    pruneSelection();
    emit sceneReplaced();
    emit selectionChanged(primary_);
}

void EditorContext::setSelection(std::vector<Uuid> selection)
{
    // Keep the last occurrence of each identifier: walk from the back, then restore order.
    std::unordered_set<Uuid> seen;
    std::vector<Uuid> kept;
    kept.reserve(selection.size());
    for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
        // For A, B, A, null the backward walk keeps A then B, which the reversal turns into B, A
        // with A as primary.
        if (it->isValid() && seen.insert(*it).second) {
            kept.push_back(*it);
        }
    }
    std::reverse(kept.begin(), kept.end());
    const Uuid primary = kept.empty() ? Uuid() : kept.back();
    if (kept == selection_ && primary == primary_) {
        return;
    }
    assignSelection(std::move(kept));
    emit selectionChanged(primary_);
}

void EditorContext::select(Uuid id)
{
    // The size matters too: choosing the primary B of the selection A, B must still reduce it to B
    // alone.
    if (id == primary_ && selection_.size() == (id.isValid() ? 1u : 0u)) {
        return;
    }
    setSelection(id.isValid() ? std::vector<Uuid>{id} : std::vector<Uuid>{});
}

void EditorContext::clearSelection()
{
    select(Uuid());
}

void EditorContext::toggleSelected(Uuid id)
{
    if (!id.isValid()) {
        return;
    }
    // Edits a copy, because setSelection compares its argument with selection_ to decide whether
    // to emit.
    std::vector<Uuid> selection = selection_;
    if (const auto found = std::find(selection.begin(), selection.end(), id); found != selection.end()) {
        selection.erase(found);
    } else {
        selection.push_back(id);
    }
    setSelection(std::move(selection));
}

void EditorContext::assignSelection(std::vector<Uuid> selection)
{
    selection_ = std::move(selection);
    selectedSet_ = std::unordered_set<Uuid>(selection_.begin(), selection_.end());
    primary_ = selection_.empty() ? Uuid() : selection_.back();
}

bool EditorContext::pruneSelection()
{
    std::vector<Uuid> kept;
    if (scene_ != nullptr) {
        std::copy_if(selection_.begin(), selection_.end(), std::back_inserter(kept),
                     [this](Uuid id) { return scene_->findByUuid(id) != nullEntity; });
    }
    const bool changed = kept.size() != selection_.size() || (kept.empty() ? Uuid() : kept.back()) != primary_;
    assignSelection(std::move(kept));
    return changed;
}

void EditorContext::setDirty(bool dirty)
{
    if (dirty_ == dirty) {
        return;
    }
    dirty_ = dirty;
    emit dirtyChanged(dirty_);
}

void EditorContext::markChangedOutsideHistory()
{
    // No step leads back to the saved scene any more.
    undoStack_.resetClean();
    // Needed besides resetClean, whose signal onCleanChanged ignores while playing; setDirty does
    // nothing if the flag is already set.
    setDirty(true);
}

void EditorContext::markSaved()
{
    undoStack_.setClean();
    setDirty(false);
}

void EditorContext::resetHistory()
{
    undoStack_.clear();
    undoStack_.setClean();
    setDirty(false);
}

void EditorContext::finishPendingEdits()
{
    emit finishingEdits();
}

void EditorContext::onCleanChanged(bool clean)
{
    // The running copy's edits are not recorded; its clean state says nothing.
    if (!playing_) {
        setDirty(!clean);
    }
}

void EditorContext::structuralEdit(const QString& label, const std::function<void()>& change)
{
    if (!recording()) {
        change();
        return;
    }
    const SceneIndex before = SceneIndex::fromScene(*scene_);
    change();
    SceneIndex after = SceneIndex::fromScene(*scene_);
    ScenePatch redo = ScenePatch::between(before, after);
    // Redo must give back the scene as the change left it, and a patch's reader keeps
    // only values that fit their fields: what the change wrote beyond them is mended
    // here first, as that reader would mend it.
    bool mended = false;
    for (const Uuid id : redo.touched()) {
        if (const Entity entity = scene_->findByUuid(id); entity != nullEntity) {
            // The call stands left of || so that it runs for every touched entity; the other way
            // round, the first mended one would end the mending.
            mended = fitEntityFields(*scene_, entity) || mended;
        }
    }
    if (mended) {
        // Both were taken before the mending and would record values the scene no longer holds;
        // the undo patch below is built from this index as well.
        after = SceneIndex::fromScene(*scene_);
        redo = ScenePatch::between(before, after);
    }
    if (!redo.empty()) {
        undoStack_.push(new SceneSnapshotCommand(*this, label, ScenePatch::between(after, before), std::move(redo)));
    }
}

void EditorContext::applyPatch(const ScenePatch& patch)
{
    if (scene_ == nullptr || patch.empty()) {
        return;
    }
    if (const Result<void> applied = patch.applyTo(*scene_); !applied) {
        log::error("Editor", "scene change only partly applied: {}", applied.error().message);
    }
    // Runs before the structure signal, so listeners that rebuild on it no longer find removed
    // entities selected. A failed patch gets here too, as part of it may have been applied.
    if (pruneSelection()) {
        emit selectionChanged(primary_);
    }
    emit structureChanged();
    emit valuesChanged(nullptr);
}

void EditorContext::notifyStructureChanged()
{
    emit structureChanged();
}

void EditorContext::notifyValuesChanged(QObject* source)
{
    if (scene_ != nullptr) {
        scene_->updateWorldTransforms();
    }
    emit valuesChanged(source);
}

void EditorContext::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

std::chrono::steady_clock::time_point EditorContext::now() const
{
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

} // namespace orvane::editor
