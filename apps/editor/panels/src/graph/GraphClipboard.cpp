// Copy, cut, paste and duplicate of parts of a graph. The clipboard may hold any
// program's text, so a pasted document is read defensively: members of the wrong type
// count as absent, entries that are not objects are skipped, and nothing throws.

#include <orvane/panels/GraphEditorPanel.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <QClipboard>
#include <QColor>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QMimeData>

#include <nlohmann/json.hpp>

#include <orvane/script/NodeCatalogue.h>

#include "graph/GraphCommentItem.h"
#include "graph/GraphDocument.h"
#include "graph/GraphNodeItem.h"

namespace orvane::editor {

namespace {

using nlohmann::json;

constexpr const char* kGraphClipboardMime = "application/x-orvane-graph";
constexpr double kPasteStep = 40.0;
// Positions beyond this are clamped so offsets and scene coordinates stay finite.
constexpr double kPasteCoordinateLimit = 1e7;

double pastedNumber(const json& entry, const char* key, double fallback)
{
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_number()) {
        return fallback;
    }
    const double value = it->get<double>();
    return std::isfinite(value) ? std::clamp(value, -kPasteCoordinateLimit, kPasteCoordinateLimit) : fallback;
}

std::string pastedText(const json& entry, const char* key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A member that must be an array; anything else reads as empty.
const json& pastedArray(const json& doc, const char* key)
{
    static const json empty = json::array();
    const auto it = doc.find(key);
    return it != doc.end() && it->is_array() ? *it : empty;
}

} // namespace

json GraphEditorPanel::selectionDocument() const
{
    const std::vector<int> ids = selectedNodes();
    json nodes = json::array();
    for (int id : ids) {
        const GraphNodeItem* item = node(id);
        nodes.push_back({{"id", id},
                         {"type", std::string(item->def().id)},
                         {"x", item->pos().x()},
                         {"y", item->pos().y()},
                         {"inputs", item->literals()}});
    }
    json links = json::array();
    for (const Link& link : links_) {
        if (std::binary_search(ids.begin(), ids.end(), link.from) && std::binary_search(ids.begin(), ids.end(), link.to)) {
            links.push_back({{"from", link.from}, {"fromPin", link.fromPin}, {"to", link.to}, {"toPin", link.toPin}});
        }
    }
    json comments = json::array();
    for (const GraphCommentItem* comment : comments_) {
        if (comment->isSelected()) {
            comments.push_back({{"x", comment->pos().x()},
                                {"y", comment->pos().y()},
                                {"w", comment->size().width()},
                                {"h", comment->size().height()},
                                {"text", comment->text().toStdString()},
                                {"color", graphdoc::colorName(comment->color().rgb() & 0xffffffu)}});
        }
    }
    return {{"orvaneGraph", 1}, {"nodes", nodes}, {"links", links}, {"comments", comments}};
}

void GraphEditorPanel::copySelection()
{
    const json doc = selectionDocument();
    if (doc["nodes"].empty() && doc["comments"].empty()) {
        return;
    }
    const std::string text = graphdoc::compactText(doc);
    auto* data = new QMimeData;
    const QByteArray bytes = QByteArray::fromStdString(text);
    data->setData(QString::fromLatin1(kGraphClipboardMime), bytes);
    data->setText(QString::fromUtf8(bytes));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    pasteCount_ = 0;
}

void GraphEditorPanel::cutSelection()
{
    copySelection();
    removeSelection();
}

bool GraphEditorPanel::paste(std::optional<QPointF> at)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (data == nullptr) {
        return false;
    }
    const QString format = QString::fromLatin1(kGraphClipboardMime);
    const QByteArray bytes = data->hasFormat(format) ? data->data(format) : data->text().toUtf8();
    ++pasteCount_;
    const json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    return pasteDocument(doc, at, pasteCount_);
}

bool GraphEditorPanel::pasteDocument(const json& doc, std::optional<QPointF> at, int count)
{
    if (path_.isEmpty() || !doc.is_object() || !doc.contains("orvaneGraph")) {
        return false;
    }
    const json& nodes = pastedArray(doc, "nodes");
    const json& links = pastedArray(doc, "links");
    const json& comments = pastedArray(doc, "comments");
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    for (const json* entries : {&nodes, &comments}) {
        for (const json& entry : *entries) {
            if (entry.is_object()) {
                minX = std::min(minX, pastedNumber(entry, "x", 0.0));
                minY = std::min(minY, pastedNumber(entry, "y", 0.0));
            }
        }
    }
    if (!std::isfinite(minX)) {
        return false;
    }
    const QPointF offset = at ? QPointF(at->x() - minX, at->y() - minY)
                              : QPointF(kPasteStep * count, kPasteStep * count);
    scene_->clearSelection();

    std::map<double, int> newIds; // copied id -> pasted id
    std::vector<GraphNodeItem*> pasted;
    for (const json& entry : nodes) {
        if (!entry.is_object()) {
            continue;
        }
        const visual::NodeDef* def = visual::findNode(pastedText(entry, "type"));
        if (def == nullptr) {
            continue;
        }
        const auto inputs = entry.find("inputs");
        json literals = inputs != entry.end() && inputs->is_object() ? *inputs : json::object();
        const int id = graphdoc::allocateId(nextId_, nodes_);
        const QPointF pos(pastedNumber(entry, "x", 0.0), pastedNumber(entry, "y", 0.0));
        GraphNodeItem* item = createNode(id, *def, std::move(literals), pos + offset);
        item->reloadVariables(variableNames());
        newIds[std::trunc(pastedNumber(entry, "id", 0.0))] = id;
        pasted.push_back(item);
    }
    for (const json& entry : links) {
        if (!entry.is_object()) {
            continue;
        }
        const auto from = newIds.find(std::trunc(pastedNumber(entry, "from", 0.0)));
        const auto to = newIds.find(std::trunc(pastedNumber(entry, "to", 0.0)));
        if (from != newIds.end() && to != newIds.end()) {
            connectPins(from->second, pastedText(entry, "fromPin"), to->second, pastedText(entry, "toPin"));
        }
    }
    for (const json& entry : comments) {
        if (!entry.is_object()) {
            continue;
        }
        const QPointF pos = QPointF(pastedNumber(entry, "x", 0.0), pastedNumber(entry, "y", 0.0)) + offset;
        const double w = std::clamp(pastedNumber(entry, "w", 300.0), GraphCommentItem::kMinWidth, kPasteCoordinateLimit);
        const double h = std::clamp(pastedNumber(entry, "h", 200.0), GraphCommentItem::kMinHeight, kPasteCoordinateLimit);
        const int index = addComment(QRectF(pos, QSizeF(w, h)), QString::fromStdString(pastedText(entry, "text")));
        GraphCommentItem* comment = comments_[static_cast<std::size_t>(index)];
        const QColor colour(QString::fromStdString(pastedText(entry, "color")));
        comment->setColor(colour.isValid() ? colour : QColor::fromRgb(graphdoc::kCommentColor));
        comment->setSelected(true);
    }
    for (GraphNodeItem* item : pasted) {
        item->setSelected(true);
    }
    refreshLiteralEditors();
    changed();
    return true;
}

void GraphEditorPanel::duplicateSelection()
{
    const json doc = selectionDocument();
    if (doc["nodes"].empty() && doc["comments"].empty()) {
        return;
    }
    pasteDocument(doc, std::nullopt, 1);
}

} // namespace orvane::editor
