#pragma once

// One input or output pin of a node item, always its child: a triangle for exec pins,
// a circle for data pins, filled while a link uses it. Pressing it drags a dashed
// curve; the release hands the drop point to the panel.

#include <QGraphicsItem>

#include <orvane/panels/Export.h>

#include <orvane/script/NodeCatalogue.h>

class QGraphicsPathItem;

namespace orvane::editor {

class GraphEditorPanel;

class ORVANE_PANELS_API GraphPinItem : public QGraphicsItem {
public:
    GraphPinItem(GraphEditorPanel& panel, int node, const visual::PinDef& def, bool output, QGraphicsItem* parent);

    int node() const { return node_; }
    const visual::PinDef& def() const { return *def_; }
    bool output() const { return output_; }
    bool connected() const { return connected_; }
    void setConnected(bool connected) { connected_ = connected; }
    // The curve being dragged, null outside a drag.
    QGraphicsPathItem* dragLine() const { return dragLine_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void updateDrag(QPointF scenePos);

    GraphEditorPanel* panel_;
    int node_;
    const visual::PinDef* def_;
    bool output_;
    bool connected_ = false;
    QGraphicsPathItem* dragLine_ = nullptr;
};

// The label a pin shows: its label, or its name when the label is empty.
ORVANE_PANELS_API QString pinLabel(const visual::PinDef& def);

} // namespace orvane::editor
