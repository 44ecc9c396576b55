// The graph editor's node picker calls, context menus, link drops and variable drops.

#include <orvane/panels/GraphEditorPanel.h>

#include <algorithm>

#include <QAction>
#include <QCursor>
#include <QGraphicsScene>
#include <QMenu>
#include <QPixmap>

#include <orvane/appcommon/Theme.h>
#include <orvane/script/NodeCatalogue.h>

#include "graph/GraphCommentItem.h"
#include "graph/GraphDocument.h"
#include "graph/GraphLinkItem.h"
#include "graph/GraphNodePicker.h"
#include "graph/GraphNodeItem.h"
#include "graph/GraphPinItem.h"
#include "graph/GraphView.h"

namespace orvane::editor {

namespace {

constexpr double kPinMenuReach = 4.0;   // half the square a pin's shape must meet
constexpr double kLinkDropReach = 10.0; // half the square searched for a drop target
// How far above the drop point the top edge of a new node is placed.
constexpr double kDroppedNodeRise = 26.0;

QIcon graphMenuIcon(const char* name)
{
    return app::theme::icon(QString::fromLatin1(name));
}

// Climbs from the item itself through its parents, so a hit on a child of a node counts as a hit
// on the node.
GraphNodeItem* owningNode(QGraphicsItem* item)
{
    for (; item != nullptr; item = item->parentItem()) {
        if (auto* nodeItem = dynamic_cast<GraphNodeItem*>(item)) {
            return nodeItem;
        }
    }
    return nullptr;
}

// The first pin of `def` on the side facing `pin` that `pin` can be linked to; null when none.
const visual::PinDef* firstFittingPin(const visual::NodeDef& def, const GraphPinItem& pin)
{
    // The compatibility test has a direction: a number output fits a vec3 input, but a vec3 output
    // does not fit a number input. The ends are therefore put in output-to-input order before
    // asking, whichever one `pin` is.
    const auto& candidates = pin.output() ? def.inputs : def.outputs;
    for (const visual::PinDef& candidate : candidates) {
        const visual::PinType from = pin.output() ? pin.def().type : candidate.type;
        const visual::PinType to = pin.output() ? candidate.type : pin.def().type;
        if (graphdoc::compatible(from, to)) {
            return &candidate;
        }
    }
    return nullptr;
}

} // namespace

// Converts the scene position through the viewport to screen coordinates, where the picker opens.
// Callers take an empty result to mean that nothing was chosen.
std::string GraphEditorPanel::askNodeType(QPointF scenePos, const std::function<bool(const visual::NodeDef&)>& filter)
{
    const QPoint global = view_->viewport()->mapToGlobal(view_->mapFromScene(scenePos));
    return pickNode(this, global, filter);
}

void GraphEditorPanel::showNodePicker(QPointF scenePos)
{
    if (path_.isEmpty()) {
        return;
    }
    const std::string type = askNodeType(scenePos, {});
    if (!type.empty()) {
        addNode(type, scenePos);
    }
}

// Settles a released pin drag in a fixed order. A pin of the opposite direction near the pointer
// is linked; failing that, a connected input is disconnected; failing that, the picker offers node
// types with a fitting pin and the chosen one is added and linked.
void GraphEditorPanel::pinDragFinished(GraphPinItem* dragged, QPointF scenePos)
{
    GraphPinItem* target = nullptr;
    const QPointF reach(kLinkDropReach, kLinkDropReach);
    for (QGraphicsItem* item : scene_->items(QRectF(scenePos - reach, scenePos + reach))) {
        auto* candidate = dynamic_cast<GraphPinItem*>(item);
        // The dragged pin itself may lie within reach after a short drag, and two outputs or two
        // inputs cannot form a link.
        if (candidate != nullptr && candidate != dragged && candidate->output() != dragged->output()) {
            target = candidate;
            break;
        }
    }
    if (target != nullptr) {
        // connectPins takes the output end first, so the ends are sorted by direction and not by
        // which one was dragged.
        const GraphPinItem* out = dragged->output() ? dragged : target;
        const GraphPinItem* in = dragged->output() ? target : dragged;
        connectPins(out->node(), out->def().name, in->node(), in->def().name);
        return;
    }
    // Pulling a linked input away and letting go over no pin means disconnecting, so the picker is
    // not opened in this case.
    if (!dragged->output() && dragged->connected()) {
        disconnectInput(dragged->node(), dragged->def().name);
        return;
    }
    // The picker runs an event loop that may rebuild every item: keep what the pin
    // says and look it up again afterwards.
    const int fromNode = dragged->node();
    const std::string fromName(dragged->def().name);
    const bool fromOutput = dragged->output();
    const std::string type = askNodeType(
        scenePos, [dragged](const visual::NodeDef& def) { return firstFittingPin(def, *dragged) != nullptr; });
    if (type.empty()) {
        return;
    }
    const int id = addNode(type, scenePos);
    GraphNodeItem* added = node(id);
    GraphPinItem* start = pin(fromNode, fromName, fromOutput);
    if (added == nullptr) {
        return;
    }
    // The new node's near edge meets the pointer. For a drop at x = 500 and a width of 180, a drag
    // from an output puts the left edge at 500, and a drag from an input puts it at 320, so that
    // the right edge is at 500.
    const double left = fromOutput ? scenePos.x() : scenePos.x() - added->width();
    added->setPos(left, scenePos.y() - kDroppedNodeRise);
    // The starting pin may have gone while the picker was open; the added node then stays,
    // unlinked.
    if (start == nullptr) {
        return;
    }
    if (const visual::PinDef* fit = firstFittingPin(added->def(), *start)) {
        if (fromOutput) {
            connectPins(fromNode, fromName, id, fit->name);
        } else {
            connectPins(id, fit->name, fromNode, fromName);
        }
    }
}

// Builds the menu for what lies under the position but does not show it; null means there is
// nothing to offer. Pins are tried first, within a small square, since a node or link over the
// same spot would otherwise answer for them.
QMenu* GraphEditorPanel::contextMenuAt(QPointF scenePos, QWidget* parent)
{
    const QPointF reach(kPinMenuReach, kPinMenuReach);
    for (QGraphicsItem* item : scene_->items(QRectF(scenePos - reach, scenePos + reach))) {
        auto* pinItem = dynamic_cast<GraphPinItem*>(item);
        if (pinItem == nullptr) {
            continue;
        }
        auto* menu = new QMenu(parent);
        // The actions capture the node's id and the pin's name, not the item, so they still work
        // if the items are rebuilt while the menu is open.
        const int nodeId = pinItem->node();
        const std::string name(pinItem->def().name);
        const bool output = pinItem->output();
        QAction* breakLinks = menu->addAction(graphMenuIcon("close"), tr("Break Links"),
                                              [this, nodeId, name, output] { disconnectPin(nodeId, name, output); });
        breakLinks->setEnabled(pinItem->connected());
        menu->addAction(tr("Delete Node"), [this, nodeId] { removeNode(nodeId); });
        return menu;
    }
    // Qt lists the items topmost first, so whatever is drawn over a comment frame is considered
    // before the frame.
    for (QGraphicsItem* item : scene_->items(scenePos)) {
        if (GraphNodeItem* nodeItem = owningNode(item)) {
            auto* menu = new QMenu(parent);
            const int id = nodeItem->id();
            const qsizetype selected = scene_->selectedItems().size();
            // The group form needs the clicked node to be part of a selection of at least two
            // items. The count covers every selected item, not just nodes; an unselected node gets
            // the single form even while others are selected.
            if (nodeItem->isSelected() && selected >= 2) {
                menu->addAction(graphMenuIcon("trash"), tr("Delete %1 Selected").arg(selected),
                                [this] { removeSelection(); });
            } else {
                QAction* remove =
                    menu->addAction(graphMenuIcon("trash"), tr("Delete Node"), [this, id] { removeNode(id); });
                remove->setShortcut(QKeySequence::Delete);
            }
            menu->addAction(graphMenuIcon("plus"), tr("Duplicate"), [this, id] { duplicateNode(id); });
            QAction* breakAll =
                menu->addAction(graphMenuIcon("close"), tr("Break All Links"), [this, id] { disconnectNode(id); });
            breakAll->setEnabled(
                std::any_of(links_.begin(), links_.end(), [id](const Link& l) { return l.from == id || l.to == id; }));
            return menu;
        }
        if (auto* linkItem = dynamic_cast<GraphLinkItem*>(item)) {
            const auto record =
                std::find_if(links_.begin(), links_.end(), [linkItem](const Link& l) { return l.item == linkItem; });
            if (record == links_.end()) {
                return nullptr;
            }
            auto* menu = new QMenu(parent);
            // A copy of the ends with a null item: the actions name the link by its nodes and
            // pins, so they do not depend on the record or the item surviving.
            const Link link{record->from, record->fromPin, record->to, record->toPin, nullptr};
            menu->addAction(graphMenuIcon("close"), tr("Remove Link"),
                            [this, link] { removeLink(link.from, link.fromPin, link.to, link.toPin); });
            menu->addAction(tr("Add Reroute Point"), [this, link, scenePos] {
                insertReroute(link.from, link.fromPin, link.to, link.toPin, scenePos);
            });
            return menu;
        }
        if (auto* comment = dynamic_cast<GraphCommentItem*>(item)) {
            return commentMenu(comment, scenePos, parent);
        }
    }
    return nullptr;
}

// Each action on the frame asks alive() first, which only compares the pointer with the panel's
// current comments and never follows it. Adding a node needs no such check, as it uses the
// position alone.
QMenu* GraphEditorPanel::commentMenu(GraphCommentItem* comment, QPointF scenePos, QWidget* parent)
{
    // The menu may outlive the comment (an undo rebuilds every item while it is open).
    auto alive = [this, comment] { return std::find(comments_.begin(), comments_.end(), comment) != comments_.end(); };
    auto* menu = new QMenu(parent);
    menu->addAction(graphMenuIcon("plus"), tr("Add Node Here…"), [this, scenePos] { showNodePicker(scenePos); });
    menu->addAction(tr("Rename…"), [comment, alive] {
        if (alive()) {
            comment->rename();
        }
    });
    QMenu* colours = menu->addMenu(tr("Colour"));
    const std::pair<QString, QColor> choices[] = {
        {tr("Blue"), app::theme::colour::kAccent},          {tr("Green"), app::theme::colour::kCommentGreen},
        {tr("Orange"), app::theme::colour::kCommentOrange}, {tr("Red"), app::theme::colour::kCommentRed},
        {tr("Purple"), app::theme::colour::kCommentPurple}, {tr("Grey"), app::theme::colour::kCommentGrey},
    };
    for (const auto& [text, colour] : choices) {
        QPixmap swatch(12, 12);
        swatch.fill(colour);
        // The colour is captured by value, because `choices` is gone by the time an action is
        // triggered.
        colours->addAction(QIcon(swatch), text, [comment, alive, colour = colour] {
            if (alive()) {
                comment->setColor(colour);
            }
        });
    }
    menu->addAction(graphMenuIcon("trash"), tr("Delete Comment"), [this, comment, alive] {
        if (alive()) {
            removeComment(comment);
        }
    });
    return menu;
}

// Control adds a get node at once and Alt a set node; with both held, Control wins. Without
// either, a small menu asks which one to add.
void GraphEditorPanel::dropVariable(const QString& name, QPointF scenePos, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::ControlModifier)) {
        addVariableNode(name, false, scenePos);
        return;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        addVariableNode(name, true, scenePos);
        return;
    }
    QMenu menu(this);
    QAction* get = menu.addAction(tr("Get %1").arg(name));
    QAction* set = menu.addAction(tr("Set %1").arg(name));
    QAction* chosen = menu.exec(QCursor::pos());
    // A dismissed menu returns null, which equals neither action, so nothing is added.
    if (chosen == get || chosen == set) {
        addVariableNode(name, chosen == set, scenePos);
    }
}

} // namespace orvane::editor
