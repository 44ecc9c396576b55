// The canvas following a whole document (opening a file, undo, redo): the items of
// nodes, links and comment frames that the document keeps as they are stay, the rest
// are taken out in one pass and made anew, so the cost is linear in the graph and an
// undo of one edit touches little more than what the edit changed.

#include <orvane/panels/GraphEditorPanel.h>

#include <set>
#include <string>
#include <vector>
#include <tuple>

#include <QGraphicsScene>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>

#include "graph/GraphCommentItem.h"
#include "graph/GraphDocument.h"
#include "graph/GraphLinkItem.h"
#include "graph/GraphNodeItem.h"

namespace orvane::editor {

namespace {

using LinkEnds = std::tuple<int, std::string, int, std::string>;

// Builds the key under which a canvas link and a document link count as the same. Direction
// matters: 1.out to 2.in differs from 2.in to 1.out.
LinkEnds endsOf(int from, const std::string& fromPin, int to, const std::string& toPin)
{
    return {from, fromPin, to, toPin};
}

// Position is not compared, because mirrorComments() moves kept frames anyway, so a frame that
// only changed place keeps its item. Colours are compared without the alpha byte: 0xff336699 on
// the item equals 0x336699 in the document.
bool sameComment(const GraphCommentItem& item, const graphdoc::Comment& entry)
{
    return item.size() == QSizeF(entry.w, entry.h) && item.text().toStdString() == entry.text &&
           (item.color().rgb() & 0xffffffu) == (entry.rgb & 0xffffffu);
}

} // namespace

// Works in stages: sort the present items into kept and doomed, delete the doomed, then walk the
// document to move, create and relink. The order matters, because the later stages read nodes_ as
// the set of survivors.
void GraphEditorPanel::mirror(const graphdoc::Document& doc)
{
    // Restored at the end instead of being cleared, so a caller that had already set the flag
    // still finds it set.
    const bool wasLoading = loading_;
    loading_ = true;
    changeTimer_->stop();
    scene_->clearSelection();
    mirrorVariables(doc.variables);

    // Nodes of the same id, type and literal values keep their items.
    std::vector<QGraphicsItem*> doomed;
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        // The definition is compared by address, so both sides must point at the same NodeDef
        // object. A differing position does not doom the item; it is corrected further down.
        const auto wanted = doc.nodes.find(it->first);
        if (wanted != doc.nodes.end() && &it->second->def() == wanted->second.def &&
            it->second->literals() == wanted->second.inputs) {
            it->second->setLive(0.0f, {}); // the live view starts over with the new document
            ++it;
            continue;
        }
        doomed.push_back(it->second);
        it = nodes_.erase(it);
    }

    // So do links between kept nodes that the document still has.
    std::set<LinkEnds> wantedLinks;
    for (const graphdoc::Link& link : doc.links) {
        wantedLinks.insert(endsOf(link.from, link.fromPin, link.to, link.toPin));
    }
    std::map<LinkEnds, GraphLinkItem*> keptLinks;
    for (Link& link : links_) {
        const LinkEnds ends = endsOf(link.from, link.fromPin, link.to, link.toPin);
        // By now nodes_ holds kept nodes only, so this also rejects links to a doomed node. A
        // second canvas link with the same ends is doomed too.
        if (nodes_.contains(link.from) && nodes_.contains(link.to) && wantedLinks.contains(ends) &&
            !keptLinks.contains(ends)) {
            keptLinks.emplace(ends, link.item);
            continue;
        }
        // A kept node still lists the doomed link's item, and would be left with a dangling
        // pointer once the item is deleted.
        for (int end : {link.from, link.to}) {
            if (const auto kept = nodes_.find(end); kept != nodes_.end()) {
                std::erase(kept->second->links(), link.item);
            }
        }
        doomed.push_back(link.item);
    }
    links_.clear();

    mirrorComments(doc.comments, doomed);
    deleteItems(std::move(doomed));

    nextId_ = 1;
    for (const auto& [id, node] : doc.nodes) {
        const QPointF pos(node.x, node.y);
        if (const auto kept = nodes_.find(id); kept != nodes_.end()) {
            if (kept->second->pos() != pos) {
                kept->second->setPos(pos); // its kept links follow it
            }
        } else {
            createNode(id, *node.def, node.inputs, pos);
        }
        // Ends one above the highest id: 3 and 7 give 8, an empty document gives 1. The sum is
        // made in 64 bits, since 2147483647 + 1 would overflow an int.
        nextId_ = std::max<std::int64_t>(nextId_, std::int64_t{id} + 1);
    }
    for (const graphdoc::Link& link : doc.links) {
        const auto kept = keptLinks.find(endsOf(link.from, link.fromPin, link.to, link.toPin));
        if (kept != keptLinks.end()) {
            kept->second->setGlow(0.0f);
            links_.push_back(Link{link.from, link.fromPin, link.to, link.toPin, kept->second});
        } else {
            appendLink(Link{link.from, link.fromPin, link.to, link.toPin, nullptr});
        }
    }
    refreshLiteralEditors();
    loading_ = wasLoading;
}

void GraphEditorPanel::mirrorVariables(const std::vector<graphdoc::Variable>& variables)
{
    // Any difference rebuilds the whole table; an equal list leaves its rows untouched.
    if (variableRows() == variables) {
        return;
    }
    variablesTable_->setRowCount(0);
    for (const graphdoc::Variable& variable : variables) {
        appendVariableRow(QString::fromStdString(variable.name), QString::fromStdString(variable.type));
        if (QTableWidgetItem* value = variablesTable_->item(variablesTable_->rowCount() - 1, 2)) {
            value->setText(QString::fromStdString(variable.text));
        }
    }
    fitTypeColumn();
    reloadAllVariables();
}

// Frames are matched by index. Removing the first of three distinct frames A, B, C compares A with
// B and B with C, so both are made anew and the third item is surplus. Nothing is deleted here;
// the caller does that with the doomed list.
void GraphEditorPanel::mirrorComments(const std::vector<graphdoc::Comment>& entries,
                                      std::vector<QGraphicsItem*>& doomed)
{
    std::vector<GraphCommentItem*> mirrored;
    mirrored.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const graphdoc::Comment& entry = entries[i];
        GraphCommentItem* comment = i < comments_.size() ? comments_[i] : nullptr;
        if (comment != nullptr && !sameComment(*comment, entry)) {
            doomed.push_back(comment);
            comment = nullptr;
        }
        if (comment == nullptr) {
            comment = new GraphCommentItem(*this, QSizeF(entry.w, entry.h), QString::fromStdString(entry.text),
                                           QColor::fromRgb(static_cast<QRgb>(entry.rgb)));
            scene_->addItem(comment);
        }
        comment->setPos(entry.x, entry.y);
        mirrored.push_back(comment);
    }
    for (std::size_t i = entries.size(); i < comments_.size(); ++i) {
        doomed.push_back(comments_[i]);
    }
    comments_ = std::move(mirrored);
}

// Each item may be listed only once, since every entry is deleted; null is allowed. All items
// leave their scene first, so no destructor runs while another doomed item is still in it.
void GraphEditorPanel::deleteItems(std::vector<QGraphicsItem*> items)
{
    for (QGraphicsItem* item : items) {
        if (item != nullptr && item->scene() != nullptr) {
            item->scene()->removeItem(item);
        }
    }
    for (QGraphicsItem* item : items) {
        delete item;
    }
}

} // namespace orvane::editor
