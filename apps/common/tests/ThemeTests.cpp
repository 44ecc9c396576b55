/*
 * Checks the look shared by the applications: the icon set, the choice of font, the palette, and
 * what the style sheet makes of real widgets. The first tests compare values returned by the theme
 * functions or held by QApplication. The later ones apply the theme, show a window, grab it as a
 * picture and compare small regions with expected colours, because a style sheet's effect cannot
 * be read back from a widget's palette. Small helpers compute these regions in the grabbed
 * window's coordinates, and they lie beside the text so that glyphs do not disturb the colour. The
 * focus tests need an active window before they move the focus.
 */
#include <orvane/appcommon/Theme.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <orvane/appcommon/FormPieces.h>
#include <orvane/test/ApplicationLook.h>
#include <orvane/test/ImageRegions.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TestApplication.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

using ThemeTest = orvane::test::WindowTest;

// These lists must match the SVG files in the resources exactly, so adding or removing an icon
// means editing them too. The order is free, as they are compared as sets.
const QStringList kGeneralIcons = {
    "file",     "warning",  "entity", "animation", "navigation", "play",    "sparkle", "plus",   "hierarchy", "undo",
    "info",     "clock",    "code",   "logo",      "more",       "close",   "open",    "move",   "console",   "back",
    "cylinder", "ui",       "scale",  "plane",     "search",     "chart",   "trash",   "rotate", "save",      "grid",
    "error",    "mountain", "sun",    "folder",    "audio",      "stop",    "cube",    "redo",   "settings",  "scene",
    "sphere",   "camera",   "users",  "pause",     "light",      "physics", "lock"};
// Kept apart from the general icons because "sun" and "camera" occur in both; the "scene/" prefix
// tells them apart.
const QStringList kSceneBadges = {"speaker", "spot", "badge-selected", "sun", "badge", "bulb", "camera", "sparkles"};

// Counts pixels that are more than about half opaque, so the faint edge pixels of antialiasing do
// not count as drawing.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    return count;
}

// chopped(4) removes ".svg", so "play.svg" becomes "play". The listing does not descend into
// subfolders, which keeps the names in :/icons/scene out of the set for :/icons.
std::set<QString> svgNames(const QString& folder)
{
    std::set<QString> names;
    for (const QString& file : QDir(folder).entryList({"*.svg"}, QDir::Files)) {
        names.insert(file.chopped(4));
    }
    return names;
}

TEST_F(ThemeTest, EveryIconOfTheSetDrawsSomethingAtItsSize)
{
    struct Case {
        QStringList names;
        QString prefix; // passed to theme::icon before the name
        int size;
    };
    for (const Case& set : {Case{kGeneralIcons, "", 24}, Case{kSceneBadges, "scene/", 64}}) {
        for (const QString& name : set.names) {
            SCOPED_TRACE(name.toStdString());
            const QIcon icon = theme::icon(set.prefix + name);
            ASSERT_FALSE(icon.isNull());
            const QImage image = icon.pixmap(set.size, set.size).toImage();
            // Holds the pixel count to the requested size, on which the limits below depend.
            ASSERT_EQ(image.size(), QSize(set.size, set.size));
            // A drawing, not a blank or a filled square.
            const int opaque = opaquePixels(image);
            // More than a fortieth of the area must be drawn. At 24 pixels that is 576 / 40 = 14,
            // so at least 15 pixels; at 64 it is 4096 / 40 = 102, so at least 103. One pixel that
            // is not opaque is enough to pass the upper limit.
            EXPECT_GT(opaque, set.size * set.size / 40);
            EXPECT_LT(opaque, set.size * set.size);
        }
    }
    // The resources hold exactly the set: nothing missing, nothing unlisted.
    EXPECT_EQ(svgNames(":/icons"), std::set<QString>(kGeneralIcons.begin(), kGeneralIcons.end()));
    EXPECT_EQ(svgNames(":/icons/scene"), std::set<QString>(kSceneBadges.begin(), kSceneBadges.end()));
}

TEST_F(ThemeTest, UnknownIconIsNullWithoutAWord)
{
    const test::LogCapture log;
    // Static because Qt takes a plain function pointer as its handler: a lambda that captures
    // nothing can still reach a static variable.
    static QStringList qtMessages;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { qtMessages.append(text); });
    // Besides unknown names, the empty name and one that climbs out of the icon folder must give a
    // null icon as well.
    for (const QString& name : {QString("no-such"), QString(), QString("scene/no-such"), QString("../theme/style")}) {
        SCOPED_TRACE(name.toStdString());
        const QIcon icon = theme::icon(name);
        EXPECT_TRUE(icon.isNull());
        EXPECT_TRUE(icon.pixmap(24, 24).isNull());
    }
    // The handler applies to the whole process, so the previous one is put back before the checks
    // and the tests that follow.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_TRUE(qtMessages.isEmpty()) << qtMessages.join("\n").toStdString();
}

TEST_F(ThemeTest, FontFamilyIsTheFirstPreferredOneInstalled)
{
    struct Case {
        const char* name;
        QStringList installed;
        QString chosen;
    };
    // The order of preference decides, not the order of installation: "Inter Display" is chosen
    // although it is listed last, and "Inter" beats it when both are there. Names must match whole
    // and in exact case, and an empty result means that no preferred family was found.
    const Case cases[] = {
        {"none installed keeps the default", {"DejaVu Sans", "DejaVu Serif"}, ""},
        {"empty list", {}, ""},
        {"first of the preference order wins", {"Cantarell", "Noto Sans", "Inter Display"}, "Inter Display"},
        {"Inter before its display cut", {"Inter Display", "Inter"}, "Inter"},
        {"last preference", {"DejaVu Sans", "Cantarell"}, "Cantarell"},
        {"exact case only", {"inter", "noto sans", "Segoe UI"}, "Segoe UI"},
        {"no prefix matches", {"Inter Tight", "Noto Sans Mono"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(theme::chooseFontFamily(c.installed), c.chosen);
    }
}

TEST_F(ThemeTest, ApplySetsStylePaletteAndFont)
{
    QApplication& app = test::testApplication();
    // Read before apply(), which may replace the font; it is the expected family if no preferred
    // one is installed.
    const QString defaultFamily = QApplication::font().family();
    theme::apply(app);

    // The style sheet wraps the style; the wrapper answers with its base style's palette.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    const std::unique_ptr<QStyle> windows(QStyleFactory::create("Windows"));
    // If both styles had the same palette, the comparison below could not tell Fusion from
    // Windows.
    ASSERT_NE(fusion->standardPalette(), windows->standardPalette());
    EXPECT_EQ(QApplication::style()->standardPalette(), fusion->standardPalette());
    struct Role {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        QColor colour;
    };
    const QColor text(0xD7, 0xDA, 0xE0);
    // Window is listed for the active, inactive and disabled groups with one colour, so a window
    // must not change shade when it loses the focus. The text roles do differ when disabled.
    const Role table[] = {
        {QPalette::Active, QPalette::Window, QColor(0x12, 0x13, 0x16)},
        {QPalette::Inactive, QPalette::Window, QColor(0x12, 0x13, 0x16)},
        {QPalette::Active, QPalette::WindowText, text},
        {QPalette::Active, QPalette::Text, text},
        {QPalette::Active, QPalette::ButtonText, text},
        {QPalette::Active, QPalette::ToolTipText, text},
        {QPalette::Active, QPalette::Base, QColor(0x16, 0x18, 0x1C)},
        {QPalette::Active, QPalette::AlternateBase, QColor(0x1A, 0x1C, 0x21)},
        {QPalette::Active, QPalette::Button, QColor(0x22, 0x25, 0x2B)},
        {QPalette::Active, QPalette::ToolTipBase, QColor(0x22, 0x25, 0x2B)},
        {QPalette::Active, QPalette::BrightText, Qt::white},
        {QPalette::Active, QPalette::HighlightedText, Qt::white},
        {QPalette::Active, QPalette::Highlight, QColor(0x2B, 0x4A, 0x80)},
        {QPalette::Active, QPalette::Link, QColor(0x4F, 0x8C, 0xFF)},
        {QPalette::Active, QPalette::PlaceholderText, QColor(0x6B, 0x71, 0x7C)},
        {QPalette::Disabled, QPalette::Text, QColor(0x5B, 0x61, 0x6C)},
        {QPalette::Disabled, QPalette::ButtonText, QColor(0x5B, 0x61, 0x6C)},
        {QPalette::Disabled, QPalette::WindowText, QColor(0x5B, 0x61, 0x6C)},
        {QPalette::Disabled, QPalette::Window, QColor(0x12, 0x13, 0x16)},
    };
    const QPalette palette = QApplication::palette();
    for (const Role& row : table) {
        SCOPED_TRACE(testing::Message() << "group " << row.group << ", role " << row.role);
        // name() gives "#rrggbb", so the comparison ignores alpha and how the colour was
        // specified, and a failure prints readable values.
        EXPECT_EQ(palette.color(row.group, row.role).name(), row.colour.name());
    }

    const QFont font = QApplication::font();
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.5);
    EXPECT_EQ(font.hintingPreference(), QFont::PreferNoHinting);
    // The result depends on the fonts of the machine running the test, so the expected family is
    // worked out with the same function instead of being fixed.
    const QString preferred = theme::chooseFontFamily(QFontDatabase::families());
    EXPECT_EQ(font.family(), preferred.isEmpty() ? defaultFamily : preferred);
    EXPECT_FALSE(app.styleSheet().isEmpty());
}

// A window in the product's look: its own colour, a dock, a tab bar, the accent
// button and a muted label, checked by the colours of their regions.
TEST_F(ThemeTest, MainWindowShowsThePaletteAndTheStyleHooks)
{
    theme::apply(test::testApplication());
    QMainWindow window;
    window.resize(480, 320);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* tabs = new QTabBar;
    tabs->addTab("Scene");
    tabs->addTab("Game");
    // Left alignment keeps a widget at its preferred width instead of stretching it, which leaves
    // the right side of the window empty for the background sample.
    layout->addWidget(tabs, 0, Qt::AlignLeft);
    auto* accent = new QPushButton("Create");
    // Set before the window is shown: a style sheet's property selectors are evaluated when a
    // widget is polished, and a later change would need it polished again.
    accent->setProperty(theme::kAccent, true);
    layout->addWidget(accent, 0, Qt::AlignLeft);
    // Full blocks: the glyphs fill their box, so the text colour shows as a region.
    auto* muted = new QLabel(QString(5, QChar(0x2588)));
    muted->setProperty(theme::kMuted, true);
    muted->setAlignment(Qt::AlignCenter);
    layout->addWidget(muted, 0, Qt::AlignLeft);
    auto* plain = new QLabel(QString(5, QChar(0x2588)));
    plain->setAlignment(Qt::AlignCenter);
    layout->addWidget(plain, 0, Qt::AlignLeft);
    layout->addStretch();
    window.setCentralWidget(central);

    auto* dock = new QDockWidget("Hierarchy");
    // An empty widget, so that nothing but the dock's own background shows at its centre.
    dock->setWidget(new QWidget);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    window.show();
    QCoreApplication::processEvents();

    const QImage image = test::grabWidget(window);
    // The picture covers the whole window, while the rectangles are given in a widget's own
    // coordinates; this moves them over without changing their size.
    const auto inWindow = [&](const QWidget* widget, const QRect& rect) {
        return QRect(widget->mapTo(&window, rect.topLeft()), rect.size());
    };
    // The main window's own background, right of the left-aligned widgets.
    const QRect right = central->rect().adjusted(central->width() - 40, 10, -10, -10);
    EXPECT_TRUE(test::regionHasColour(image, inWindow(central, right), QColor(0x12, 0x13, 0x16)));
    // One matching colour is not enough here: the strip must also be free of borders, gradients
    // and stray widgets.
    EXPECT_TRUE(test::regionIsUniform(image, inWindow(central, right)));
    // Dock contents.
    const QWidget* dockContents = dock->widget();
    EXPECT_TRUE(test::regionHasColour(image, inWindow(dockContents, test::centreSquare(dockContents->rect(), 8)),
                                      QColor(0x1A, 0x1C, 0x21)));
    // The selected tab is lighter than the other one; both left of their text.
    const auto tabSample = [&](int index) {
        // Five by five pixels, starting 3 pixels inside the tab's left edge and centred on its
        // height: past the border but short of the label.
        const QRect tab = tabs->tabRect(index);
        return inWindow(tabs, QRect(tab.left() + 3, tab.center().y() - 2, 5, 5));
    };
    EXPECT_TRUE(test::regionHasColour(image, tabSample(0), QColor(0x1A, 0x1C, 0x21)));
    EXPECT_TRUE(test::regionHasColour(image, tabSample(1), QColor(0x16, 0x18, 0x1C)));
    // The accent button, left of its text.
    EXPECT_TRUE(test::regionHasColour(image, inWindow(accent, QRect(4, accent->height() / 2 - 2, 5, 5)),
                                      QColor(0x4F, 0x8C, 0xFF)));
    // Muted text is grey; the same label without the hook has the normal text colour.
    EXPECT_TRUE(
        test::regionHasColour(image, inWindow(muted, test::centreSquare(muted->rect(), 4)), QColor(0x8A, 0x90, 0x9C)));
    EXPECT_TRUE(
        test::regionHasColour(image, inWindow(plain, test::centreSquare(plain->rect(), 4)), QColor(0xD7, 0xDA, 0xE0)));
}

// The middle third of a button's left border, in `window`'s picture: where the
// focus ring shows (the corners are rounded).
QRect leftBorder(const QWidget& window, const QWidget& button)
{
    // For a button 30 pixels high this is one column at x = 0, from y = 10 to 19, clear of the
    // rounded corners at both ends.
    return {button.mapTo(&window, QPoint(0, button.height() / 3)), QSize(1, button.height() / 3)};
}

// A button's face left of its text, in `window`'s picture.
QRect face(const QWidget& window, const QWidget& button)
{
    // For a button 30 pixels high this covers x = 4 to 8 and y = 13 to 17.
    return {button.mapTo(&window, QPoint(4, button.height() / 2 - 2)), QSize(5, 5)};
}

// Whether the button wears the accent fill inside a light ring: the mark of the button
// Return presses.
::testing::AssertionResult wearsTheReturnMark(const QImage& image, const QWidget& window, const QWidget& button)
{
    // The face is checked first and a failure returns at once, with a suffix that says which of
    // the two parts was wrong. The tolerance of 12 allows for small differences in the drawn
    // colour.
    if (auto filled = test::regionHasColour(image, face(window, button), theme::colour::kAccent, 12.0); !filled) {
        return filled << " (the face)";
    }
    return test::regionHasColour(image, leftBorder(window, button), theme::colour::kFocusOnAccent, 12.0)
           << " (the ring)";
}

// A plain button: its own face inside its own border.
::testing::AssertionResult looksPlain(const QImage& image, const QWidget& window, const QWidget& button)
{
    // The counterpart of wearsTheReturnMark, with the same two regions and tolerance. Tests use
    // both on one picture to show that the mark is on one button and not on the other as well.
    if (auto plain = test::regionHasColour(image, face(window, button), QColor(0x26, 0x2a, 0x31), 12.0); !plain) {
        return plain << " (the face)";
    }
    return test::regionHasColour(image, leftBorder(window, button), QColor(0x33, 0x38, 0x42), 12.0) << " (the border)";
}

// The button Space presses and the one Enter presses are the same in a message box:
// the focused one, which the dialog makes its default. It alone wears the accent fill
// and the ring, and they follow the focus.
TEST_F(ThemeTest, TheButtonTheKeysAnswerWearsTheAccentFillAndTheRing)
{
    const test::ScopedApplicationLook look;
    theme::apply(test::testApplication());
    QMessageBox box(QMessageBox::Question, "Quit", "Quit without saving?", QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.show();
    // Widgets have the keyboard focus only in an active window, so hasFocus() and the grabbed
    // picture mean nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    QAbstractButton* yes = box.button(QMessageBox::Yes);
    QAbstractButton* no = box.button(QMessageBox::No);

    ASSERT_TRUE(no->hasFocus());
    QImage image = test::grabWidget(box);
    EXPECT_TRUE(wearsTheReturnMark(image, box, *no));
    EXPECT_TRUE(looksPlain(image, box, *yes));

    // Sent to the widget that has the focus, as a real key press would be. The assertion after it
    // confirms that Tab reached the other button before a new picture is taken.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(yes->hasFocus());
    image = test::grabWidget(box);
    EXPECT_TRUE(wearsTheReturnMark(image, box, *yes));
    EXPECT_TRUE(looksPlain(image, box, *no));

    // The marked button is the one Enter answers.
    QTest::keyClick(yes, Qt::Key_Return);
    // Ties the look to the behaviour: the button that wore the mark in the last picture is the one
    // the box reports as pressed.
    EXPECT_EQ(box.clickedButton(), yes);
}

// In a form, Enter presses the default OK while a field has the focus: OK wears the
// mark then, and gives it up when Tab reaches Cancel, which Enter then presses.
TEST_F(ThemeTest, TheDefaultButtonIsMarkedUntilAnotherButtonTakesTheFocus)
{
    const test::ScopedApplicationLook look;
    theme::apply(test::testApplication());
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* name = new QLineEdit;
    layout->addWidget(name);
    // The buttons come from the helper the dialogs share, so this also covers the default button
    // it sets up.
    QDialogButtonBox* buttons = okCancelButtons(dialog, "Create");
    layout->addWidget(buttons);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    // The focus is put in the field explicitly, so that no button has it and the mark on OK can
    // come only from its being the default.
    name->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(name->hasFocus());

    QImage image = test::grabWidget(dialog);
    EXPECT_TRUE(wearsTheReturnMark(image, dialog, *ok));
    EXPECT_TRUE(looksPlain(image, dialog, *cancel));

    cancel->setFocus(Qt::TabFocusReason);
    // Push buttons in a QDialog are auto-default: one that gets the focus becomes the default
    // until the focus leaves the buttons. The mark should follow that change.
    ASSERT_TRUE(cancel->isDefault());
    image = test::grabWidget(dialog);
    EXPECT_TRUE(wearsTheReturnMark(image, dialog, *cancel));
    EXPECT_TRUE(looksPlain(image, dialog, *ok));
}

// The largest difference of any channel of any pixel of `region` between two pictures.
int largestDifference(const QImage& one, const QImage& other, const QRect& region)
{
    // Takes the largest difference, not a sum, so a thin but clear ring counts in full. For the
    // pixels (10, 20, 30) and (70, 25, 30) the differences are 60, 5 and 0, which gives 60. The
    // region must lie inside both pictures.
    int largest = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb a = one.pixel(x, y);
            const QRgb b = other.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return largest;
}

// The other controls of a dialog that Space works: the box, dot or handle of the
// focused one looks different from the same control without the focus.
TEST_F(ThemeTest, FocusedCheckBoxesRadioButtonsAndSlidersAreMarked)
{
    const test::ScopedApplicationLook look;
    theme::apply(test::testApplication());
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    // Somewhere to park the focus, so that each control can be pictured without it.
    auto* elsewhere = new QLineEdit;
    auto* unchecked = new QCheckBox("Unchecked");
    auto* checked = new QCheckBox("Checked");
    checked->setChecked(true);
    auto* radio = new QRadioButton("Chosen");
    radio->setChecked(true);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(50);
    for (QWidget* widget : std::initializer_list<QWidget*>{elsewhere, unchecked, checked, radio, slider}) {
        layout->addWidget(widget);
    }
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // Asks the style where it draws the box or dot, so the test need not assume a position or size
    // that the style sheet may change.
    const auto indicator = [](QAbstractButton& button, QStyle::SubElement element) {
        QStyleOptionButton option;
        option.initFrom(&button);
        return button.style()->subElementRect(element, &option, &button);
    };
    const auto handle = [](QSlider& control) {
        // initStyleOption is protected in QSlider, so the fields the style needs to place the
        // handle are filled in by hand. Without the range and position the handle would be
        // computed for some other value than the 50 set above.
        QStyleOptionSlider option;
        option.initFrom(&control);
        option.orientation = control.orientation();
        option.minimum = control.minimum();
        option.maximum = control.maximum();
        option.sliderPosition = control.sliderPosition();
        option.sliderValue = control.value();
        return control.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &control);
    };
    struct Case {
        const char* name;
        QWidget* widget;
        QRect mark; // in the widget
    };
    // Built after the dialog is shown and active, because the rectangles depend on the sizes the
    // layout has given the controls.
    const Case cases[] = {
        {"unchecked box", unchecked, indicator(*unchecked, QStyle::SE_CheckBoxIndicator)},
        {"checked box", checked, indicator(*checked, QStyle::SE_CheckBoxIndicator)},
        {"chosen radio button", radio, indicator(*radio, QStyle::SE_RadioButtonIndicator)},
        {"slider", slider, handle(*slider)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty rectangle would leave no pixels to compare, so it is reported here instead of
        // as a missing focus mark.
        ASSERT_FALSE(c.mark.isEmpty());
        // Done anew for each control, so the first picture does not depend on where the previous
        // round left the focus.
        elsewhere->setFocus(Qt::TabFocusReason);
        const QImage without = test::grabWidget(*c.widget);
        // Focus given as if by the Tab key, the way a keyboard user gets there; a style may treat
        // focus from a mouse click differently.
        c.widget->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.widget->hasFocus());
        const QImage with = test::grabWidget(*c.widget);
        // At least one colour channel of one pixel in the mark must change by 60 of 255, which
        // rules out a change too faint to notice.
        EXPECT_GE(largestDifference(without, with, c.mark), 60);
    }
}

} // namespace
} // namespace orvane::app
