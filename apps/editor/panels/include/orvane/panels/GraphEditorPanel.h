#pragma once

// The visual-script editor: one ".ograph" file at a time, shown as node, link and
// comment items on a canvas, with a variables table beside it. Every change to the
// graph goes through the operations here (the canvas items call them for their own
// edits); each marks the panel dirty and restarts a 400 ms timer, and when the timer
// runs out the whole document is compared with the last recorded one and, if it
// differs, becomes an undo step (at most 200 are kept). Undo, redo and opening a file
// bring the canvas to the snapshot's document, remaking only the items it changes
// (time linear in the graph); the selection is cleared.
//
// Files come from other people's projects: a file that is not a JSON object is
// refused with a warning and changes nothing; entries the editor cannot keep are
// logged and reported in one warning, and vanish only when the user saves. Files are
// read through the project's checked reader (regular files inside the project, at
// most a graph text's size). Saving writes through a temporary file to where the
// path leads inside the project, asks first when the file changed on disk since it
// was read (overwrite, reload, cancel), and reports a failed write, leaving the panel
// dirty and the file as it was. Without an open file, edits are kept but nothing is
// recorded or saved.
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <nlohmann/json_fwd.hpp>

#include <orvane/core/FileStamp.h>
#include <orvane/panels/DocumentPanel.h>
#include <orvane/panels/Export.h>

class QEvent;
class QGraphicsItem;
class QGraphicsScene;
class QKeyEvent;
class QLabel;
class QMenu;
class QRectF;
class QTableWidget;
class QTimer;

namespace orvane::visual {
struct NodeDef;
}

namespace orvane::editor {

class GraphCommentItem;
class GraphLinkItem;
class GraphNodeItem;
class GraphPinItem;
class GraphView;

namespace graphdoc {
struct Clipping;
struct Comment;
struct Document;
struct Variable;
}// namespace graphdoc

class ORVANE_PANELS_API GraphEditorPanel : public DocumentPanel {
    Q_OBJECT

public:
    struct Link {
        int from = 0;
        std::string fromPin;
        int to = 0;
        std::string toPin;
        GraphLinkItem* item = nullptr;
    };

    GraphEditorPanel(QString projectFolder, QWidget* parent);
    ~GraphEditorPanel() override;

    // Document and file. A file opens with all of its nodes in view (fitGraph).
    nlohmann::json document() const;
    bool open(const QString& path) override;
    bool save() override;
    QString file() const override { return path_; }
    bool isDirty() const override { return dirty_; }
    QStringList unsavedFiles() const override;
    QString title() const;

    // Editing operations; failures change nothing and report through the result.
    int addNode(std::string_view type, QPointF pos);
    int addVariableNode(const QString& name, bool set, QPointF pos);
    int addComment(const QRectF& rect, const QString& text);
    void addVariable(const QString& name, const QString& type);
    bool connectPins(int from, std::string_view fromPin, int to, std::string_view toPin);
    bool disconnectInput(int node, std::string_view pin);
    int disconnectPin(int node, std::string_view pin, bool output);
    int disconnectNode(int node);
    bool removeLink(int from, std::string_view fromPin, int to, std::string_view toPin);
    bool removeNode(int node);
    void removeComment(GraphCommentItem* comment);
    void removeSelection();
    int insertReroute(int from, std::string_view fromPin, int to, std::string_view toPin, QPointF pos);
    int duplicateNode(int node);
    void commentSelection();
    void setLiteral(int node, std::string_view pin, const nlohmann::json& value);

    // Selection and counts.
    void selectAll();
    void selectNodes(const std::vector<int>& ids);
    std::vector<int> selectedNodes() const;
    std::size_t nodeCount() const { return nodes_.size(); }
    std::size_t linkCount() const { return links_.size(); }
    std::size_t commentCount() const { return comments_.size(); }
    QList<QString> variableNames() const;

    // Undo history.
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    // Records the pending burst of edits as one step; the change timer's timeout.
    void commitUndo();
    std::size_t undoDepth() const { return undoHistory_.size(); }
    // Bytes held by the undo and redo snapshots.
    std::size_t historyBytes() const;

    // Clipboard. The selection goes to the system clipboard as a compact document under
    // its own format and as text; pasting reads either, gives the nodes new ids and
    // keeps the links among them. Without a point, pastes cascade 40 units further per
    // paste since the last copy. Clipboard text larger or deeper than a graph file may
    // be is refused with a status message.
    void copySelection();
    void cutSelection();
    bool paste(std::optional<QPointF> at);
    void duplicateSelection();
    int pasteCount() const { return pasteCount_; }

    // Live view: polled every 100 ms from the open file's run trace while a game runs
    // it; a trace not updated for 600 ms, or gone, clears glows, values and the label.
    void refreshLive();
    bool isLive() const { return live_; }
    // The value shown beside output `pin` of `node`; empty when none.
    QString liveValue(int node, std::string_view pin) const;
    float nodeGlow(int node) const;
    QLabel* liveLabel() const { return liveLabel_; }

    // Frames the whole graph, never above 100 %.
    void fitGraph();

    // Picks a node type and adds it at `scenePos`; nothing without an open file.
    void showNodePicker(QPointF scenePos);
    // The menu for the pin, node, link or comment at `scenePos`, or null; the caller
    // runs and deletes it.
    QMenu* contextMenuAt(QPointF scenePos, QWidget* parent);
    // A variable dropped on the canvas: Ctrl gives a Get node, Alt a Set node, neither
    // asks which.
    void dropVariable(const QString& name, QPointF scenePos, Qt::KeyboardModifiers modifiers);

    // What the canvas items and view use.
    GraphNodeItem* node(int id) const;
    GraphPinItem* pin(int node, std::string_view name, bool output) const;
    const std::vector<Link>& links() const { return links_; }
    const std::vector<GraphCommentItem*>& comments() const { return comments_; }
    QGraphicsScene* scene() const { return scene_; }
    GraphView* view() const { return view_; }
    QTableWidget* variablesTable() const { return variablesTable_; }
    QTimer* changeTimer() const { return changeTimer_; }
    void changed();
    // A literal editor's report: ignored while a document is being built or restored.
    void literalEdited(int node, std::string_view pin, const nlohmann::json& value);
    // A node moved: its links follow it.
    void nodeMoved(GraphNodeItem& node);
    void refreshLinks();
    void refreshLiteralEditors();
    // A link drag from `pin` ended at `scenePos`: link to an opposite pin there, or,
    // from a connected input dropped elsewhere, unlink it.
    // Released on empty canvas, it offers the node types with a fitting pin and links
    // the chosen one.
    void pinDragFinished(GraphPinItem* pin, QPointF scenePos);

signals:
    // A short note for the window's status line (a refused paste).
    void statusMessage(const QString& text);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    void setDirty(bool dirty);
    void loadDocument(const nlohmann::json& document);
    // Makes the canvas and the variables table show `doc`, keeping the items of nodes,
    // links and comments that are unchanged: an undo or redo touches only what it
    // changes, and every step is linear in the size of the graph.
    void mirror(const graphdoc::Document& doc);
    void mirrorVariables(const std::vector<graphdoc::Variable>& variables);
    void mirrorComments(const std::vector<graphdoc::Comment>& entries, std::vector<QGraphicsItem*>& doomed);
    // Takes the items out of the scene, then deletes them: deleted one by one inside
    // the scene, they would cost time quadratic in their number.
    void deleteItems(std::vector<QGraphicsItem*> items);
    std::vector<graphdoc::Variable> variableRows() const;
    void appendVariableRow(const QString& name, const QString& type);
    void fitTypeColumn();
    void restore(const std::string& snapshot);
    // The compact text of a document; empty (with a log line) should it not print.
    static std::string snapshotOf(const nlohmann::json& document);
    GraphNodeItem* createNode(int id, const visual::NodeDef& def, nlohmann::json literals, QPointF pos);
    void appendLink(Link link);
    void rebuildLinkItem(Link& link);
    void destroyLinkItem(Link& link);
    int removeLinksWhere(const std::function<bool(const Link&)>& match);
    void reloadAllVariables();
    void addVariableClicked();
    void removeVariableClicked();
    void variableCellChanged();
    void warnUser(const QString& text);
    void showControls();
    graphdoc::Clipping selection() const;
    bool pasteClipping(const graphdoc::Clipping& clipping, std::optional<QPointF> at, int count);
    QMenu* commentMenu(GraphCommentItem* comment, QPointF scenePos, QWidget* parent);
    std::string askNodeType(QPointF scenePos, const std::function<bool(const visual::NodeDef&)>& filter);

    QString projectFolder_;
    QString path_;
    orvane::fs::FileStamp stamp_; // the open file as it was just before it was read or written
    bool dirty_ = false;
    bool loading_ = false;
    bool restoring_ = false;
    std::int64_t nextId_ = 1;
    int pasteCount_ = 0;
    bool live_ = false;
    std::string traceKey_;

    QGraphicsScene* scene_ = nullptr;
    GraphView* view_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* liveLabel_ = nullptr;
    QTimer* liveTimer_ = nullptr;
    QTableWidget* variablesTable_ = nullptr;
    QTimer* changeTimer_ = nullptr;

    std::map<int, GraphNodeItem*> nodes_;
    std::vector<Link> links_;
    std::vector<GraphCommentItem*> comments_;

    // Snapshots are the compact text of whole documents: equal texts, equal documents.
    std::vector<std::string> undoHistory_;
    std::vector<std::string> redoHistory_;
    std::string currentSnapshot_;
    std::string savedSnapshot_;
};

} // namespace orvane::editor
