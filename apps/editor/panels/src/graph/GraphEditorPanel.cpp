/*
 * Edits one visual script on a canvas beside a table of its variables. The scene items and the
 * table rows are the working copy: document() gathers them into JSON, and mirror() fills them
 * again from a parsed document. Saving, undo snapshots and the unsaved mark all work on that one
 * form. changed() marks the panel dirty and restarts a timer that ends in commitUndo(), but does
 * nothing while loading_ or restoring_ is set. save() commits a step still waiting on the timer
 * before it writes, and open() resets history, snapshots and stamp together.
 */
#include <orvane/panels/GraphEditorPanel.h>

#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <orvane/appcommon/ChangedOnDisk.h>
#include <orvane/appcommon/ElidedLabel.h>
#include <orvane/appcommon/FileDialogs.h>
#include <orvane/appcommon/FormPieces.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/Log.h>
#include <orvane/script/GraphTrace.h>

#include "graph/GraphCommentItem.h"
#include "graph/GraphDocument.h"
#include "graph/GraphLinkItem.h"
#include "graph/GraphNodeItem.h"
#include "graph/GraphPinItem.h"
#include "graph/GraphView.h"

namespace orvane::editor {

namespace {

using nlohmann::json;

// A null icon gives a text button and an empty text an icon button; with both, the text stands
// beside the icon. The parent owns the result.
QToolButton* graphToolButton(QWidget* parent, const char* icon, const QString& text, const QString& tip)
{
    auto* button = new QToolButton(parent);
    if (icon != nullptr) {
        button->setIcon(app::theme::icon(QString::fromLatin1(icon)));
    }
    if (!text.isEmpty()) {
        button->setText(text);
        button->setToolButtonStyle(icon != nullptr ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
    }
    button->setToolTip(tip);
    return button;
}

// Lays the type chooser over its cell's whole width: the style sheet's item padding
// is room around text, and would cut the chooser's last letters.
class TypeCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        // The base call settles the vertical place and height, so it has to come first; only the
        // left edge and the width are then replaced by the cell's own.
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        editor->setGeometry(option.rect.left(), editor->y(), option.rect.width(), editor->height());
    }
};

// Starts a drag of a variable's name from the variables table once the mouse has
// moved far enough from the press.
class GraphVariableDrag : public QObject {
public:
    // The table is also the filter's parent, so the filter lives exactly as long as the table it
    // points to.
    GraphVariableDrag(QTableWidget* table) : QObject(table), table_(table) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The filter sits on the table's viewport, so this position is already in the
            // coordinates that indexAt() expects.
            pressAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            break;
        case QEvent::MouseButtonRelease:
            pressAt_ = kNoPress;
            break;
        case QEvent::MouseMove: {
            auto* move = static_cast<QMouseEvent*>(event);
            // A drag needs the left button held, a remembered press and at least the platform's
            // drag distance. With a distance of 10, a move by 6 across and 4 down is just enough,
            // as the Manhattan length adds the two.
            if (!move->buttons().testFlag(Qt::LeftButton) || pressAt_ == kNoPress ||
                (move->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) {
                break;
            }
            // The row is looked up where the press was, not where the mouse is now, which may
            // already be over a neighbouring row.
            const QModelIndex index = table_->indexAt(pressAt_);
            // Cleared before the drag runs, so later moves of the same press cannot start a second
            // one.
            pressAt_ = kNoPress;
            // Column 0 holds the name, so a drag from the value cell carries the variable's name
            // as well.
            const QTableWidgetItem* cell = index.isValid() ? table_->item(index.row(), 0) : nullptr;
            const QString name = cell != nullptr ? cell->text().trimmed() : QString();
            // A row without a name has nothing to drop; the move then goes on to the table as
            // usual.
            if (name.isEmpty()) {
                break;
            }
            auto* drag = new QDrag(table_);
            auto* data = new QMimeData;
            data->setData(QString::fromLatin1(GraphView::kVariableMime), name.toUtf8());
            // The drag takes ownership of the data here, and Qt disposes of the drag itself once
            // it has ended.
            drag->setMimeData(data);
            // This blocks until the drop or the cancel.
            drag->exec(Qt::CopyAction);
            // Consuming the move keeps the table from also treating it as a selection by dragging.
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A press inside the viewport has no negative coordinates, so this point can stand for no
    // press.
    static constexpr QPoint kNoPress{-1, -1};
    QTableWidget* table_;
    QPoint pressAt_ = kNoPress;
};

} // namespace

GraphEditorPanel::GraphEditorPanel(QString projectFolder, QWidget* parent)
    : DocumentPanel(parent),
      projectFolder_(std::move(projectFolder))
{
    // The scene has to exist before buildLayout(), which hands it to the view.
    scene_ = new QGraphicsScene(this);
    // A fixed rectangle around the origin keeps the scrollable area from changing as items move.
    scene_->setSceneRect(-5000.0, -5000.0, 10000.0, 10000.0);
    buildLayout();
    changeTimer_ = new QTimer(this);
    // Each call of changed() starts the 400 ms afresh, so a burst becomes one undo step: edits at
    // 0, 300 and 600 ms are committed together at 1000 ms.
    changeTimer_->setSingleShot(true);
    changeTimer_->setInterval(400);
    connect(changeTimer_, &QTimer::timeout, this, &GraphEditorPanel::commitUndo);
    liveTimer_ = new QTimer(this);
    // Polls ten times a second for as long as the panel lives; without a fresh trace,
    // refreshLive() returns almost at once.
    liveTimer_->setInterval(100);
    connect(liveTimer_, &QTimer::timeout, this, &GraphEditorPanel::refreshLive);
    liveTimer_->start();
    setEnabled(true);
}

GraphEditorPanel::~GraphEditorPanel()
{
    // No editor report may reach a half-destroyed panel.
    loading_ = true;
    std::vector<QGraphicsItem*> items;
    for (const Link& link : links_) {
        items.push_back(link.item);
    }
    for (const auto& [id, item] : nodes_) {
        items.push_back(item);
    }
    items.insert(items.end(), comments_.begin(), comments_.end());
    // The containers are emptied before the items are deleted, so code that runs during the
    // deletion finds no pointer to a dying item in them.
    nodes_.clear();
    links_.clear();
    comments_.clear();
    deleteItems(std::move(items));
}

void GraphEditorPanel::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* toolbar = new QHBoxLayout;
    titleLabel_ = new app::ElidedLabel(title(), Qt::ElideRight, this);
    toolbar->addWidget(titleLabel_, 1);
    liveLabel_ = new QLabel(this);
    // It names the entity a running graph belongs to: a name from the scene.
    liveLabel_->setTextFormat(Qt::PlainText);
    liveLabel_->setObjectName(QStringLiteral("graphLive"));
    liveLabel_->hide();
    toolbar->addWidget(liveLabel_);
    auto* undoButton = graphToolButton(this, "undo", {}, tr("Undo (Ctrl+Z)"));
    connect(undoButton, &QToolButton::clicked, this, &GraphEditorPanel::undo);
    auto* redoButton = graphToolButton(this, "redo", {}, tr("Redo (Ctrl+Shift+Z)"));
    connect(redoButton, &QToolButton::clicked, this, &GraphEditorPanel::redo);
    auto* addNodeButton =
        graphToolButton(this, "plus", tr("Add Node"), tr("Add a node (Space or right-click on the canvas)"));
    // The node goes to the middle of the visible canvas. view_ is read at the click, not here, as
    // it is created only further down.
    connect(addNodeButton, &QToolButton::clicked, this,
            [this] { showNodePicker(view_->mapToScene(view_->viewport()->rect().center())); });
    auto* commentButton =
        graphToolButton(this, nullptr, tr("Comment"), tr("Frame the selected nodes in a comment (C)"));
    connect(commentButton, &QToolButton::clicked, this, &GraphEditorPanel::commentSelection);
    auto* fitButton = graphToolButton(this, "search", {}, tr("Show the whole graph"));
    connect(fitButton, &QToolButton::clicked, this, &GraphEditorPanel::fitGraph);
    auto* saveButton = graphToolButton(this, "save", tr("Save"), tr("Save (Ctrl+S); a running game reloads it"));
    connect(saveButton, &QToolButton::clicked, this, [this] { save(); });
    auto* controlsButton = graphToolButton(this, "info", {}, tr("Mouse and keys of the canvas"));
    connect(controlsButton, &QToolButton::clicked, this, &GraphEditorPanel::showControls);
    for (QToolButton* button :
         {undoButton, redoButton, addNodeButton, commentButton, fitButton, saveButton, controlsButton}) {
        toolbar->addWidget(button);
    }
    layout->addLayout(toolbar);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // The view gets the panel by reference and is placed inside it, so the panel outlives the
    // view's use of it.
    view_ = new GraphView(scene_, *this);
    splitter->addWidget(view_);
    auto* side = new QWidget(splitter);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(tr("Variables"), side));
    variablesTable_ = new QTableWidget(0, 3, side);
    variablesTable_->setHorizontalHeaderLabels({tr("Name"), tr("Type"), tr("Value")});
    // Sets the mode of all columns at once, so it must precede the exception made for column 1.
    variablesTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The type chooser keeps the width of its longest type; name and value share the rest.
    variablesTable_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    variablesTable_->setItemDelegateForColumn(1, new TypeCellDelegate(variablesTable_));
    variablesTable_->verticalHeader()->hide();
    // cellChanged also fires when code fills the cells, not just when the user types.
    connect(variablesTable_, &QTableWidget::cellChanged, this, &GraphEditorPanel::variableCellChanged);
    // Mouse events of a table arrive at its viewport; a filter on the table itself would miss
    // them.
    variablesTable_->viewport()->installEventFilter(new GraphVariableDrag(variablesTable_));
    column->addWidget(variablesTable_, 1);
    auto* buttons = new QHBoxLayout;
    auto* addButton = new QPushButton(tr("Add"), side);
    auto* removeButton = new QPushButton(tr("Remove"), side);
    connect(addButton, &QPushButton::clicked, this, &GraphEditorPanel::addVariableClicked);
    connect(removeButton, &QPushButton::clicked, this, &GraphEditorPanel::removeVariableClicked);
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    column->addLayout(buttons);
    splitter->addWidget(side);
    // The side column keeps a stretch of 0, so extra width goes to the canvas.
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({700, 220});
    layout->addWidget(splitter, 1);
}

// Ctrl+S saves the visual script wherever the focus is inside the panel: taken before
// any shortcut, as a window's own Save (of its scene) would make the key ambiguous and
// neither would save.
bool GraphEditorPanel::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Save)) {
        // Accepting the override makes Qt deliver the key as a plain key press instead of a
        // shortcut; keyPressEvent() then does the saving.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// A key press that the focused child leaves unhandled climbs to its parents and so arrives here.
void GraphEditorPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Save)) {
        save();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The canvas's mouse and keys, in a box of their own: beside the variables, a dock
// of a laptop's height had room for two lines of them.
void GraphEditorPanel::showControls()
{
    static const std::pair<const char*, const char*> rows[] = {
        {"Drag from a pin to a pin", "Link them"},
        {"Drag from a pin to empty canvas", "Add a node that fits, linked"},
        {"Space / right-click the canvas", "Add a node"},
        {"Right-click a node, pin or link", "Delete it or cut its links"},
        {"Double-click a link", "Add a reroute dot"},
        {"Delete", "Delete the selection"},
        {"C", "Frame the selection in a comment"},
        {"Ctrl+Z / Ctrl+Shift+Z", "Undo / redo"},
        {"Ctrl+C / Ctrl+X / Ctrl+V / Ctrl+D", "Copy, cut, paste, duplicate"},
        {"Drag a variable onto the canvas", "Get or Set node (Ctrl: Get, Alt: Set)"},
        {"Middle mouse or Alt + drag", "Pan"},
        {"Wheel", "Zoom"},
    };
    app::showControls(this, tr("Visual Script Controls"), rows, staticMetaObject.className());
}

void GraphEditorPanel::warnUser(const QString& text)
{
    app::showPlainMessage(this, QMessageBox::Warning, tr("Visual Script"), text);
}

QString GraphEditorPanel::title() const
{
    if (path_.isEmpty()) {
        return tr("No visual script open — create one in the Content Browser (New > Visual Script)");
    }
    const QString name = QFileInfo(path_).fileName();
    return dirty_ ? name + QStringLiteral(" \u2022") : name;
}

// Lists at most the one open file, and nothing when it has no unsaved edits.
QStringList GraphEditorPanel::unsavedFiles() const
{
    return dirty_ ? QStringList{path_} : QStringList{};
}

void GraphEditorPanel::setDirty(bool dirty)
{
    // Returning on an equal value keeps dirtyChanged to real changes; open() has to work around
    // this to force a report.
    if (dirty_ == dirty) {
        return;
    }
    dirty_ = dirty;
    // Without a path the title is a fixed hint that does not depend on the mark.
    if (!path_.isEmpty()) {
        titleLabel_->setText(title());
    }
    emit dirtyChanged(dirty);
}

// Takes note of an edit. The guard keeps widgets that the panel itself is filling from marking the
// document dirty or queueing an undo step.
void GraphEditorPanel::changed()
{
    if (loading_ || restoring_) {
        return;
    }
    setDirty(true);
    changeTimer_->start();
}

// Reads the table as it stands, names untrimmed and blank ones included; variableNames() is the
// one that trims and skips.
std::vector<graphdoc::Variable> GraphEditorPanel::variableRows() const
{
    std::vector<graphdoc::Variable> rows;
    for (int row = 0; row < variablesTable_->rowCount(); ++row) {
        const QTableWidgetItem* name = variablesTable_->item(row, 0);
        // A row whose name cell does not exist yet is left out.
        if (name == nullptr) {
            continue;
        }
        // The type sits in a combo box laid over the cell, not in a table item. A row without one
        // counts as a number.
        const auto* type = qobject_cast<const QComboBox*>(variablesTable_->cellWidget(row, 1));
        const QTableWidgetItem* value = variablesTable_->item(row, 2);
        rows.push_back({name->text().toStdString(),
                        type != nullptr ? type->currentText().toStdString() : std::string("number"),
                        value != nullptr ? value->text().toStdString() : std::string()});
    }
    return rows;
}

json GraphEditorPanel::document() const
{
    graphdoc::Document doc;
    doc.variables = variableRows();
    for (const auto& [id, item] : nodes_) {
        // Position and literals are read from the item at this moment, so moved nodes need no
        // separate record. The node keeps only a pointer to its definition.
        doc.nodes.emplace(id, graphdoc::Node{id, &item->def(), item->pos().x(), item->pos().y(), item->literals()});
    }
    for (const Link& link : links_) {
        doc.links.push_back({link.from, link.fromPin, link.to, link.toPin});
    }
    for (const GraphCommentItem* comment : comments_) {
        // The alpha byte is masked off: 0xff3366cc is stored as 0x3366cc.
        doc.comments.push_back({comment->pos().x(), comment->pos().y(), comment->size().width(),
                                comment->size().height(), comment->text().toStdString(),
                                static_cast<std::uint32_t>(comment->color().rgb() & 0xffffffu)});
    }
    return graphdoc::write(doc);
}

void GraphEditorPanel::loadDocument(const json& document)
{
    // A new document shows no run until the next poll finds one.
    live_ = false;
    liveLabel_->hide();
    mirror(graphdoc::read(document));
}

// Turns a document into compact text, so that two states can be compared as strings and an old one
// parsed back by restore().
std::string GraphEditorPanel::snapshotOf(const json& document)
{
    Result<std::string> text = graphdoc::compactText(document);
    if (!text) {
        // Nothing read or edited here nests that deep; an empty snapshot equals no
        // document, so the graph counts as changed and is never restored from it.
        log::warn("Editor", "graph: no snapshot of the document: {}", text.error().message);
        return {};
    }
    return std::move(*text);
}

void GraphEditorPanel::restore(const std::string& snapshot)
{
    const auto parsed = parseJson(snapshot);
    // A snapshot that does not parse, such as an empty one, leaves the graph as it is.
    if (!parsed) {
        return;
    }
    // While the flag is set, changed() ignores the reports of widgets being refilled; otherwise
    // restoring a step would count as a new edit.
    restoring_ = true;
    loadDocument(*parsed);
    restoring_ = false;
    // The mark follows from a comparison, so undoing back to the saved state clears it and undoing
    // past that state sets it again.
    setDirty(snapshotOf(document()) != savedSnapshot_);
}

bool GraphEditorPanel::open(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Taken before the read: if the file changes in between, the older stamp no longer matches the
    // disk and the change can still be noticed.
    const fs::FileStamp stamp = fs::stampOf(app::toPath(path));
    const Result<std::string> bytes =
        fs::readProjectFile(app::toPath(projectFolder_), app::toPath(path), graphdoc::kMaxGraphTextBytes);
    if (!bytes) {
        warnUser(tr("Could not open %1: %2").arg(name, QString::fromStdString(bytes.error().message)));
        return false;
    }
    const auto parsed = graphdoc::parseText(*bytes);
    // All the checks that can fail come before the first member is changed, so a failed open keeps
    // the current graph.
    if (!parsed || !parsed->is_object()) {
        warnUser(tr("%1 is not a valid visual script.").arg(name));
        return false;
    }
    graphdoc::Drops drops;
    const graphdoc::Document doc = graphdoc::read(*parsed, &drops);
    path_ = path;
    stamp_ = stamp;
    traceKey_ = visual::trace::keyOf(path.toStdString());
    mirror(doc);
    undoHistory_.clear();
    redoHistory_.clear();
    changeTimer_->stop();
    // Taken from the rebuilt scene, not from the file's text, so different formatting or dropped
    // entries do not count as an edit.
    currentSnapshot_ = snapshotOf(document());
    savedSnapshot_ = currentSnapshot_;
    // Set by hand so that setDirty(false) sees a change: it then refreshes the title for the new
    // path and emits dirtyChanged even if the panel was already clean.
    dirty_ = true;
    setDirty(false);
    // The fit depends on the viewport's size, which a pending layout may still change, so it waits
    // until control is back in the event loop.
    QTimer::singleShot(0, this, &GraphEditorPanel::fitGraph);
    // Dropped entries do not make the open fail; the graph is already in place when the warning
    // shows.
    if (drops.total() > 0) {
        QStringList parts;
        if (drops.unknownTypes > 0) {
            parts << tr("%n node(s) of unknown types", nullptr, drops.unknownTypes);
        }
        // Both kinds share one message: two invalid ids and one repeated id are reported as three
        // nodes.
        if (drops.badIds + drops.repeatedIds > 0) {
            parts << tr("%n node(s) with invalid or repeated ids", nullptr, drops.badIds + drops.repeatedIds);
        }
        if (drops.badLinks > 0) {
            parts << tr("%n link(s) between missing or incompatible pins", nullptr, drops.badLinks);
        }
        warnUser(tr("%1 holds entries this editor cannot keep: %2. They will be removed from the file when it "
                    "is saved.")
                     .arg(name, parts.join(QStringLiteral(", "))));
    }
    return true;
}

bool GraphEditorPanel::save()
{
    if (path_.isEmpty()) {
        return false;
    }
    // An edit still waiting on the timer becomes its own undo step now, before the state is
    // written.
    if (changeTimer_->isActive()) {
        commitUndo();
    }
    const json doc = document();
    // The text is made once, before any file is touched, and each way of saving below writes this
    // same text.
    const Result<std::string> text = graphdoc::fileText(doc);
    if (!text) {
        app::logFailedSave(app::toPath(path_), text.error().message);
        warnUser(tr("Could not write %1: %2").arg(path_, QString::fromStdString(text.error().message)));
        return false;
    }
    // Written under another name, the panel edits that file from now on.
    const auto writeTo = [&](const QString& target) {
        const Result<void> written = fs::writeProjectFile(app::toPath(projectFolder_), app::toPath(target), *text);
        // A failed write leaves path, stamp and unsaved mark as they were, so the user can try
        // again.
        if (!written) {
            app::logFailedSave(app::toPath(target), written.error().message);
            warnUser(tr("Could not write %1: %2").arg(target, QString::fromStdString(written.error().message)));
            return false;
        }
        if (target != path_) {
            path_ = target;
            traceKey_ = visual::trace::keyOf(path_.toStdString());
            // Set here because setDirty(false) leaves the title alone when the panel was already
            // clean.
            titleLabel_->setText(title());
        }
        // The stamp is renewed after the write, so the panel's own save does not look like a
        // change made by someone else.
        stamp_ = fs::stampOf(app::toPath(path_));
        // The snapshot comes from the document that was written, not from a fresh reading of the
        // scene.
        savedSnapshot_ = snapshotOf(doc);
        setDirty(false);
        return true;
    };
    // The callbacks refer to locals of this call, so they may run only before it returns. They
    // pass copies of path_, because both writeTo() and open() take the path by reference and may
    // assign path_.
    return app::saveDocument(this, app::toPath(path_), stamp_,
                             {.write = [&] { return writeTo(QString(path_)); },
                              .reload = [this] { return open(QString(path_)); },
                              .saveAs =
                                  [&] {
                                      const QString target =
                                          app::askSaveFile(this, tr("Save Visual Script As"), path_,
                                                           tr("Visual script (*.ograph)"), QStringLiteral(".ograph"));
                                      // An empty target means no file was chosen and counts as not
                                      // saved.
                                      return !target.isEmpty() && writeTo(target);
                                  }});
}

QList<QString> GraphEditorPanel::variableNames() const
{
    QList<QString> names;
    for (int row = 0; row < variablesTable_->rowCount(); ++row) {
        if (const QTableWidgetItem* item = variablesTable_->item(row, 0)) {
            // Trimmed as the document code does it, so a name of spaces alone is left out;
            // repeated names stay in the list.
            const std::string name = graphdoc::trimmedName(item->text().toStdString());
            if (!name.empty()) {
                names.push_back(QString::fromStdString(name));
            }
        }
    }
    return names;
}

// Does nothing without nodes, even if comments exist.
void GraphEditorPanel::fitGraph()
{
    if (nodes_.empty()) {
        return;
    }
    const QRectF r = scene_->itemsBoundingRect().adjusted(-40.0, -40.0, 40.0, 40.0);
    view_->fitInView(r, Qt::KeepAspectRatio);
    // A small graph would be blown up by the fit, so the scale is capped at 1: bounds 480 wide in
    // a view 960 wide would give about 2, and are shown at natural size around their centre
    // instead.
    if (view_->transform().m11() > 1.0) {
        view_->resetTransform();
        view_->centerOn(r.center());
    }
}

} // namespace orvane::editor
