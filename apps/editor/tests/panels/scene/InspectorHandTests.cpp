// The Inspector under a user's hand on the X display: a wheel turn over a field that
// does not have the focus scrolls the panel and leaves the scene as it was, over a
// focused field it steps the value once; a number box too narrow for its whole value
// shows it whole while it has the focus.

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/editor/EditorContext.h>
#include <orvane/panels/InspectorPanel.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/test/MouseWheel.h>
#include <orvane/test/WindowTest.h>

#include "panels/scene/InspectorRows.h"

namespace orvane::editor {
namespace {

class InspectorHandTest : public orvane::test::XvfbWindowTest {
protected:
    void SetUp() override
    {
        XvfbWindowTest::SetUp();
        for (const char* key : {"MeshRenderer", "Light"}) {
            component(key).add(scene_.registry(), lamp_);
        }
        context_.setScene(&scene_, false);
        context_.select(scene_.uuidOf(lamp_));
        // Shorter than the entity's sections: the panel scrolls.
        panel_.resize(340, 300);
        panel_.show();
        panel_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel_));
    }

    static const ComponentDesc& component(const char* key) { return *ComponentRegistry::builtin().find(key); }
    FieldValue stored(const char* key, const char* field) const
    {
        return component(key).findField(field)->get(scene_.registry(), lamp_);
    }
    QScrollArea& scroll() { return *panel_.findChild<QScrollArea*>(); }
    int scrolled() { return scroll().verticalScrollBar()->value(); }

    Scene scene_{"Hand"};
    Entity lamp_ = scene_.createEntity("Lamp");
    EditorContext context_;
    InspectorPanel panel_{context_, {}};
};

TEST_F(InspectorHandTest, TheWheelScrollsPastFieldsWithoutTheFocusAndStepsAFocusedOne)
{
    struct Case {
        const char* name;
        const char* component;
        const char* field;
        const char* label;
        // The part of the row under the pointer.
        std::function<QWidget*(QWidget& row)> part;
        bool focusedSteps;
    };
    const auto whole = [](QWidget& row) { return &row; };
    const auto slider = [](QWidget& row) -> QWidget* { return row.findChild<QSlider*>(); };
    const auto box = [](QWidget& row) -> QWidget* { return row.findChild<QDoubleSpinBox*>(); };
    const auto path = [](QWidget& row) -> QWidget* { return row.findChild<QLineEdit*>(); };
    const Case cases[] = {
        {"drop-down", "Light", "type", "Type", whole, true},
        {"number box", "Transform", "position", "Position", box, true},
        {"slider", "MeshRenderer", "roughness", "Roughness", slider, true},
        {"number box beside a slider", "MeshRenderer", "roughness", "Roughness", box, true},
        {"asset picker", "MeshRenderer", "material", "Material", path, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* row = inspectorRow(panel_, c.component, c.label);
        ASSERT_NE(row, nullptr);
        QWidget* part = c.part(*row);
        ASSERT_NE(part, nullptr);
        const QPoint middle = part->rect().center();
        context_.markSaved();
        const FieldValue before = stored(c.component, c.field);

        // Without the focus, towards whichever end the panel can still scroll to.
        if (QWidget* focus = QApplication::focusWidget()) {
            focus->clearFocus();
        }
        scroll().ensureWidgetVisible(part);
        const QScrollBar& bar = *scroll().verticalScrollBar();
        ASSERT_LT(bar.minimum(), bar.maximum());
        const int notches = bar.value() < bar.maximum() ? -1 : 1;
        const int top = scrolled();
        orvane::test::turnWheel(*part, middle, notches);
        EXPECT_NE(scrolled(), top) << "the panel scrolls";
        EXPECT_TRUE(stored(c.component, c.field) == before);
        EXPECT_FALSE(context_.isDirty()) << "the title would read \"*\"";
        EXPECT_FALSE(part->hasFocus());

        // With the focus: one turn, one step of the value, and the panel stays.
        scroll().ensureWidgetVisible(part);
        part->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(part->hasFocus());
        const int still = scrolled();
        auto* number = qobject_cast<QDoubleSpinBox*>(part);
        auto* choice = qobject_cast<QComboBox*>(part);
        const double numberBefore = number != nullptr ? number->value() : 0.0;
        const int choiceBefore = choice != nullptr ? choice->currentIndex() : 0;
        orvane::test::turnWheel(*part, middle, -1);
        EXPECT_EQ(stored(c.component, c.field) != before, c.focusedSteps);
        if (c.focusedSteps) {
            EXPECT_EQ(scrolled(), still);
        }
        if (number != nullptr) {
            EXPECT_NEAR(number->value(), numberBefore - number->singleStep(), 1e-6);
        }
        if (choice != nullptr) {
            EXPECT_EQ(choice->currentIndex(), choiceBefore + 1);
        }
        part->clearFocus();
        while (context_.undoStack().canUndo()) {
            context_.undoStack().undo();
        }
    }
}

// Ground's scale: a box too narrow for "1000.000" shows "1000" until it is entered,
// and again once it is left; the scene is not changed by either.
TEST_F(InspectorHandTest, AFocusedBoxShowsItsWholeValue)
{
    scene_.registry().get<TransformComponent>(lamp_).scale.x = 1000.0f;
    context_.notifyStructureChanged();
    context_.markSaved();
    panel_.resize(230, 300);
    QWidget* row = inspectorRow(panel_, "Transform", "Scale");
    ASSERT_NE(row, nullptr);
    auto* box = row->findChild<QDoubleSpinBox*>();
    auto* text = box->findChild<QLineEdit*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->text() == QStringLiteral("1000"); }, 10'000))
        << box->text().toStdString();

    QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_EQ(box->text().toStdString(), "1000.000");
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_FALSE(box->hasFocus());
    EXPECT_EQ(box->text().toStdString(), "1000");
    EXPECT_FALSE(context_.isDirty());
}

} // namespace
} // namespace orvane::editor
