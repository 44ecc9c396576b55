// The graph dock as a user reads it, in the product's look and at the size its panel
// first gets in a 1,280 x 720 editor window: the variable types show whole, a new
// script opens with all of its nodes in view, its pin labels and values readable at
// 100 %, node titles stay readable at the zoom that frames it whole, and the canvas
// help shows every line.

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGraphicsView>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <orvane/appcommon/Theme.h>
#include <orvane/test/ApplicationLook.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/ImageRegions.h>
#include <orvane/test/TestApplication.h>

#include "GraphPanelFixture.h"
#include "content/AssetTemplates.h"
#include "graph/GraphNodeItem.h"
#include "graph/GraphView.h"

namespace orvane::editor {
namespace {

// The panel's size in the bottom dock of a 1,280 x 720 window's first layout.
constexpr QSize kDockPanelSize{632, 222};

class GraphPanelLook : public graphtest::GraphPanelTest {
protected:
    GraphPanelLook()
    {
        app::theme::apply(test::testApplication());
        panel.resize(kDockPanelSize);
    }

    static void show(QWidget& widget)
    {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }

    test::ScopedApplicationLook look_;
};

// Where a combo box draws its current text.
QRect textArea(const QComboBox& box)
{
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    option.currentText = box.currentText();
    option.subControls = QStyle::SC_All;
    return box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
}

TEST_F(GraphPanelLook, VariableTypesShowTheirWholeName)
{
    const QStringList types{"number", "bool", "vec3", "string"};
    // Rows come from a file opened before the dock is first shown, or from Add.
    for (const bool addedWhileShown : {false, true}) {
        SCOPED_TRACE(addedWhileShown ? "added while shown" : "shown afterwards");
        GraphEditorPanel shown(folder.path(), nullptr);
        shown.resize(kDockPanelSize);
        if (addedWhileShown) {
            show(shown);
        }
        for (const QString& type : types) {
            shown.addVariable(QStringLiteral("a%1").arg(type), type);
        }
        show(shown);
        QTableWidget& table = *shown.variablesTable();
        for (int row = 0; row < table.rowCount(); ++row) {
            const auto* chooser = qobject_cast<QComboBox*>(table.cellWidget(row, 1));
            ASSERT_NE(chooser, nullptr);
            SCOPED_TRACE(chooser->currentText().toStdString());
            EXPECT_EQ(chooser->currentText(), types[row]);
            // The style draws the text one pixel in from each side of its area, clipped.
            EXPECT_GE(textArea(*chooser).width() - 2, chooser->fontMetrics().horizontalAdvance(chooser->currentText()));
            // The chooser itself lies within the table's view, not under its right edge.
            const QRect place = chooser->geometry();
            EXPECT_GE(place.left(), 0);
            EXPECT_LE(place.right(), table.viewport()->width() - 1);
        }
    }
}

// How many rows of the region hold text: titles, pin labels and values are drawn in
// the theme's bright text colours on darker headers, bodies and fields.
int textHeight(const QImage& image, const QRect& region)
{
    const QRect inside = region.intersected(image.rect());
    int top = -1;
    int bottom = -1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (qGreen(image.pixel(x, y)) >= 150) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

TEST_F(GraphPanelLook, NodeTitlesStayReadableWhenZoomedOutAndGrowWhenZoomedIn)
{
    openText(content::visualScriptTemplate());
    show(panel);
    GraphView& view = *panel.view();
    // Shown whole, a new script is far out: as far as the panel itself takes a user.
    panel.fitGraph();
    const double framed = view.transform().m11();
    ASSERT_LT(framed, 0.5);

    const GraphNodeItem& start = *panel.node(1); // "On Start", the top left node
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int readable = QFontMetrics(bold).capHeight();
    int atOne = 0;
    for (const double zoom : {framed, 0.6, 1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        view.resetTransform();
        view.scale(zoom, zoom);
        // The header's bottom left corner 20 pixels in from the left and 60 down.
        const QPointF corner = start.mapToScene(QPointF(0.0, GraphNodeItem::kRow));
        const QSizeF port = view.viewport()->size();
        view.centerOn(corner + QPointF(port.width() / 2 - 20, port.height() / 2 - 60) / zoom);
        QCoreApplication::processEvents();
        // The title stands on the header's bottom edge, in the node's width.
        const QPoint at = view.mapFromScene(corner);
        ASSERT_LE((at - QPoint(20, 60)).manhattanLength(), 2);
        const int above = std::max(40, static_cast<int>(GraphNodeItem::kRow * zoom));
        const QRect title(at.x() + 1, at.y() - above, static_cast<int>(GraphNodeItem::kWidth * zoom) - 2, above - 1);
        const int height = textHeight(test::grabWidget(*view.viewport()), title);
        EXPECT_GE(height, readable - 1);
        if (zoom == 1.0) {
            atOne = height;
        }
        if (zoom == 2.0) {
            EXPECT_GE(height, atOne * 17 / 10);
        }
    }
}

TEST_F(GraphPanelLook, ANewScriptOpensWholeAndAtFullSizeItsPinLabelsAndValuesAreAtLeastTheSmallText)
{
    openText(content::visualScriptTemplate());
    show(panel);
    GraphView& view = *panel.view();
    QCoreApplication::processEvents();
    const QRect nodes = view.mapFromScene(view.scene()->itemsBoundingRect()).boundingRect();
    EXPECT_TRUE(view.viewport()->rect().contains(nodes));

    QFont small = QApplication::font();
    small.setPointSizeF(app::theme::kSmallPointSize);
    const int readable = QFontMetrics(small).capHeight();
    // "Print": the label of its message input and the editor of the message's text.
    const GraphNodeItem& print = *panel.node(2);
    const QRectF label = print.mapRectToScene(QRectF(12.0, 2.0 * GraphNodeItem::kRow, 82.0, GraphNodeItem::kRow));
    const QRectF value = print.editors().at(1)->sceneBoundingRect().adjusted(2.0, 2.0, -2.0, -2.0);
    view.resetTransform();
    for (const QRectF& text : {label, value}) {
        SCOPED_TRACE(text == label ? "label" : "value");
        view.centerOn(text.center());
        QCoreApplication::processEvents();
        const QRect shown = view.mapFromScene(text).boundingRect();
        EXPECT_GE(textHeight(test::grabWidget(*view.viewport()), shown), readable);
    }
}

TEST_F(GraphPanelLook, CanvasHelpShowsEveryLine)
{
    show(panel);
    QToolButton* controls = nullptr;
    for (QToolButton* button : panel.findChildren<QToolButton*>()) {
        if (button->toolTip() == QStringLiteral("Mouse and keys of the canvas")) {
            controls = button;
        }
    }
    ASSERT_NE(controls, nullptr);
    QString text;
    const test::DialogAnswer answer("the canvas help", test::DialogAnswer::Source::Modal, [&](QWidget& widget) {
        auto* box = qobject_cast<QMessageBox*>(&widget);
        if (box == nullptr) {
            return std::string("not a message box");
        }
        text = box->text();
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label == nullptr) {
            return std::string("no text label");
        }
        EXPECT_LE(label->heightForWidth(label->width()), label->height());
        EXPECT_TRUE(box->rect().contains(QRect(label->mapTo(box, QPoint(0, 0)), label->size())));
        EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
        box->button(QMessageBox::Ok)->click();
        return std::string();
    });
    controls->click();
    EXPECT_TRUE(answer.answered());
    for (const char* part : {"Drag from a pin", "Space", "Double-click a link", "Ctrl+D", "Middle mouse", "Wheel"}) {
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
    }
}

} // namespace
} // namespace orvane::editor
