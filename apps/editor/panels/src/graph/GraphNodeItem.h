#pragma once

// One node of the open graph on the canvas: a header coloured by the node type's
// category, one row per pin with its label, and for each data input a small embedded
// editor of its literal value, hidden while a link feeds the input. Zoomed out, the
// title stands on a plate that keeps it readable (GraphNodeTitle). Reroute nodes are
// 18 x 18 dots without editors or title. Editors report edits to the panel by node
// id, so a report that arrives while the node is being deleted finds nothing. While a
// game runs, the node shows the last values of its outputs and a glow when it ran.

#include <map>
#include <string_view>
#include <vector>

#include <QGraphicsItem>
#include <QList>
#include <QString>

#include <orvane/panels/Export.h>

#include <nlohmann/json.hpp>

#include <orvane/script/NodeCatalogue.h>

class QGraphicsProxyWidget;

namespace orvane::editor {

class GraphEditorPanel;
class GraphLinkItem;
class GraphPinItem;

class ORVANE_PANELS_API GraphNodeItem : public QGraphicsItem {
public:
    static constexpr double kWidth = 300.0;
    static constexpr double kRow = 26.0;
    static constexpr double kRerouteSize = 18.0;
    // The text of literal editors and live values, in pixels at 100 %: no smaller than
    // the theme's small text.
    static constexpr int kValueFontPixels = 11;

    GraphNodeItem(GraphEditorPanel& panel, int id, const visual::NodeDef& def, nlohmann::json literals);
    ~GraphNodeItem() override;

    int id() const { return id_; }
    const visual::NodeDef& def() const { return *def_; }
    nlohmann::json& literals() { return literals_; }
    const nlohmann::json& literals() const { return literals_; }
    const std::vector<GraphPinItem*>& inputs() const { return inputs_; }
    const std::vector<GraphPinItem*>& outputs() const { return outputs_; }
    // One per input; null where the input has no editor.
    const std::vector<QGraphicsProxyWidget*>& editors() const { return editors_; }
    double width() const { return width_; }
    double height() const { return height_; }
    float glow() const { return glow_; }
    bool reroute() const { return reroute_; }
    // The node type's label, shown in the header.
    QString title() const;

    GraphPinItem* pin(std::string_view name, bool output) const;
    QString value(int outputIndex) const;
    void setLive(float glow, std::map<int, QString> values);
    void refreshEditors();
    void reloadVariables(const QList<QString>& names);

    // The link items that end at this node, kept by the panel so a move re-routes
    // only them.
    std::vector<GraphLinkItem*>& links() { return links_; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    QGraphicsProxyWidget* createEditor(const visual::PinDef& pin, int index);
    void paintValues(QPainter* painter) const;

    GraphEditorPanel* panel_;
    int id_;
    const visual::NodeDef* def_;
    nlohmann::json literals_;
    bool reroute_;
    double width_;
    double height_;
    float glow_ = 0.0f;
    std::map<int, QString> values_;
    std::vector<GraphPinItem*> inputs_;
    std::vector<GraphPinItem*> outputs_;
    std::vector<QGraphicsProxyWidget*> editors_;
    std::vector<GraphLinkItem*> links_;
};

} // namespace orvane::editor
