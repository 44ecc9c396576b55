#pragma once

// The canvas of the graph editor: a view on the panel's scene with antialiasing,
// rubber-band selection, zoom around the mouse and a grid background (lines every 32
// units, stronger every 128 and through the origin).

#include <QGraphicsView>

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

private:
    GraphEditorPanel* panel_;
};

} // namespace orvane::editor
