// The graph editor's editing operations: nodes, links, comments, literals, selection
// and the variables table.

#include <orvane/panels/GraphEditorPanel.h>

#include <algorithm>

#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTableWidget>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/WheelWithFocus.h>

#include "graph/GraphCommentItem.h"
#include "graph/GraphDocument.h"
#include "graph/GraphLinkItem.h"
#include "graph/GraphNodeItem.h"
#include "graph/GraphPinItem.h"
#include "graph/GraphView.h"

namespace orvane::editor {

namespace {

using nlohmann::json;

// Takes the pointer out of the list without deleting the item; destroyLinkItem does that once both
// end nodes have let go.
void forgetLinkItem(std::vector<GraphLinkItem*>& items, GraphLinkItem* item)
{
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

} // namespace

GraphNodeItem* GraphEditorPanel::node(int id) const
{
    const auto found = nodes_.find(id);
    return found == nodes_.end() ? nullptr : found->second;
}

GraphPinItem* GraphEditorPanel::pin(int nodeId, std::string_view name, bool output) const
{
    const GraphNodeItem* item = node(nodeId);
    return item == nullptr ? nullptr : item->pin(name, output);
}

// Expects an id not yet in nodes_, since emplace would keep the old entry and leave the new item
// known to the scene alone. It does not call changed(); callers do that when the whole edit is
// complete.
GraphNodeItem* GraphEditorPanel::createNode(int id, const visual::NodeDef& def, json literals, QPointF pos)
{
    graphdoc::fillDefaultLiterals(def, literals);
    auto* item = new GraphNodeItem(*this, id, def, std::move(literals));
    scene_->addItem(item);
    item->setPos(pos);
    nodes_.emplace(id, item);
    return item;
}

// Returns 0 for a type the catalogue lacks; allocateId gives 1 or more, so 0 cannot be mistaken
// for a node. The lookup comes first so that a failed call uses up no id.
int GraphEditorPanel::addNode(std::string_view type, QPointF pos)
{
    const visual::NodeDef* def = visual::findNode(type);
    if (def == nullptr) {
        return 0;
    }
    const int id = graphdoc::allocateId(nextId_, nodes_);
    createNode(id, *def, json::object(), pos);
    changed();
    return id;
}

int GraphEditorPanel::addVariableNode(const QString& name, bool set, QPointF pos)
{
    const visual::NodeDef* def = visual::findNode(set ? "var.set" : "var.get");
    if (def == nullptr) {
        return 0;
    }
    const int id = graphdoc::allocateId(nextId_, nodes_);
    // The name goes in as a literal beforehand because fillDefaultLiterals keeps entries that are
    // already there.
    GraphNodeItem* item = createNode(id, *def, json{{"name", name.toStdString()}}, pos);
    item->reloadVariables(variableNames());
    changed();
    return id;
}

// Returns the comment's index in comments_, which holds only until an earlier comment is removed
// and the later ones shift down.
int GraphEditorPanel::addComment(const QRectF& rect, const QString& text)
{
    auto* comment = new GraphCommentItem(*this, rect.size(), text, app::theme::colour::kAccent);
    scene_->addItem(comment);
    comment->setPos(rect.topLeft());
    comments_.push_back(comment);
    changed();
    return static_cast<int>(comments_.size()) - 1;
}

// Replaces the link's canvas item with a new one. A link whose pin cannot be found still gets an
// item, but it is neither attached nor listed at any node.
void GraphEditorPanel::rebuildLinkItem(Link& link)
{
    destroyLinkItem(link);
    GraphPinItem* out = pin(link.from, link.fromPin, true);
    GraphPinItem* in = pin(link.to, link.toPin, false);
    link.item = new GraphLinkItem(out != nullptr ? out->def().type : visual::PinType::any);
    scene_->addItem(link.item);
    if (out != nullptr && in != nullptr) {
        link.item->attach(out, in);
        link.item->route();
        // Each end node lists the item so that nodeMoved can reroute just the links that touch the
        // moved node. Both node() calls succeed here because their pins were found above.
        node(link.from)->links().push_back(link.item);
        node(link.to)->links().push_back(link.item);
    }
}

void GraphEditorPanel::destroyLinkItem(Link& link)
{
    if (link.item == nullptr) {
        return;
    }
    // Both end nodes must drop the pointer before the delete, or a later nodeMoved would route a
    // freed item.
    for (int end : {link.from, link.to}) {
        if (GraphNodeItem* item = node(end)) {
            forgetLinkItem(item->links(), link.item);
        }
    }
    delete link.item;
    link.item = nullptr;
}

// The item is built after the push so that its pointer is stored in the element links_ keeps, not
// in the parameter.
void GraphEditorPanel::appendLink(Link link)
{
    links_.push_back(std::move(link));
    rebuildLinkItem(links_.back());
}

// Rebuilds links_ from the links that do not match, in their old order, and returns how many went.
// The predicate sees a link while its item still exists, but should look only at its argument:
// links_ already contains moved-from entries by then. Refreshing the pins and calling changed() is
// left to the caller, which can then do it once for a larger edit.
int GraphEditorPanel::removeLinksWhere(const std::function<bool(const Link&)>& match)
{
    int removed = 0;
    std::vector<Link> kept;
    kept.reserve(links_.size());
    for (Link& link : links_) {
        if (match(link)) {
            destroyLinkItem(link);
            ++removed;
        } else {
            kept.push_back(std::move(link));
        }
    }
    links_ = std::move(kept);
    return removed;
}

// Returns true when the link exists afterwards, so a link that was already there also counts as
// success, though nothing is changed or reported. A missing node reaches planLink as a null
// definition and is refused.
bool GraphEditorPanel::connectPins(int from, std::string_view fromPin, int to, std::string_view toPin)
{
    const GraphNodeItem* fromItem = node(from);
    const GraphNodeItem* toItem = node(to);
    std::vector<graphdoc::Link> plain;
    plain.reserve(links_.size());
    for (const Link& link : links_) {
        plain.push_back({link.from, link.fromPin, link.to, link.toPin});
    }
    const graphdoc::Link wanted{from, std::string(fromPin), to, std::string(toPin)};
    const graphdoc::LinkPlan plan = graphdoc::planLink(plain, wanted, fromItem != nullptr ? &fromItem->def() : nullptr,
                                                       toItem != nullptr ? &toItem->def() : nullptr);
    if (plan.outcome != graphdoc::LinkOutcome::Added) {
        return plan.outcome == graphdoc::LinkOutcome::Exists;
    }
    // The indexes ascend, so erasing runs from the back: with {1, 3}, removing 3 first leaves 1
    // valid, while removing 1 first would shift the other link to index 2.
    for (auto index = plan.replaced.rbegin(); index != plan.replaced.rend(); ++index) {
        destroyLinkItem(links_[*index]);
        links_.erase(links_.begin() + static_cast<std::ptrdiff_t>(*index));
    }
    appendLink(Link{from, wanted.fromPin, to, wanted.toPin, nullptr});
    refreshLiteralEditors();
    changed();
    return true;
}

bool GraphEditorPanel::disconnectInput(int nodeId, std::string_view pinName)
{
    const int removed = removeLinksWhere([&](const Link& l) { return l.to == nodeId && l.toPin == pinName; });
    if (removed == 0) {
        return false;
    }
    refreshLiteralEditors();
    changed();
    return true;
}

// An output may feed several links and all of them go; the count tells the caller how many, and 0
// means nothing was touched.
int GraphEditorPanel::disconnectPin(int nodeId, std::string_view pinName, bool output)
{
    const int removed = removeLinksWhere([&](const Link& l) {
        return output ? l.from == nodeId && l.fromPin == pinName : l.to == nodeId && l.toPin == pinName;
    });
    if (removed > 0) {
        refreshLiteralEditors();
        changed();
    }
    return removed;
}

int GraphEditorPanel::disconnectNode(int nodeId)
{
    const int removed = removeLinksWhere([&](const Link& l) { return l.from == nodeId || l.to == nodeId; });
    if (removed > 0) {
        refreshLiteralEditors();
        changed();
    }
    return removed;
}

bool GraphEditorPanel::removeLink(int from, std::string_view fromPin, int to, std::string_view toPin)
{
    const int removed = removeLinksWhere(
        [&](const Link& l) { return l.from == from && l.fromPin == fromPin && l.to == to && l.toPin == toPin; });
    if (removed == 0) {
        return false;
    }
    refreshLiteralEditors();
    changed();
    return true;
}

bool GraphEditorPanel::removeNode(int nodeId)
{
    const auto found = nodes_.find(nodeId);
    if (found == nodes_.end()) {
        return false;
    }
    // Links go while the node is still in nodes_, because destroyLinkItem finds the end nodes by
    // id to clear their lists.
    removeLinksWhere([&](const Link& l) { return l.from == nodeId || l.to == nodeId; });
    GraphNodeItem* item = found->second;
    // Out of the map first: an editor losing its focus during deletion reports by id
    // and must find nothing.
    nodes_.erase(found);
    delete item;
    refreshLinks();
    refreshLiteralEditors();
    changed();
    return true;
}

// The pointer is only compared until it is found in comments_, so one that is no longer listed is
// ignored rather than dereferenced.
void GraphEditorPanel::removeComment(GraphCommentItem* comment)
{
    const auto found = std::find(comments_.begin(), comments_.end(), comment);
    if (found == comments_.end()) {
        return;
    }
    comments_.erase(found);
    delete comment;
    changed();
}

void GraphEditorPanel::removeSelection()
{
    // Nodes and comments are collected first and removed after the loop: removeNode also deletes
    // the node's link items, and some of those may be selected and still ahead in the list being
    // walked.
    std::vector<int> selectedIds;
    std::vector<GraphCommentItem*> selectedComments;
    for (QGraphicsItem* item : scene_->selectedItems()) {
        if (auto* linkItem = dynamic_cast<GraphLinkItem*>(item)) {
            removeLinksWhere([linkItem](const Link& l) { return l.item == linkItem; });
            changed();
        } else if (auto* nodeItem = dynamic_cast<GraphNodeItem*>(item)) {
            selectedIds.push_back(nodeItem->id());
        } else if (auto* comment = dynamic_cast<GraphCommentItem*>(item)) {
            selectedComments.push_back(comment);
        }
    }
    for (int id : selectedIds) {
        removeNode(id);
    }
    for (GraphCommentItem* comment : selectedComments) {
        removeComment(comment);
    }
    refreshLiteralEditors();
}

// Puts a reroute node between two pins: the direct link goes and two links through the new node
// take its place. Returns the new id, or 0 with nothing changed when a pin or the reroute type is
// missing.
int GraphEditorPanel::insertReroute(int from, std::string_view fromPin, int to, std::string_view toPin, QPointF pos)
{
    const GraphPinItem* out = pin(from, fromPin, true);
    if (out == nullptr || pin(to, toPin, false) == nullptr) {
        return 0;
    }
    const bool exec = out->def().type == visual::PinType::exec;
    // Owned copies, because the views may point into the strings of the very link removeLink
    // destroys, and the names are needed again afterwards.
    const std::string outName(fromPin);
    const std::string inName(toPin);
    // Shifts the node up and left by 9, so pos (100, 50) places its origin at (91, 41).
    const int id = addNode(exec ? "flow.reroute" : "data.reroute", pos - QPointF(9.0, 9.0));
    if (id == 0) {
        return 0;
    }
    // The old link is removed explicitly because planLink replaces links only at data inputs; at
    // an exec input the direct link would stay beside the rerouted one.
    removeLink(from, outName, to, inName);
    connectPins(from, outName, id, exec ? "in" : "value");
    connectPins(id, exec ? "then" : "value", to, inName);
    return id;
}

// Copies the definition and literals but no links, and leaves the copy as the sole selection,
// offset by 30 in both directions so it does not cover the source.
int GraphEditorPanel::duplicateNode(int nodeId)
{
    const GraphNodeItem* source = node(nodeId);
    if (source == nullptr) {
        return 0;
    }
    const int id = graphdoc::allocateId(nextId_, nodes_);
    GraphNodeItem* copy = createNode(id, source->def(), source->literals(), source->pos() + QPointF(30.0, 30.0));
    refreshLiteralEditors();
    scene_->clearSelection();
    copy->setSelected(true);
    changed();
    return id;
}

void GraphEditorPanel::commentSelection()
{
    if (path_.isEmpty()) {
        return;
    }
    QRectF frame;
    for (const auto& [id, item] : nodes_) {
        if (item->isSelected()) {
            frame = frame.united(item->sceneBoundingRect());
        }
    }
    // Uniting with a null rectangle yields the other one, so a frame that is still null means no
    // node was selected. The comment then goes in the middle of the visible area, offset by half
    // its 400 by 240 size.
    if (frame.isNull()) {
        const QPointF centre = view_->mapToScene(view_->viewport()->rect().center());
        frame = QRectF(centre - QPointF(200.0, 120.0), QSizeF(400.0, 240.0));
    } else {
        // Leaves 24 at the sides and bottom and 52 at the top: nodes spanning (100, 100) to (300,
        // 200) get a frame from (76, 48) to (324, 224).
        frame.adjust(-24.0, -52.0, 24.0, 24.0);
    }
    const int index = addComment(frame, tr("Comment"));
    scene_->clearSelection();
    comments_[static_cast<std::size_t>(index)]->setSelected(true);
}

// Stores the value under any pin name, adding the entry if needed. Indexing by name needs
// literals() to be an object, which fillDefaultLiterals ensured when the node was created.
void GraphEditorPanel::setLiteral(int nodeId, std::string_view pinName, const json& value)
{
    GraphNodeItem* item = node(nodeId);
    if (item == nullptr) {
        return;
    }
    item->literals()[std::string(pinName)] = value;
    changed();
}

// Entry point for the literal editors: what they report while a document is loading or a snapshot
// is being restored is not a user edit and must not count as a change.
void GraphEditorPanel::literalEdited(int nodeId, std::string_view pinName, const json& value)
{
    if (!loading_ && !restoring_) {
        setLiteral(nodeId, pinName, value);
    }
}

void GraphEditorPanel::selectAll()
{
    for (QGraphicsItem* item : scene_->items()) {
        // items() also returns child items, so those without the selectable flag are skipped.
        if (item->flags().testFlag(QGraphicsItem::ItemIsSelectable)) {
            item->setSelected(true);
        }
    }
}

void GraphEditorPanel::selectNodes(const std::vector<int>& ids)
{
    scene_->clearSelection();
    for (int id : ids) {
        if (GraphNodeItem* item = node(id)) {
            item->setSelected(true);
        }
    }
}

std::vector<int> GraphEditorPanel::selectedNodes() const
{
    std::vector<int> ids;
    for (const auto& [id, item] : nodes_) {
        if (item->isSelected()) {
            ids.push_back(id);
        }
    }
    return ids;
}

void GraphEditorPanel::nodeMoved(GraphNodeItem& item)
{
    for (GraphLinkItem* link : item.links()) {
        link->route();
    }
    changed();
}

void GraphEditorPanel::refreshLinks()
{
    for (Link& link : links_) {
        if (link.item != nullptr) {
            link.item->route();
        }
    }
}

// Recomputes every pin's connected flag from links_, so it has to run after links_ has its final
// content. Clearing all flags first and then setting them keeps an output with two links connected
// when only one of them is removed.
void GraphEditorPanel::refreshLiteralEditors()
{
    for (const auto& [id, item] : nodes_) {
        for (GraphPinItem* p : item->inputs()) {
            p->setConnected(false);
        }
        for (GraphPinItem* p : item->outputs()) {
            p->setConnected(false);
        }
    }
    for (const Link& link : links_) {
        if (GraphPinItem* in = pin(link.to, link.toPin, false)) {
            in->setConnected(true);
        }
        if (GraphPinItem* out = pin(link.from, link.fromPin, true)) {
            out->setConnected(true);
        }
    }
    // A separate last pass, so that the editors refresh only once all flags are final.
    for (const auto& [id, item] : nodes_) {
        item->refreshEditors();
        item->update();
        for (GraphPinItem* p : item->inputs()) {
            p->update();
        }
        for (GraphPinItem* p : item->outputs()) {
            p->update();
        }
    }
}

// The variables table.

void GraphEditorPanel::addVariable(const QString& name, const QString& type)
{
    const bool wasLoading = loading_;
    appendVariableRow(name, type);
    fitTypeColumn();
    // Rows added while loading or restoring neither mark the document dirty nor start the timer
    // that commits an undo step.
    if (!wasLoading && !restoring_) {
        setDirty(true);
        changeTimer_->start();
    }
    reloadAllVariables();
}

// The type column fits its choosers, which a new cell widget does not ask it to do.
void GraphEditorPanel::fitTypeColumn()
{
    variablesTable_->resizeColumnToContents(1);
}

void GraphEditorPanel::appendVariableRow(const QString& name, const QString& type)
{
    // Filling the cells can trigger variableCellChanged, which returns early while loading_ is
    // set. The previous value is put back at the end, not false, so a call made during a load does
    // not end that load's state.
    const bool wasLoading = loading_;
    loading_ = true;
    const int row = variablesTable_->rowCount();
    variablesTable_->insertRow(row);
    variablesTable_->setItem(row, 0, new QTableWidgetItem(name));
    auto* chooser = new QComboBox(variablesTable_);
    // The table scrolls: a wheel turn over a chooser must not change the variable's type.
    app::takeWheelOnlyWithFocus(*chooser);
    chooser->addItems(
        {QStringLiteral("number"), QStringLiteral("bool"), QStringLiteral("vec3"), QStringLiteral("string")});
    // An unknown type leaves the chooser on its first entry, "number", which agrees with the "0"
    // the value cell falls back to below.
    if (const int index = chooser->findText(type); index >= 0) {
        chooser->setCurrentIndex(index);
    }
    // Connected after the initial choice is made, so that choosing it does not count as an edit.
    connect(chooser, &QComboBox::currentTextChanged, this, [this] { changed(); });
    variablesTable_->setCellWidget(row, 1, chooser);
    const QString value = type == QLatin1String("bool")     ? QStringLiteral("false")
                          : type == QLatin1String("vec3")   ? QStringLiteral("0, 0, 0")
                          : type == QLatin1String("string") ? QString()
                                                            : QStringLiteral("0");
    variablesTable_->setItem(row, 2, new QTableWidgetItem(value));
    loading_ = wasLoading;
}

void GraphEditorPanel::addVariableClicked()
{
    const QList<QString> names = variableNames();
    QString name = QStringLiteral("value");
    // Numbering starts at 2: with "value" and "value2" taken, the new variable is "value3".
    for (int n = 2; names.contains(name); ++n) {
        name = QStringLiteral("value%1").arg(n);
    }
    addVariable(name, QStringLiteral("number"));
}

void GraphEditorPanel::removeVariableClicked()
{
    // The current row is -1 when the table has no current cell.
    const int row = variablesTable_->currentRow();
    if (row < 0) {
        return;
    }
    variablesTable_->removeRow(row);
    changed();
    reloadAllVariables();
}

void GraphEditorPanel::variableCellChanged()
{
    if (loading_) {
        return;
    }
    changed();
    reloadAllVariables();
}

// Hands each node the table's present names; call it after the rows have changed, or the nodes get
// the old list.
void GraphEditorPanel::reloadAllVariables()
{
    const QList<QString> names = variableNames();
    for (const auto& [id, item] : nodes_) {
        item->reloadVariables(names);
    }
}

} // namespace orvane::editor
