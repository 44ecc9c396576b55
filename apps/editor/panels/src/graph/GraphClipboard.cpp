// Copy, cut, paste and duplicate of parts of a graph. The clipboard may hold any
// program's text: it is read as a clipping under the graph text bounds, and a text
// refused by them is reported as a status message, never parsed.

#include <orvane/panels/GraphEditorPanel.h>

#include <algorithm>
#include <unordered_map>

#include <QClipboard>
#include <QColor>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QMimeData>

#include <nlohmann/json.hpp>

#include <orvane/core/Log.h>

#include "graph/GraphClipboardDocument.h"
#include "graph/GraphCommentItem.h"
#include "graph/GraphNodeItem.h"

namespace orvane::editor {

namespace {

// Scene units, right and down, between one paste and the next when no position is given.
constexpr double kPasteStep = 40.0;

} // namespace

// A link is taken only when both its ends are selected, so a clipping has no loose links. The
// binary searches need selectedNodes() to return its ids in ascending order.
graphdoc::Clipping GraphEditorPanel::selection() const
{
    graphdoc::Clipping clipping;
    const std::vector<int> ids = selectedNodes();
    for (int id : ids) {
        const GraphNodeItem* item = node(id);
        clipping.nodes.push_back({id, &item->def(), item->pos().x(), item->pos().y(), item->literals()});
    }
    for (const Link& link : links_) {
        if (std::binary_search(ids.begin(), ids.end(), link.from) &&
            std::binary_search(ids.begin(), ids.end(), link.to)) {
            clipping.links.push_back({link.from, link.fromPin, link.to, link.toPin});
        }
    }
    for (const GraphCommentItem* comment : comments_) {
        if (comment->isSelected()) {
            clipping.comments.push_back({comment->pos().x(), comment->pos().y(), comment->size().width(),
                                         comment->size().height(), comment->text().toStdString(),
                                         static_cast<std::uint32_t>(comment->color().rgb() & 0xffffffu)});
        }
    }
    // Starting far out lets the first entry set the corner: nodes at (120, 90) and (100, 200) give
    // left 100 and top 90. With nothing selected 1e9 stays, so pasteClipping() checks for an empty
    // clipping before it uses the corner.
    clipping.left = 1e9;
    clipping.top = 1e9;
    for (const graphdoc::Node& entry : clipping.nodes) {
        clipping.left = std::min(clipping.left, entry.x);
        clipping.top = std::min(clipping.top, entry.y);
    }
    for (const graphdoc::Comment& entry : clipping.comments) {
        clipping.left = std::min(clipping.left, entry.x);
        clipping.top = std::min(clipping.top, entry.y);
    }
    return clipping;
}

void GraphEditorPanel::copySelection()
{
    const graphdoc::Clipping clipping = selection();
    if (clipping.nodes.empty() && clipping.comments.empty()) {
        return;
    }
    const Result<std::string> text = graphdoc::compactText(graphdoc::clippingDocument(clipping));
    if (!text) {
        log::warn("Editor", "graph: the selection could not be copied: {}", text.error().message);
        emit statusMessage(tr("Could not copy: %1.").arg(QString::fromStdString(text.error().message)));
        return;
    }
    auto* data = new QMimeData;
    const QByteArray bytes = QByteArray::fromStdString(*text);
    // Stored under its own format and as plain text. paste() prefers the first and falls back to
    // the second, so a graph that went through a text editor can still be pasted.
    data->setData(QString::fromLatin1(graphdoc::kClipboardMime), bytes);
    data->setText(QString::fromUtf8(bytes));
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    // The next paste counts as the first again and lands one step from the originals.
    pasteCount_ = 0;
}

void GraphEditorPanel::cutSelection()
{
    copySelection();
    removeSelection();
}

// Returns true only if something was added. Without a position, repeated pastes cascade: the first
// after a copy is shifted by (40, 40), the second by (80, 80).
bool GraphEditorPanel::paste(std::optional<QPointF> at)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (data == nullptr) {
        return false;
    }
    const QString format = QString::fromLatin1(graphdoc::kClipboardMime);
    const QByteArray bytes = data->hasFormat(format) ? data->data(format) : data->text().toUtf8();
    ++pasteCount_;
    if (path_.isEmpty()) {
        return false;
    }
    const auto clipping =
        graphdoc::readClipping(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!clipping) {
        // Text that is simply no graph is passed over silently, as the clipboard often holds some;
        // only text beyond the size or nesting bounds is reported.
        if (!clipping.error().notAGraph) {
            emit statusMessage(tr("Paste refused: %1.").arg(QString::fromStdString(clipping.error().reason)));
        }
        return false;
    }
    return pasteClipping(*clipping, at, pasteCount_);
}

bool GraphEditorPanel::pasteClipping(const graphdoc::Clipping& clipping, std::optional<QPointF> at, int count)
{
    if (path_.isEmpty() || (clipping.nodes.empty() && clipping.comments.empty())) {
        return false;
    }
    // With a position, the clipping's top-left corner lands on it: corner (100, 50) and target
    // (300, 200) give an offset of (200, 150), so a node at (120, 90) goes to (320, 240).
    const QPointF offset =
        at ? QPointF(at->x() - clipping.left, at->y() - clipping.top) : QPointF(kPasteStep * count, kPasteStep * count);
    scene_->clearSelection();

    // Pasted nodes get new ids, so a clipping can go back into the graph it came from. Links are
    // translated through this map, and one whose end was not pasted is dropped.
    std::unordered_map<int, int> newIds; // copied id -> pasted id
    std::vector<GraphNodeItem*> pasted;
    for (const graphdoc::Node& entry : clipping.nodes) {
        const int id = graphdoc::allocateId(nextId_, nodes_);
        GraphNodeItem* item = createNode(id, *entry.def, entry.inputs, QPointF(entry.x, entry.y) + offset);
        item->reloadVariables(variableNames());
        newIds[entry.id] = id;
        pasted.push_back(item);
    }
    for (const graphdoc::Link& link : clipping.links) {
        const auto from = newIds.find(link.from);
        const auto to = newIds.find(link.to);
        if (from != newIds.end() && to != newIds.end()) {
            connectPins(from->second, link.fromPin, to->second, link.toPin);
        }
    }
    for (const graphdoc::Comment& entry : clipping.comments) {
        // Sizes read from clipboard text can be tiny or even negative, so they are raised to the
        // smallest frame allowed.
        const double w = std::max(entry.w, GraphCommentItem::kMinWidth);
        const double h = std::max(entry.h, GraphCommentItem::kMinHeight);
        const int index =
            addComment(QRectF(QPointF(entry.x, entry.y) + offset, QSizeF(w, h)), QString::fromStdString(entry.text));
        GraphCommentItem* comment = comments_[static_cast<std::size_t>(index)];
        comment->setColor(QColor::fromRgb(static_cast<QRgb>(entry.rgb)));
        comment->setSelected(true);
    }
    for (GraphNodeItem* item : pasted) {
        item->setSelected(true);
    }
    refreshLiteralEditors();
    changed();
    return true;
}

// Bypasses the clipboard and the running paste count: what was copied before stays available, and
// a duplicate always lies (40, 40) from its source.
void GraphEditorPanel::duplicateSelection()
{
    pasteClipping(selection(), std::nullopt, 1);
}

} // namespace orvane::editor
