// The field editors offscreen: which widget each kind and range gets, what the setter
// receives (a vector or colour edit keeps the components the user left alone exactly;
// a typed number is fitted into the range), refreshes that leave a user's typing
// alone, scrubbing, the colour dialog, the asset row and the collapsible section.

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <orvane/editor/EditorContext.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/ShownText.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>
#include <orvane/widgets/ColorButton.h>
#include <orvane/widgets/FieldEditor.h>
#include <orvane/widgets/ScrubLabel.h>
#include <orvane/widgets/Section.h>

namespace orvane::editor {
namespace {

// The defaults describe a field without limits: the lowest and highest float stand for "no range",
// which the number box turns into -1e9 to 1e9.
FieldDesc fieldOf(FieldKind kind, float min = std::numeric_limits<float>::lowest(),
                  float max = std::numeric_limits<float>::max(), float step = 0.1f, std::string key = "value")
{
    FieldDesc desc;
    desc.key = std::move(key);
    desc.label = "Value";
    desc.kind = kind;
    desc.min = min;
    desc.max = max;
    desc.step = step;
    return desc;
}

// Picks each of `browse` in the next colour dialog, then accepts or cancels it.
orvane::test::DialogAnswer answerColourDialog(std::vector<QColor> browse, bool accept)
{
    // The returned object has to exist before the click that opens the dialog, because the tests
    // expect the dialog to be answered by the time click() returns. They then ask answered()
    // whether that happened.
    return orvane::test::DialogAnswer("a colour dialog", orvane::test::DialogAnswer::Source::Modal,
                                      [browse = std::move(browse), accept](QWidget& widget) -> std::string {
                                          // Another modal widget could turn up instead; the
                                          // returned text then says so, while an empty text means
                                          // the dialog was handled.
                                          auto* dialog = qobject_cast<QColorDialog*>(&widget);
                                          if (dialog == nullptr) {
                                              return "not a colour dialog";
                                          }
                                          for (const QColor& colour : browse) {
                                              // Each change of the current colour reaches the
                                              // editor as if the user were browsing, so the setter
                                              // can be called before the dialog closes.
                                              dialog->setCurrentColor(colour);
                                          }
                                          accept ? dialog->accept() : dialog->reject();
                                          return {};
                                      });
}

// One field editor over a value the test holds, counting the setter's calls.
class FieldEditorTest : public orvane::test::WindowTest {
public:
    // Replaces the current editor and starts with no recorded writes. `refreshers` is not emptied,
    // so callbacks of an earlier editor stay in it: clear it before building again if the test
    // then counts them or calls refresh().
    QWidget* build(const FieldDesc& desc, FieldValue initial, AssetPicker picker = {})
    {
        desc_ = desc;
        // Set before the editor is created, so the getter already returns the initial value if it
        // is called during building.
        value = std::move(initial);
        writes.clear();
        widget_.reset(createFieldEditor(
            desc_, [this] { return value; },
            [this](const FieldValue& written) {
                // Storing what was written makes the getter return it from then on, as a real
                // field would, so a later refresh() shows the edited value.
                value = written;
                writes.push_back(written);
            },
            refreshers, picker));
        widget_->show();
        return widget_.get();
    }
    void refresh()
    {
        for (const auto& callback : refreshers) {
            callback();
        }
    }
    template <typename T>
    T* find() const
    {
        // findChild() looks only below a widget, but some editors are the bare control itself,
        // such as the number box of an open float. The widget is therefore tried first. Returns
        // null if neither matches.
        if (auto* self = qobject_cast<T*>(widget_.get())) {
            return self;
        }
        return widget_->findChild<T*>();
    }
    QList<QDoubleSpinBox*> boxes() const
    {
        // The same two steps as find(), for all number boxes. For a vector the tests rely on the
        // order X, Y, Z.
        if (auto* self = qobject_cast<QDoubleSpinBox*>(widget_.get())) {
            return {self};
        }
        return widget_->findChildren<QDoubleSpinBox*>();
    }

    FieldValue value;
    std::vector<FieldValue> writes;
    Refreshers refreshers;

private:
    FieldDesc desc_;
    // Declared last and so destroyed first: an editor that commits a value while it closes still
    // finds `value`, `writes` and `desc_` alive.
    std::unique_ptr<QWidget> widget_;
};

TEST_F(FieldEditorTest, KindAndRangeChooseTheWidgetDecimalsAndSlider)
{
    constexpr float lowest = std::numeric_limits<float>::lowest();
    constexpr float highest = std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        FieldDesc desc;
        FieldValue initial;
        int decimals;        // of the number box; -1 without one
        double min, max;     // of the number box
        bool slider;
        std::size_t refreshers;
    };
    // The float rows expect one decimal more than the step has: 0.1 gives 2, 0.01 gives 3, 0.001
    // gives 4 and 1 gives 1; integers have none. A slider appears for the float ranges 0..1 and
    // 0..0.2, but not for open, empty or signed ones, and it brings a second refresher.
    const std::vector<Case> cases = {
        {"open float", fieldOf(FieldKind::Float), 0.5f, 2, -1e9, 1e9, false, 1},
        {"unit float", fieldOf(FieldKind::Float, 0, 1, 0.01f), 0.5f, 3, 0, 1, true, 2},
        {"signed unit float", fieldOf(FieldKind::Float, -1, 1, 0.01f), 0.5f, 3, -1, 1, false, 1},
        {"whole steps", fieldOf(FieldKind::Float, -180, 180, 1), 0.5f, 1, -180, 180, false, 1},
        {"fine steps", fieldOf(FieldKind::Float, 0, 0.2f, 0.001f), 0.1f, 4, 0, 0.2, true, 2},
        {"empty range", fieldOf(FieldKind::Float, 0.5f, 0.5f, 0.01f), 0.5f, 3, 0.5, 0.5, false, 1},
        {"int", fieldOf(FieldKind::Int, 0, 1, 1), std::int32_t{1}, 0, 0, 1, false, 1},
        {"open int", fieldOf(FieldKind::Int, lowest, highest, 1), std::int32_t{1}, 0, -1e9, 1e9, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // build() only adds to this list, so without clearing it the count below would include the
        // rows before.
        refreshers.clear();
        build(c.desc, c.initial);
        ASSERT_EQ(boxes().size(), 1);
        QDoubleSpinBox* box = boxes().front();
        EXPECT_EQ(box->decimals(), c.decimals);
        EXPECT_DOUBLE_EQ(box->minimum(), c.min);
        // Compared as floats because the limit began as one: 0.2f widened to double is not 0.2.
        // The minimums in the table are exact in both types.
        EXPECT_FLOAT_EQ(static_cast<float>(box->maximum()), static_cast<float>(c.max));
        EXPECT_EQ(find<QSlider>() != nullptr, c.slider);
        EXPECT_EQ(refreshers.size(), c.refreshers);
        EXPECT_EQ(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
        // With tracking off, the box reports a typed number when the edit is finished and not
        // after each key, so typing 12 does not write 1 first.
        EXPECT_FALSE(box->keyboardTracking());
        EXPECT_TRUE(writes.empty()) << "building never writes";
    }
}

TEST_F(FieldEditorTest, EveryKindGetsItsWidgetAndWritesItsAlternative)
{
    build(fieldOf(FieldKind::Bool), true);
    ASSERT_NE(find<QCheckBox>(), nullptr);
    EXPECT_TRUE(find<QCheckBox>()->isChecked());
    find<QCheckBox>()->setChecked(false);
    EXPECT_EQ(writes.back(), FieldValue(false));

    struct IntCase {
        double typed;
        std::int32_t written;
    };
    // The box has no decimals, so a half is rounded away from zero: 2.5 is written as 3 and -2.5
    // as -3. Cutting off the fraction would give 2 and -2.
    for (const IntCase c : {IntCase{2.5, 3}, IntCase{-2.5, -3}, IntCase{7, 7}}) {
        SCOPED_TRACE(c.typed);
        build(fieldOf(FieldKind::Int, -10, 10, 1), std::int32_t{0});
        boxes().front()->setValue(c.typed);
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back(), FieldValue(c.written));
    }

    build(fieldOf(FieldKind::Float), 1.0f);
    boxes().front()->setValue(2.25);
    EXPECT_EQ(writes.back(), FieldValue(2.25f));

    build(fieldOf(FieldKind::Vec3), glm::vec3(1, 2, 3));
    ASSERT_EQ(boxes().size(), 3);
    EXPECT_EQ(boxes()[1]->value(), 2.0);
    boxes()[1]->setValue(5);
    EXPECT_EQ(writes.back(), FieldValue(glm::vec3(1, 5, 3))) << "every box change writes all three";

    build(fieldOf(FieldKind::Text), std::string("old"));
    find<QLineEdit>()->setText(QStringLiteral("new"));
    // setText() does not emit editingFinished, so the test emits it. The second time the text has
    // not changed, and a write is still expected.
    emit find<QLineEdit>()->editingFinished();
    emit find<QLineEdit>()->editingFinished();
    EXPECT_EQ(writes, (std::vector<FieldValue>{std::string("new"), std::string("new")}))
        << "finishing writes even without a change";

    FieldDesc choice = fieldOf(FieldKind::Enum);
    // An enum field's value is the index into these options: 1 shows "B", and choosing index 2
    // writes 2.
    choice.options = {"A", "B", "C"};
    build(choice, std::int32_t{1});
    EXPECT_EQ(find<QComboBox>()->count(), 3);
    EXPECT_EQ(find<QComboBox>()->currentText(), QStringLiteral("B"));
    find<QComboBox>()->setCurrentIndex(2);
    EXPECT_EQ(writes.back(), FieldValue(std::int32_t{2}));

    refreshers.clear();
    FieldDesc unknown = fieldOf(FieldKind::Bool);
    // A kind that gets no editor must still give a widget, an empty one, and add no refresher; the
    // list was cleared above so that this can be checked.
    unknown.kind = static_cast<FieldKind>(12);
    QWidget* inert = build(unknown, false);
    EXPECT_TRUE(inert->children().isEmpty());
    EXPECT_TRUE(refreshers.empty());
}

TEST_F(FieldEditorTest, SliderAndBoxFollowEachOtherWithinTheRange)
{
    build(fieldOf(FieldKind::Float, 0.25f, 0.75f, 0.001f), 0.5f);
    QSlider* slider = find<QSlider>();
    ASSERT_NE(slider, nullptr);
    // The slider runs from 0 to 1000 across the range: (0.5 - 0.25) / 0.5 * 1000 = 500. In the
    // same way 1000 stands for 0.75, 250 for 0.375 and 750 for 0.625.
    EXPECT_EQ(slider->value(), 500);
    slider->setValue(1000);
    EXPECT_EQ(writes.back(), FieldValue(0.75f));
    boxes().front()->setValue(0.375);
    EXPECT_EQ(slider->value(), 250);
    value = 0.625f;
    refresh();
    EXPECT_EQ(boxes().front()->value(), 0.625);
    EXPECT_EQ(slider->value(), 750);
    // One write for the slider move and one for the box. Neither control writes again when it
    // merely follows the other, and the refresh adds none.
    EXPECT_EQ(writes.size(), 2U);
}

TEST_F(FieldEditorTest, RefreshShowsNewValuesWithoutWritingAndSkipsWhatTheUserIsEditing)
{
    // Three editors share one window here so that focus can move between them, which the fixture's
    // single editor does not allow.
    Refreshers list;
    FieldValue number = 1.0f;
    FieldValue text = std::string("a");
    FieldValue index = std::int32_t{0};
    FieldDesc choice = fieldOf(FieldKind::Enum);
    choice.options = {"A", "B"};
    const FieldDesc numberDesc = fieldOf(FieldKind::Float);
    const FieldDesc textDesc = fieldOf(FieldKind::Text);
    int setterCalls = 0;
    // The setter counts but stores nothing, so the three values change only where the test assigns
    // them, and a refresh shows exactly those.
    const auto count = [&](const FieldValue&) { ++setterCalls; };
    // Declared after what the editors' callbacks use: closing the window may still
    // commit a field, which calls them.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QWidget* numberWidget = createFieldEditor(numberDesc, [&] { return number; }, count, list, {});
    QWidget* textWidget = createFieldEditor(textDesc, [&] { return text; }, count, list, {});
    QWidget* choiceWidget = createFieldEditor(choice, [&] { return index; }, count, list, {});
    for (QWidget* widget : {numberWidget, textWidget, choiceWidget}) {
        layout->addWidget(widget);
    }
    window.show();
    // Keyboard focus needs an active window; without this hasFocus() stays false and the editing
    // cases below would test nothing.
    QApplication::setActiveWindow(&window);
    auto* box = qobject_cast<QDoubleSpinBox*>(numberWidget);
    auto* line = qobject_cast<QLineEdit*>(textWidget);
    auto* combo = qobject_cast<QComboBox*>(choiceWidget);

    // Focus moves may commit what a widget holds; a refresh itself never writes.
    const auto runAll = [&] {
        const int before = setterCalls;
        for (const auto& callback : list) {
            callback();
        }
        EXPECT_EQ(setterCalls, before) << "a refresh wrote";
    };
    // Focus sits on the closed list, so neither the box nor the line is being edited and all three
    // take their new values.
    combo->setFocus();
    number = 2.0f;
    text = std::string("b");
    index = std::int32_t{1};
    runAll();
    EXPECT_EQ(box->value(), 2.0);
    EXPECT_EQ(line->text(), QStringLiteral("b"));
    EXPECT_EQ(combo->currentIndex(), 1);

    // A focused field shows new values until the user types in it.
    number = 3.0f;
    text = std::string("c");
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    runAll();
    EXPECT_EQ(box->value(), 3.0);
    EXPECT_EQ(line->text(), QStringLiteral("c"));
    number = 4.0f;
    // With everything selected, the typed 7 replaces "3.00" instead of being added to it.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("7"));
    runAll();
    EXPECT_EQ(box->text(), QStringLiteral("7")) << "the focused box keeps what the user types";

    // Moving the focus ends the edit in the box. The typed 7 goes to the setter, which drops it,
    // so the next refresh brings the box to 4.0, the value held outside.
    line->setFocus();
    text = std::string("d");
    runAll();
    EXPECT_EQ(line->text(), QStringLiteral("d"));
    EXPECT_EQ(box->value(), 4.0);
    text = std::string("e");
    // Goes in after the "d" from the last refresh, which gives "dx"; the pending "e" must not
    // replace it.
    QTest::keyClicks(line, QStringLiteral("x"));
    runAll();
    EXPECT_EQ(line->text(), QStringLiteral("dx")) << "the focused line keeps what the user types";

    index = std::int32_t{0};
    // While the list is open the user is choosing, so a refresh must not move the selection; after
    // hidePopup() the same refresh applies index 0.
    combo->showPopup();
    ASSERT_TRUE(combo->view()->isVisible());
    runAll();
    EXPECT_EQ(combo->currentIndex(), 1) << "an open list is left alone";
    combo->hidePopup();
    runAll();
    EXPECT_EQ(combo->currentIndex(), 0);
}

// Every state on the way to a number can be typed, digits past the range and a sign
// below it included; Return and leaving the box fit the number into the range, to the
// nearest value it holds, and that is what the box shows and the setter received. Text
// that is no number puts back the value from before.
TEST_F(FieldEditorTest, TypedNumbersAreFittedIntoTheRangeOnReturnAndOnLeaving)
{
    struct Case {
        const char* typed;
        double fitted;
    };
    constexpr double before = 0.3;
    // Out of range goes to the nearer limit: 99 to 1.0, -5 to 0.02. An unfinished exponent counts
    // as the number before it, so "1e" is 1, while "25e-3" is read in full as 0.025. "-" and "."
    // hold no number and bring back 0.3.
    const Case cases[] = {{"99", 1.0}, {"-5", 0.02},     {"0.01", 0.02}, {"1.5", 1.0},  {"0.5", 0.5}, {"0.", 0.02},
                          {"1e", 1.0}, {"25e-3", 0.025}, {"-", before},  {".", before}, {"1e-", 1.0}};
    const FieldDesc roughness = fieldOf(FieldKind::Float, 0.02f, 1.0f, 0.01f);
    for (const bool byReturn : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "'" << c.typed << "' " << (byReturn ? "and Return" : "and leaving"));
            Refreshers list;
            // Declared before the window so that it outlives the editor, whose callbacks refer to
            // it.
            FieldValue held = static_cast<float>(before);
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            layout->addWidget(createFieldEditor(
                roughness, [&] { return held; }, [&](const FieldValue& written) { held = written; }, list, {}));
            // A second field for the focus to go to, which is how the box is left without pressing
            // Return.
            auto* elsewhere = new QLineEdit;
            layout->addWidget(elsewhere);
            window.show();
            QApplication::setActiveWindow(&window);
            auto* box = window.findChild<QDoubleSpinBox*>();
            ASSERT_NE(box, nullptr);
            box->setFocus();
            box->selectAll();
            const QString typed = QString::fromLatin1(c.typed);
            // One key at a time, with the text checked after each: "25e-3" has to pass through
            // "2", "25", "25e" and "25e-", of which 2 and 25 are above the range. A box that
            // refused such states would make the number impossible to type.
            for (qsizetype length = 1; length <= typed.size(); ++length) {
                QTest::keyClick(box, typed[length - 1].toLatin1());
                EXPECT_EQ(box->text(), typed.first(length)) << "refused on the way";
            }
            if (byReturn) {
                QTest::keyClick(box, Qt::Key_Return);
            } else {
                elsewhere->setFocus();
                ASSERT_FALSE(box->hasFocus());
            }
            // An exact comparison: the box must hold 0.02 itself, not the float limit 0.02f
            // widened to double, which differs slightly.
            EXPECT_EQ(box->value(), c.fitted);
            // The step of 0.01 gives three decimals, so 1.0 is expected as "1.000" and 0.02 as
            // "0.020", with the decimal sign of the box's locale.
            EXPECT_EQ(box->text(), box->locale().toString(c.fitted, 'f', box->decimals()));
            EXPECT_EQ(held, FieldValue(static_cast<float>(c.fitted)));
        }
    }
}

TEST_F(FieldEditorTest, DraggingAnAxisLabelScrubsItsBox)
{
    // Sends press, move and release straight to the label, so no real pointer is needed. The
    // global position also moves 7 pixels down, which must not change any value.
    const auto scrub = [](ScrubLabel& label, Qt::MouseButton button, double dx, Qt::KeyboardModifiers modifiers) {
        const QPointF start(100, 100);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), start, button, button, modifiers);
        QApplication::sendEvent(&label, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(4 + dx, 4), start + QPointF(dx, 7), Qt::NoButton, button,
                         modifiers);
        QApplication::sendEvent(&label, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4 + dx, 4), start + QPointF(dx, 7), button,
                            Qt::NoButton, modifiers);
        QApplication::sendEvent(&label, &release);
    };
    struct Case {
        const char* name;
        float max;
        Qt::MouseButton button;
        double dx;
        Qt::KeyboardModifiers modifiers;
        float x;
    };
    // Ten pixels at a step of 0.1 make 1.0, and Shift makes that a tenth, 0.1. With a maximum of
    // 0.5 the same drag stops at 0.5, and the right button does nothing.
    const std::vector<Case> cases = {
        {"right", 100, Qt::LeftButton, 10, Qt::NoModifier, 1.0f},
        {"fine", 100, Qt::LeftButton, 10, Qt::ShiftModifier, 0.1f},
        {"left", 100, Qt::LeftButton, -10, Qt::NoModifier, -1.0f},
        {"stops at the range", 0.5f, Qt::LeftButton, 10, Qt::NoModifier, 0.5f},
        {"right button", 100, Qt::RightButton, 10, Qt::NoModifier, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Y and Z start at 0.25, which lies inside the narrowest range used, so no fitting can
        // change them and a difference would have to come from the drag.
        build(fieldOf(FieldKind::Vec3, -100, c.max, 0.1f), glm::vec3(0, 0.25f, 0.25f));
        writes.clear();
        const auto labels = find<QWidget>()->findChildren<ScrubLabel*>();
        ASSERT_EQ(labels.size(), 3);
        ASSERT_EQ(labels.front()->text(), QStringLiteral("X"));
        scrub(*labels.front(), c.button, c.dx, c.modifiers);
        EXPECT_FLOAT_EQ(std::get<glm::vec3>(value).x, c.x);
        EXPECT_EQ(std::get<glm::vec3>(value).y, 0.25f) << "vertical movement is ignored";
        // The single move event writes once; press and release write nothing. X stays 0 only in
        // the right-button case, where no write is expected.
        EXPECT_EQ(writes.size(), c.x == 0.0f ? 0U : 1U);
    }
}

TEST_F(FieldEditorTest, ColourShowsClampedAndCancellingRestoresTheStart)
{
    // Components outside 0..1 are limited for display: (2, 1, -1) is shown as (1, 1, 0), which is
    // #FFFF00.
    build(fieldOf(FieldKind::Color), glm::vec3(2, 1, -1));
    ColorButton* button = find<ColorButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->color().name(QColor::HexRgb).toUpper(), QStringLiteral("#FFFF00"));

    {
        // Set up before click(), since the dialog has to be answered while that call is running.
        auto answer = answerColourDialog({QColor(255, 0, 0)}, true);
        button->click();
        EXPECT_TRUE(answer.answered());
    }
    ASSERT_FALSE(writes.empty());
    for (const float component : {std::get<glm::vec3>(writes.back()).x, std::get<glm::vec3>(writes.back()).y,
                                  std::get<glm::vec3>(writes.back()).z}) {
        EXPECT_GE(component, 0.0f);
        EXPECT_LE(component, 1.0f);
    }
    EXPECT_EQ(writes.back(), FieldValue(glm::vec3(1, 0, 0)));

    writes.clear();
    {
        // Green and blue are each written while browsing, and cancelling writes the starting red
        // once more: three writes in all.
        auto answer = answerColourDialog({QColor(0, 255, 0), QColor(0, 0, 255)}, false);
        button->click();
        EXPECT_TRUE(answer.answered());
    }
    ASSERT_EQ(writes.size(), 3U);
    EXPECT_EQ(writes[1], FieldValue(glm::vec3(0, 0, 1)));
    EXPECT_EQ(writes[2], FieldValue(glm::vec3(1, 0, 0))) << "the colour from before the dialog";
    // The button has to return to the old colour as well, not just the stored value.
    EXPECT_EQ(button->color(), QColor(255, 0, 0));
}

// A box shows its component at two decimals: what the user did not edit must keep
// its stored value exactly, not come back as the box's rounded copy.
TEST_F(FieldEditorTest, EditingOneComponentKeepsTheOthersExactlyAsStored)
{
    // Values that two decimals cannot hold: -3.125 is shown as -3.13 and 7.123456 as 7.12, so a
    // write built from the boxes' contents would change them.
    const glm::vec3 stored(-3.125f, 0.0f, 7.123456f);
    build(fieldOf(FieldKind::Vec3), stored);
    const QList<QDoubleSpinBox*> axes = boxes();
    ASSERT_EQ(axes.size(), 3);
    ASSERT_EQ(axes[0]->text(), QStringLiteral("-3.13")) << "shown rounded";
    axes[1]->setFocus();
    axes[1]->selectAll();
    QTest::keyClicks(axes[1], QStringLiteral("2.5"));
    QTest::keyClick(axes[1], Qt::Key_Return);
    // Typing "2.5" and pressing Return is one edit and must give one write, not one for each key.
    ASSERT_EQ(writes.size(), 1U);
    EXPECT_EQ(std::get<glm::vec3>(value), glm::vec3(-3.125f, 2.5f, 7.123456f));

    // A scrubbed axis leaves the other two alone as well.
    writes.clear();
    const auto labels = find<QWidget>()->findChildren<ScrubLabel*>();
    ASSERT_EQ(labels.size(), 3);
    // Press and move are enough, because the write comes with the move; the release is left out.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(100, 100), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(labels[2], &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(14, 4), QPointF(110, 100), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(labels[2], &move);
    ASSERT_EQ(writes.size(), 1U);
    EXPECT_EQ(std::get<glm::vec3>(value).x, -3.125f);
    EXPECT_EQ(std::get<glm::vec3>(value).y, 2.5f);
}

// A row given less than its whole numbers need shows them without the zeros that end
// their decimals, the same values exactly: nothing is written, not even once a box was
// entered and left; given room again, it shows them whole. A whole number keeps its zeros.
TEST_F(FieldEditorTest, ANarrowRowShowsItsNumbersWithoutTrailingZerosAndWritesNothing)
{
    QWidget* row = build(fieldOf(FieldKind::Vec3), glm::vec3(1000.0f, 1.0f, -2.5f));
    const QList<QDoubleSpinBox*> axes = boxes();
    ASSERT_EQ(axes.size(), 3);
    // Reads the boxes anew at each call, so the waits below can poll it while the row is laid out
    // again.
    const auto texts = [&] {
        QStringList result;
        for (const QDoubleSpinBox* box : axes) {
            result << box->text();
        }
        return result;
    };
    const QStringList whole{"1000.00", "1.00", "-2.50"};
    row->resize(600, row->height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts() == whole; })) << texts().join(' ').toStdString();

    // The row's smallest width is less than the whole numbers need, which brings out the short
    // form.
    row->resize(row->minimumSizeHint().width(), row->height());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return texts() == QStringList{"1000", "1", "-2.5"};
    })) << texts().join(' ').toStdString();
    for (QDoubleSpinBox* box : axes) {
        // Each box keeps at least the width it asks for, so the row saves room by shortening the
        // text and not by squeezing a box.
        EXPECT_GE(box->width(), box->minimumSizeHint().width()) << box->text().toStdString();
        box->setFocus();
        // Return on the short text must not count as an edit: "1" is the same value as "1.00", so
        // there is nothing to write.
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Takes the focus from the last box too, since leaving a box is the other moment at which it
    // could commit.
    row->setFocus();
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(std::get<glm::vec3>(value), glm::vec3(1000.0f, 1.0f, -2.5f));

    row->resize(600, row->height());
    EXPECT_TRUE(QTest::qWaitFor([&] { return texts() == whole; })) << texts().join(' ').toStdString();

    QWidget* count = build(fieldOf(FieldKind::Int, 0.0f, 100000.0f, 1.0f), FieldValue(std::int32_t{1000}));
    // An integer has no decimals, so the zeros of 1000 belong to the number; removing them would
    // show 1.
    count->resize(count->minimumSizeHint().width(), count->height());
    // The text is expected to stay as it is, so there is no change to wait for; handling the
    // pending events gives a wrong shortening the chance to appear.
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes().front()->text(), QStringLiteral("1000"));
}

// The same edit as the inspector makes it: an undoable field edit of the scene,
// then a save; the scene file holds the untouched component as it was.
TEST_F(FieldEditorTest, AnEditedPositionIsSavedWithTheOtherComponentsUnchanged)
{
    Scene scene("Fields");
    const Entity sphere = scene.createEntity("Sphere");
    // One third has no exact form in decimals, so the box can only show 0.33. If that copy were
    // written back, the final comparison would fail.
    scene.registry().get<TransformComponent>(sphere).position = glm::vec3(-3.125f, 0.5f, 1.0f / 3.0f);
    // The id also finds the sphere in the loaded scene, where an Entity of this scene would not be
    // a valid handle to rely on.
    const Uuid id = scene.uuidOf(sphere);
    EditorContext context;
    context.setScene(&scene, false);
    const ComponentDesc& transform = *ComponentRegistry::builtin().find("Transform");
    const FieldDesc& position = *transform.findField("position");
    Refreshers refresh;
    // Getter and setter refer to the scene, the context and the id, which are all declared earlier
    // and therefore outlive the editor.
    std::unique_ptr<QWidget> editor(createFieldEditor(
        position, [&] { return position.get(scene.registry(), scene.findByUuid(id)); },
        [&](const FieldValue& written) { context.setField(id, transform, position, written); }, refresh, {}));
    const QList<QDoubleSpinBox*> axes = editor->findChildren<QDoubleSpinBox*>();
    ASSERT_EQ(axes.size(), 3);
    // Changes only Y. The setter still receives a whole vector, so X and Z have to come from the
    // stored position.
    axes[1]->setValue(2.5);

    orvane::test::TempDir folder;
    ASSERT_TRUE(SceneSerializer::save(scene, folder.path() / "Fields.oscene").has_value());
    const auto loaded = SceneSerializer::load(folder.path() / "Fields.oscene");
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    const Entity saved = (*loaded)->findByUuid(id);
    // Compared exactly, so the saved file must also carry enough digits to give back the same
    // float for one third.
    EXPECT_EQ((*loaded)->registry().get<TransformComponent>(saved).position, glm::vec3(-3.125f, 2.5f, 1.0f / 3.0f));
}

TEST_F(FieldEditorTest, AColourChannelTheDialogLeftAloneKeepsItsStoredValue)
{
    // Red at 0.3 is 76.5 steps of 255, so no 8-bit colour matches it: 76 gives about 0.298 and 77
    // about 0.302. Red taken from the dialog would not equal 0.3f.
    const glm::vec3 stored(0.3f, 0.5f, 2.0f);
    build(fieldOf(FieldKind::Color), stored);
    ColorButton* button = find<ColorButton>();
    ASSERT_NE(button, nullptr);
    // The dialog picks in 8 bits per channel: only green changes from what it shows.
    const auto withGreen = [button](int green) {
        QColor colour = button->color();
        colour.setGreen(green);
        return colour;
    };
    {
        auto dialog = answerColourDialog({withGreen(51)}, true);
        button->click();
        EXPECT_TRUE(dialog.answered());
    }
    ASSERT_FALSE(writes.empty());
    const glm::vec3 edited = std::get<glm::vec3>(value);
    EXPECT_EQ(edited.x, 0.3f) << "red untouched";
    // Green was set to 51, and 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(edited.y, 0.2f);
    // Keeping a channel does not keep it out of range: the stored 2.0 is written as 1.0 once any
    // channel is edited.
    EXPECT_EQ(edited.z, 1.0f) << "blue untouched, brought into 0..1";

    // Cancelling after browsing puts back exactly what was stored before the dialog.
    {
        auto dialog = answerColourDialog({withGreen(200), withGreen(30)}, false);
        button->click();
        EXPECT_TRUE(dialog.answered());
    }
    // The value to return to is the one from the first dialog, with red still exactly 0.3, not its
    // 8-bit copy.
    EXPECT_EQ(std::get<glm::vec3>(value), edited);
}

TEST_F(FieldEditorTest, AssetRowChoosesAndClears)
{
    int asked = 0;
    // What the picker returns: a path for a choice, or nothing once reset() has been called, which
    // stands for a cancelled picker.
    std::optional<std::string> answer = std::string("Content/Rock.png");
    build(fieldOf(FieldKind::Asset), std::string(), [&](QWidget* parent, const FieldDesc& desc) {
        ++asked;
        EXPECT_NE(parent, nullptr);
        EXPECT_EQ(desc.key, "value");
        return answer;
    });
    auto buttons = find<QWidget>()->findChildren<QToolButton*>();
    // The order matters to the test: the first button chooses and the second clears.
    ASSERT_EQ(buttons.size(), 2);
    QToolButton* choose = buttons[0];
    QToolButton* clear = buttons[1];
    EXPECT_EQ(find<QLineEdit>()->placeholderText(), QStringLiteral("None"));
    EXPECT_TRUE(find<QLineEdit>()->isReadOnly());

    clear->click();
    EXPECT_EQ(writes, std::vector<FieldValue>{std::string()}) << "clearing an empty field still writes";
    choose->click();
    EXPECT_EQ(writes.back(), FieldValue(std::string("Content/Rock.png")));
    // Choosing calls the setter but leaves the row's text alone, so whoever owns the editor must
    // run the refreshers to show the new path.
    EXPECT_TRUE(find<QLineEdit>()->text().isEmpty()) << "the row shows a new path only at a refresh";
    refresh();
    EXPECT_EQ(find<QLineEdit>()->text(), QStringLiteral("Content/Rock.png"));
    EXPECT_EQ(orvane::test::shownCharacters(find<QLineEdit>()->toolTip()), QStringLiteral("Content/Rock.png"));
    answer.reset();
    choose->click();
    // The two writes are the earlier clear and the first choice; `asked` shows that the picker did
    // run a second time.
    EXPECT_EQ(writes.size(), 2U) << "cancelling the picker writes nothing";
    EXPECT_EQ(asked, 2);

    writes.clear();
    FieldDesc mesh = fieldOf(FieldKind::Asset, 0, 1, 0.1f, "meshAsset");
    mesh.assetKind = AssetKind::Mesh;
    // Built without a picker: choosing is disabled, but clearing needs none and still works.
    build(mesh, std::string("Models/a.gltf"));
    // Looked up again, because build() deleted the first row and its buttons with it.
    buttons = find<QWidget>()->findChildren<QToolButton*>();
    EXPECT_FALSE(buttons[0]->isEnabled()) << "no picker, nothing to choose with";
    EXPECT_EQ(find<QLineEdit>()->placeholderText(), QStringLiteral("None (built-in mesh)"));
    buttons[1]->click();
    EXPECT_EQ(writes, std::vector<FieldValue>{std::string()});
}

TEST_F(FieldEditorTest, SectionFoldsItsBodyAndOffersRemovalOnlyWhenAllowed)
{
    Section fixed(QStringLiteral("Transform"), QIcon(), false, nullptr);
    EXPECT_EQ(fixed.removeButton(), nullptr);
    // Without removal the button is not merely hidden: one tool button is all the section
    // contains.
    EXPECT_EQ(fixed.findChildren<QToolButton*>().size(), 1);

    Section section(QStringLiteral("Light"), QIcon(), true, nullptr);
    // The body reports isVisible() only when the section itself is shown.
    section.show();
    ASSERT_NE(section.removeButton(), nullptr);
    int removeRequests = 0;
    QObject::connect(&section, &Section::removeRequested, [&] { ++removeRequests; });
    // The button only sends a request. The section stays as it is, with its body still open, and
    // removing anything is left to the receiver of the signal.
    section.removeButton()->click();
    EXPECT_EQ(removeRequests, 1);
    EXPECT_TRUE(section.body()->isVisible());
    // The arrow points down while the body is open and right while it is folded, and has to change
    // together with the body on each title click.
    EXPECT_EQ(section.arrow()->text(), QStringLiteral("\u25BE"));
    section.titleButton()->click();
    EXPECT_FALSE(section.body()->isVisible());
    EXPECT_EQ(section.arrow()->text(), QStringLiteral("\u25B8"));
    section.titleButton()->click();
    EXPECT_TRUE(section.body()->isVisible());
    EXPECT_EQ(section.arrow()->text(), QStringLiteral("\u25BE"));
}

} // namespace
} // namespace orvane::editor
