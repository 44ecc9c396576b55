// The graph editor's undo history: each burst of edits, ended by 400 ms of quiet, an
// undo, a redo or a save, becomes one whole-document snapshot.

#include <orvane/panels/GraphEditorPanel.h>

#include <QTimer>

#include <nlohmann/json.hpp>

#include "graph/GraphDocument.h"

namespace orvane::editor {

namespace {

// Only commitUndo trims to this count, dropping the oldest snapshot; undo and redo just move
// entries between the two stacks.
constexpr std::size_t kGraphUndoLimit = 200;

} // namespace

// currentSnapshot_ holds the last committed state and undoHistory_ the states before it, so a
// commit pushes the former and takes the new text in its place.
void GraphEditorPanel::commitUndo()
{
    changeTimer_->stop();
    if (path_.isEmpty()) {
        return;
    }
    std::string snapshot = snapshotOf(document());
    // A burst that ends where it began, such as a value changed and set back, adds no step and
    // keeps the redo stack.
    if (snapshot.empty() || snapshot == currentSnapshot_) {
        return;
    }
    undoHistory_.push_back(std::move(currentSnapshot_));
    if (undoHistory_.size() > kGraphUndoLimit) {
        undoHistory_.erase(undoHistory_.begin());
    }
    currentSnapshot_ = std::move(snapshot);
    redoHistory_.clear();
}

void GraphEditorPanel::undo()
{
    if (changeTimer_->isActive()) {
        commitUndo();
    }
    if (undoHistory_.empty()) {
        return;
    }
    redoHistory_.push_back(std::move(currentSnapshot_));
    currentSnapshot_ = std::move(undoHistory_.back());
    undoHistory_.pop_back();
    restore(currentSnapshot_);
}

void GraphEditorPanel::redo()
{
    // Edits still waiting for the timer are committed first; if they changed the document, that
    // clears the redo stack and nothing is redone.
    if (changeTimer_->isActive()) {
        commitUndo();
    }
    if (redoHistory_.empty()) {
        return;
    }
    undoHistory_.push_back(std::move(currentSnapshot_));
    currentSnapshot_ = std::move(redoHistory_.back());
    redoHistory_.pop_back();
    restore(currentSnapshot_);
}

bool GraphEditorPanel::canUndo() const
{
    return !undoHistory_.empty() || changeTimer_->isActive();
}

bool GraphEditorPanel::canRedo() const
{
    return !redoHistory_.empty();
}

std::size_t GraphEditorPanel::historyBytes() const
{
    std::size_t bytes = 0;
    for (const auto* history : {&undoHistory_, &redoHistory_}) {
        for (const std::string& snapshot : *history) {
            // Counts reserved capacity, not text length; currentSnapshot_ is left out.
            bytes += snapshot.capacity() + sizeof(std::string);
        }
    }
    return bytes;
}

} // namespace orvane::editor
