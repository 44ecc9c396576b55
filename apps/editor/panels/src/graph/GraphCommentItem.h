#pragma once

// A coloured frame with a title that groups nodes: dragging it carries the node and
// comment items lying wholly inside it (not those already selected, which move with
// the selection), its bottom-right grip resizes it down to 160 x 80, and a
// double-click on its title band renames it through a text dialog.

#include <vector>

#include <QColor>
#include <QGraphicsItem>
#include <QString>

#include <orvane/panels/Export.h>

namespace orvane::editor {

class GraphEditorPanel;

class ORVANE_PANELS_API GraphCommentItem : public QGraphicsItem {
public:
    static constexpr double kMinWidth = 160.0;
    static constexpr double kMinHeight = 80.0;

    GraphCommentItem(GraphEditorPanel& panel, QSizeF size, QString text, QColor color);

    QSizeF size() const { return size_; }
    const QString& text() const { return text_; }
    QColor color() const { return color_; }
    void setText(const QString& text);
    void setColor(QColor color);
    // Asks for a new title; an empty one is accepted, a cancel changes nothing.
    void rename();
    const std::vector<QGraphicsItem*>& carried() const { return carried_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    bool inGrip(QPointF p) const;

    GraphEditorPanel* panel_;
    QSizeF size_;
    QString text_;
    QColor color_;
    bool resizing_ = false;
    QPointF lastPos_;
    std::vector<QGraphicsItem*> carried_;
};

} // namespace orvane::editor
