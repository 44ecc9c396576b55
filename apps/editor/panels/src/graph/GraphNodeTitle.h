#pragma once

// A node's title while the canvas is zoomed out below 100 %: a plate in the header's
// colour standing on the header's bottom edge, drawn at the screen's scale, so the
// title keeps the size of the interface's bold text however far out the graph is
// zoomed (the plate grows above the header when the header is too short to hold it).
// From 100 % up the node draws its title in its header, growing with the zoom. The
// plate has no shape, so no press, menu or search by point or area finds it: they
// reach the node, its pins, links or the canvas under it. Outside a canvas view (a
// scene drawn into a picture) the node draws the title.

#include <optional>

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QPainterPath>
#include <QString>

class QWidget;

namespace orvane::editor {

class GraphNodeTitle : public QGraphicsItem {
public:
    // `node` is the title's node item, `width` its width in scene units.
    GraphNodeTitle(QString text, QColor colour, double width, QGraphicsItem* node);

    // The zoom of the canvas whose viewport an item is painted on; none outside one.
    static std::optional<double> canvasZoom(const QWidget* viewport);
    // Whether the node leaves its title to the plate at that zoom.
    static bool platesTitle(std::optional<double> zoom) { return zoom && *zoom < 1.0; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString text_;
    QColor colour_;
    double width_;
    QFont font_;
    double plateHeight_; // the least height in pixels that holds the text
};

} // namespace orvane::editor
