/*
 * Shows one node on the canvas, with its pins, an editor for the constant of each data input, and
 * the live state of a run. The constructor builds the pins and editors from the node's definition,
 * keeping both lists in the order of its inputs so that one index serves them all. An edit is
 * reported to the panel under the node's id and the pin's name. setLive() supplies the glow and
 * the output values that paint() draws, and a move is passed to the panel through itemChange(). A
 * reroute is the same item shrunk to a dot, without title or editors.
 */
#include "graph/GraphNodeItem.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <orvane/panels/GraphEditorPanel.h>

#include <orvane/widgets/LongText.h>

#include "graph/GraphChoices.h"
#include "graph/GraphColors.h"
#include "graph/GraphDocument.h"
#include "graph/GraphNodeTitle.h"
#include "graph/GraphPinItem.h"

namespace orvane::editor {

namespace {

using nlohmann::json;
using visual::PinType;

// Input labels start at 12 and are 82 wide, so the editors begin right where they end.
constexpr double kLiteralEditorX = 94.0;

// What a plain line edit shows: a string as itself, other values as compact JSON.
std::string literalLineText(const json& literal)
{
    if (literal.is_string()) {
        return literal.get<std::string>();
    }
    if (literal.is_null()) {
        return {};
    }
    // A value that cannot be written as text shows as an empty line.
    return graphdoc::compactText(literal).value_or(std::string());
}

// A number for an any input when the text reads as a finite one; otherwise the text.
// Not-a-number and infinities stay text: a document never holds them.
json anyInputLiteral(const QString& text)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok && std::isfinite(number)) {
        return number;
    }
    return text.toStdString();
}

QComboBox* literalChoiceBox(const QStringList& entries, bool editable, const QString& shown)
{
    auto* box = new QComboBox;
    box->setEditable(editable);
    box->addItems(entries);
    if (editable) {
        box->setCurrentText(shown);
    } else if (const int index = entries.indexOf(shown); index >= 0) {
        box->setCurrentIndex(index);
    }
    return box;
}

} // namespace

GraphNodeItem::GraphNodeItem(GraphEditorPanel& panel, int id, const visual::NodeDef& def, json literals)
    : panel_(&panel),
      id_(id),
      def_(&def),
      literals_(std::move(literals)),
      reroute_(graphdoc::isReroute(def))
{
    // createEditor() looks literals up by pin name, which needs an object.
    if (!literals_.is_object()) {
        literals_ = json::object();
    }
    // Without ItemSendsGeometryChanges, itemChange() would not hear of moves and the panel would
    // not be told.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setToolTip(reroute_
                   ? QCoreApplication::translate("orvane::editor::GraphNodeItem", "Reroute: drag it to bend the link")
                   : QString::fromUtf8(def.description.data(), static_cast<qsizetype>(def.description.size())));
    // Inputs and outputs share rows, so the longer list sets the height: two inputs and three
    // outputs take three rows. A node without pins still gets one.
    const std::size_t rows = std::max(def.inputs.size(), def.outputs.size());
    width_ = reroute_ ? kRerouteSize : kWidth;
    height_ = reroute_ ? kRerouteSize : kRow * static_cast<double>(std::max<std::size_t>(rows, 1)) + 32.0;
    for (std::size_t i = 0; i < def.inputs.size(); ++i) {
        auto* pin = new GraphPinItem(panel, id, def.inputs[i], false, this);
        // 39 is the middle of a row's editor, which starts at 28 and is 22 high.
        pin->setPos(reroute_ ? QPointF(2.0, height_ / 2.0) : QPointF(0.0, kRow * static_cast<double>(i) + 39.0));
        inputs_.push_back(pin);
        // Reroutes and execution inputs store a null here, so that editors_[i] still belongs to
        // inputs_[i].
        editors_.push_back(reroute_ ? nullptr : createEditor(def.inputs[i], static_cast<int>(i)));
    }
    for (std::size_t i = 0; i < def.outputs.size(); ++i) {
        auto* pin = new GraphPinItem(panel, id, def.outputs[i], true, this);
        pin->setPos(reroute_ ? QPointF(width_ - 2.0, height_ / 2.0)
                             : QPointF(width_, kRow * static_cast<double>(i) + 39.0));
        outputs_.push_back(pin);
    }
    if (!reroute_) {
        // The title is a child item, so this node deletes it.
        new GraphNodeTitle(title(), categoryColor(def.category), width_, this);
    }
}

QString GraphNodeItem::title() const
{
    return QString::fromUtf8(def_->label.data(), static_cast<qsizetype>(def_->label.size()));
}

GraphNodeItem::~GraphNodeItem()
{
    // A focused editor reports its text when the scene takes its focus away during
    // deletion; nothing of this node may be read by then.
    for (QGraphicsProxyWidget* editor : editors_) {
        if (editor != nullptr && editor->widget() != nullptr) {
            editor->widget()->blockSignals(true);
        }
    }
}

QGraphicsProxyWidget* GraphNodeItem::createEditor(const visual::PinDef& pin, int index)
{
    if (pin.type == PinType::exec) {
        return nullptr;
    }
    const std::string name(pin.name);
    if (!literals_.contains(name)) {
        // A missing literal is filled in, not just displayed, so literals() holds a value for each
        // data input that has an editor.
        literals_[name] = graphdoc::defaultLiteral(pin);
    }
    const json& literal = literals_[name];
    GraphEditorPanel* panel = panel_;
    const int id = id_;
    const std::string_view pinName = pin.name; // the catalogue outlives every item
    // Captures the panel, the id and the name, not this item or its literals; the panel finds the
    // node again by id.
    auto report = [panel, id, pinName](const json& value) { panel->literalEdited(id, pinName, value); };

    QWidget* widget = nullptr;
    if (pin.type == PinType::number) {
        auto* spin = new QDoubleSpinBox;
        // The box clamps and rounds what it shows: 2e7 appears as 1e7, and 0.12345 with three
        // decimals.
        spin->setRange(-1e7, 1e7);
        spin->setDecimals(3);
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        spin->setValue(literal.is_number() ? literal.get<double>() : 0.0);
        // Connected only after the value is set, so filling the box does not report an edit; the
        // other editors keep the same order.
        QObject::connect(spin, &QDoubleSpinBox::valueChanged, spin, [report](double value) { report(value); });
        widget = spin;
    } else if (pin.type == PinType::boolean) {
        auto* check = new QCheckBox;
        check->setChecked(literal.is_boolean() && literal.get<bool>());
        QObject::connect(check, &QCheckBox::toggled, check, [report](bool on) { report(on); });
        widget = check;
    } else if (pin.type == PinType::vec3) {
        auto* line = new QLineEdit(QString::fromStdString(graphdoc::vec3Text(literal)));
        line->setPlaceholderText(QStringLiteral("x, y, z"));
        // Reports when editing ends, by Enter or loss of focus, so a half-typed vector is not
        // parsed at each key.
        QObject::connect(line, &QLineEdit::editingFinished, line,
                         [report, line] { report(graphdoc::vec3Literal(line->text().toStdString())); });
        widget = line;
    } else if (pin.hint == visual::PinHint::variable || !graphChoices(pin.hint).isEmpty()) {
        // A variable can be typed freely, so a name missing from the table is still shown; other
        // hints offer a fixed list.
        const bool variable = pin.hint == visual::PinHint::variable;
        const std::string shown = literal.is_string() ? literal.get<std::string>() : std::string();
        const bool whole = shown.size() <= kLineEditBytes;
        QComboBox* box = literalChoiceBox(variable ? QStringList(panel_->variableNames()) : graphChoices(pin.hint),
                                          variable, whole ? QString::fromStdString(shown) : QString());
        if (!whole && variable) {
            showWholeOrCut(*box->lineEdit(), shown);
            box->setEnabled(false); // a name too long to hold stays as stored
        }
        // In an editable box this fires with each key typed, not just when an entry is picked.
        QObject::connect(box, &QComboBox::currentTextChanged, box,
                         [report](const QString& text) { report(text.toStdString()); });
        widget = box;
    } else {
        // String, entity and any inputs without a list, asset names included. A text
        // too long to hold shows cut, read-only, and the stored value stays.
        auto* line = new QLineEdit;
        line->setReadOnly(!showWholeOrCut(*line, literalLineText(literal)));
        if (pin.type == PinType::entity) {
            line->setPlaceholderText(QCoreApplication::translate("orvane::editor::GraphNodeItem", "self (or a name)"));
        }
        const bool any = pin.type == PinType::any;
        QObject::connect(line, &QLineEdit::editingFinished, line, [report, line, any] {
            if (line->isReadOnly()) {
                return; // shows a cut of the stored text, which must stay
            }
            report(any ? anyInputLiteral(line->text()) : json(line->text().toStdString()));
        });
        widget = line;
    }
    widget->setFixedSize(108, 22);
    // The font set directly: a style sheet of its own per editor made opening a graph
    // of a thousand nodes several times slower, for the same look.
    QFont font = widget->font();
    font.setPixelSize(kValueFontPixels);
    widget->setFont(font);
    auto* proxy = new QGraphicsProxyWidget(this);
    // The proxy takes ownership of the widget, and is itself a child of this node.
    proxy->setWidget(widget);
    proxy->setPos(kLiteralEditorX, kRow * index + 28.0);
    return proxy;
}

// Names are looked up on one side only, as an input and an output may share one; null when there
// is none.
GraphPinItem* GraphNodeItem::pin(std::string_view name, bool output) const
{
    for (GraphPinItem* pin : output ? outputs_ : inputs_) {
        if (pin->def().name == name) {
            return pin;
        }
    }
    return nullptr;
}

QString GraphNodeItem::value(int outputIndex) const
{
    const auto found = values_.find(outputIndex);
    return found == values_.end() ? QString() : found->second;
}

void GraphNodeItem::setLive(float glow, std::map<int, QString> values)
{
    if (values.empty() != values_.empty()) {
        // boundingRect() is larger while values show, and Qt must hear of that before values_
        // changes, or the old area may be left unpainted.
        prepareGeometryChange();
    }
    // Compared before the new state is stored; an idle node polled ten times a second is thus not
    // repainted.
    const bool unchanged = std::abs(glow - glow_) < 0.01f && values == values_;
    glow_ = glow;
    values_ = std::move(values);
    if (!unchanged) {
        update();
    }
}

void GraphNodeItem::refreshEditors()
{
    for (std::size_t i = 0; i < editors_.size(); ++i) {
        if (editors_[i] != nullptr) {
            // A linked input takes its value from the link, so its constant is hidden but kept.
            editors_[i]->setVisible(!inputs_[i]->connected());
        }
    }
}

void GraphNodeItem::reloadVariables(const QList<QString>& names)
{
    for (std::size_t i = 0; i < editors_.size(); ++i) {
        if (editors_[i] == nullptr || def_->inputs[i].hint != visual::PinHint::variable) {
            continue;
        }
        auto* box = qobject_cast<QComboBox*>(editors_[i]->widget());
        if (box == nullptr) {
            continue;
        }
        const QString current = box->currentText();
        // Clearing and refilling would otherwise report empty or wrong names to the panel as
        // edits.
        const bool blocked = box->blockSignals(true);
        box->clear();
        box->addItems(names);
        // The name in use is put back even if the table no longer has it.
        box->setCurrentText(current);
        box->blockSignals(blocked);
    }
}

QRectF GraphNodeItem::boundingRect() const
{
    if (!values_.empty()) {
        // Room for the badges: they start 8 units right of the node and are at most 162 wide, so
        // they end at width + 170, within the right edge at width + 175. The extra height at the
        // top is for a reroute, whose badge rises above the dot.
        return {-5.0, -24.0, width_ + 180.0, height_ + 29.0};
    }
    // The halo lies 3 units out and its pen adds 1.5, so a margin of 5 covers it.
    return {-5.0, -5.0, width_ + 10.0, height_ + 10.0};
}

QPainterPath GraphNodeItem::shape() const
{
    // Only the body counts for clicks; halo and badges lie outside.
    QPainterPath path;
    path.addRoundedRect(QRectF(0.0, 0.0, width_, height_), 6.0, 6.0);
    return path;
}

void GraphNodeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(0.0, 0.0, width_, height_);
    if (glow_ > 0.0f) {
        QColor halo = graphcolor::kGlow;
        halo.setAlphaF(glow_ * 0.85f);
        painter->setPen(QPen(halo, 3.0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(r.adjusted(-3.0, -3.0, 3.0, 3.0), 8.0, 8.0);
    }
    paintValues(painter);
    painter->setPen(isSelected() ? QPen(graphcolor::kSelection, 2.0) : QPen(graphcolor::kOutline, 1.0));
    if (reroute_) {
        painter->setBrush(graphcolor::kRerouteBody);
        painter->drawRoundedRect(r, 9.0, 9.0);
        return;
    }
    painter->setBrush(graphcolor::kBody);
    painter->drawRoundedRect(r, 6.0, 6.0);
    painter->setPen(Qt::NoPen);
    painter->setBrush(categoryColor(def_->category));
    painter->drawRoundedRect(QRectF(0.0, 0.0, width_, kRow), 6.0, 6.0);

    QFont font = painter->font();
    // When platesTitle() holds for the current zoom, the name is not drawn here.
    if (!GraphNodeTitle::platesTitle(GraphNodeTitle::canvasZoom(widget))) {
        font.setWeight(QFont::Bold);
        painter->setFont(font);
        painter->setPen(graphcolor::kTitle);
        painter->drawText(QRectF(10.0, 0.0, width_ - 20.0, kRow), Qt::AlignLeft | Qt::AlignVCenter, title());
        // The pin labels below use the same font, so the bold has to be undone.
        font.setWeight(QFont::Normal);
        painter->setFont(font);
    }
    painter->setPen(graphcolor::kPinLabel);
    for (std::size_t i = 0; i < def_->inputs.size(); ++i) {
        if (def_->inputs[i].type != PinType::exec) {
            painter->drawText(QRectF(12.0, kRow + kRow * static_cast<double>(i), 82.0, kRow),
                              Qt::AlignLeft | Qt::AlignVCenter, pinLabel(def_->inputs[i]));
        }
    }
    for (std::size_t i = 0; i < def_->outputs.size(); ++i) {
        const visual::PinDef& pin = def_->outputs[i];
        // An execution output labelled with a single space is meant to show no text; execution
        // inputs are skipped altogether.
        if (pin.type == PinType::exec && pin.label == " ") {
            continue;
        }
        painter->drawText(QRectF(width_ - 92.0, kRow + kRow * static_cast<double>(i), 80.0, kRow),
                          Qt::AlignRight | Qt::AlignVCenter, pinLabel(pin));
    }
}

void GraphNodeItem::paintValues(QPainter* painter) const
{
    if (values_.empty()) {
        return;
    }
    // Saved and restored so that the badge font does not carry over to the title and labels
    // painted next.
    painter->save();
    QFont font = painter->font();
    font.setPixelSize(kValueFontPixels);
    painter->setFont(font);
    const QFontMetricsF metrics(font);
    for (const auto& [index, text] : values_) {
        // The pin's own height, from which the badge is placed just above: in row 0 the pin is at
        // 39 and the badge runs from 18 to 34.
        const double y = reroute_ ? height_ / 2.0 : kRow * index + 39.0;
        const QString shown = metrics.elidedText(text, Qt::ElideRight, 150.0);
        const QRectF badge(width_ + 8.0, y - 21.0, metrics.horizontalAdvance(shown) + 12.0, 16.0);
        painter->setPen(Qt::NoPen);
        painter->setBrush(graphcolor::kBadge);
        painter->drawRoundedRect(badge, 8.0, 8.0);
        painter->setPen(graphcolor::kGlow.lighter(130));
        painter->drawText(badge, Qt::AlignCenter, shown);
    }
    painter->restore();
}

QVariant GraphNodeItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // This change arrives after the move, so the panel already reads the new position.
    if (change == ItemPositionHasChanged) {
        panel_->nodeMoved(*this);
    }
    return QGraphicsItem::itemChange(change, value);
}

} // namespace orvane::editor
