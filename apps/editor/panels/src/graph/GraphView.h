#pragma once

// The canvas of the graph editor: a view on the panel's scene with antialiasing,
// rubber-band selection, zoom around the mouse and a grid background (lines every 32
// units, stronger every 128 and through the origin). The wheel zooms (within about
// 0.2 to 2.5), the middle button or Alt with the left button pans, keys become panel
// commands unless an embedded literal editor has the focus, a double-click on a link
// inserts a reroute point, and graph variables dragged from the variables table drop
// in as Get or Set nodes.

#include <QGraphicsView>
#include <QPoint>

#include <orvane/panels/Export.h>

namespace orvane::editor {

class GraphEditorPanel;

class ORVANE_PANELS_API GraphView : public QGraphicsView {
    Q_OBJECT

public:
    GraphView(QGraphicsScene* scene, GraphEditorPanel& panel);
    ~GraphView() override;

    GraphEditorPanel& panel() const { return *panel_; }

    void drawBackground(QPainter* painter, const QRectF& rect) override;

    // The format of a dragged variable; the data is its name in UTF-8.
    static constexpr const char* kVariableMime = "application/x-orvane-graph-variable";
    static constexpr double kZoomStep = 1.15;
    static constexpr double kMaxZoom = 2.5;
    static constexpr double kMinZoom = 0.2;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool editorFocused() const;
    bool runKey(QKeyEvent* event);

    GraphEditorPanel* panel_;
    bool panning_ = false;
    QPoint panLast_;
};

} // namespace orvane::editor
