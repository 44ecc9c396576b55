// The breadcrumb bar offscreen: its smallest width does not follow the names; at any
// width its crumbs lie inside it, each one shown (whole, or elided with its name in
// the tooltip) or folded into the "…" menu, and a click on either emits its path.

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <orvane/test/ShownText.h>
#include <orvane/test/WindowTest.h>
#include <orvane/widgets/BreadcrumbBar.h>

namespace orvane::editor {
namespace {

class BreadcrumbBarTest : public orvane::test::WindowTest {
protected:
    // Children of a hidden widget never report isVisible(), so the bar is shown before a test asks
    // about its buttons.
    BreadcrumbBarTest() { bar_.show(); }

    void setNames(const QStringList& names)
    {
        QList<BreadcrumbBar::Crumb> crumbs;
        QString path;
        for (const QString& name : names) {
            // Each crumb's path extends the one before: "My Game", "Content" gives "/My Game" and
            // "/My Game/Content". This keeps the paths distinct, so a click that emits the wrong
            // crumb is noticed.
            path += u'/' + name;
            crumbs.append({name, path});
        }
        bar_.setCrumbs(crumbs);
    }

    // The name a crumb's button shows, its '&' doubled as buttons want.
    static QString shownName(const QToolButton& button) { return QString(button.text()).replace("&&", "&"); }

    // The right edge of the last shown child.
    int usedWidth() const
    {
        int right = 0;
        for (const QWidget* child : bar_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(&bar_)) {
                // QRect::right() is left + width - 1, so 1 is added to get the width used: a child
                // at x 0 that is 50 wide ends at 50, not 49.
                right = std::max(right, child->geometry().right() + 1);
            }
        }
        return right;
    }

    BreadcrumbBar bar_{nullptr};
};

const QStringList kDeepPath{"My Game",     "Content",    "Characters", "Enemies",
                            "ForestLevel", "Animations", "Locomotion", "R&D Variants"};

TEST_F(BreadcrumbBarTest, ItsSmallestWidthIsTheSameWhateverTheNames)
{
    setNames({"Demo"});
    const QSize least = bar_.minimumSizeHint();
    EXPECT_EQ(bar_.sizeHint().width(), least.width());
    // Eight ordinary names, then two of 200 characters each, must leave the hint equal to the one
    // for the single short name.
    for (const QStringList& names : {kDeepPath, QStringList{QString(200, 'p'), "Content", QString(200, 'f')}}) {
        setNames(names);
        EXPECT_EQ(bar_.minimumSizeHint(), least);
        EXPECT_EQ(bar_.sizeHint().width(), least.width());
    }
    EXPECT_LT(least.width(), 160);
}

TEST_F(BreadcrumbBarTest, EveryCrumbIsShownOrFoldedAndEmitsItsPathAtAnyWidth)
{
    setNames(kDeepPath);
    // Wide enough for the whole path, which the checks below confirm by the empty tooltips and the
    // hidden fold button. Only then is usedWidth() the natural width that the narrower cases start
    // from.
    bar_.resize(3000, bar_.minimumSizeHint().height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar_.width() == 3000; }));
    for (const QToolButton* button : bar_.crumbButtons()) {
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->toolTip().isEmpty());
    }
    const int natural = usedWidth();
    EXPECT_FALSE(bar_.foldButton()->isVisible());

    const QStringList longNames{QString(150, 'p'), "Content", QString(200, 'f'), "Models"};
    struct Case {
        QStringList names;
        int width;
    };
    const int least = bar_.minimumSizeHint().width();
    // The widths go from 20 pixels too few, where little has to give, down to the smallest the bar
    // asks for. The long names cannot be shown whole even at 900.
    for (const Case& c : {Case{kDeepPath, natural - 20}, Case{kDeepPath, 400}, Case{kDeepPath, least},
                          Case{longNames, 900}, Case{longNames, 300}, Case{longNames, least}}) {
        SCOPED_TRACE(testing::Message() << c.names.front().left(12).toStdString() << " at " << c.width);
        setNames(c.names);
        bar_.resize(c.width, bar_.minimumSizeHint().height());
        // The case's width has to be in effect before geometry and visibility are read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar_.width() == c.width; }));
        EXPECT_LE(usedWidth(), c.width);

        // A new spy for each case, so the count starts at zero and can be compared with the crumb
        // index below.
        QSignalSpy clicked(&bar_, &BreadcrumbBar::crumbClicked);
        const QList<QAction*> folded = bar_.foldMenu()->actions();
        EXPECT_EQ(bar_.foldButton()->isVisible(), !folded.isEmpty());
        for (qsizetype i = 0; i < c.names.size(); ++i) {
            SCOPED_TRACE(c.names[i].left(12).toStdString());
            QToolButton& button = *bar_.crumbButtons()[i];
            // Folding takes crumbs from the front and the menu keeps their order, so action i
            // belongs to crumb i. With three folded, crumbs 0 to 2 are triggered in the menu and
            // the rest clicked as buttons.
            if (i < folded.size()) {
                EXPECT_FALSE(button.isVisible());
                const QString text = QString(folded[i]->text()).replace("&&", "&");
                EXPECT_TRUE(text == c.names[i] || orvane::test::shownCharacters(folded[i]->toolTip()) == c.names[i]);
                folded[i]->trigger();
            } else {
                EXPECT_TRUE(button.isVisible());
                EXPECT_TRUE(shownName(button) == c.names[i] ||
                            orvane::test::shownCharacters(button.toolTip()) == c.names[i]);
                // The tooltip is there exactly when the name is cut: a whole name with a tooltip
                // fails just as a cut name without one does.
                EXPECT_EQ(shownName(button) == c.names[i], button.toolTip().isEmpty());
                button.click();
            }
            // Exactly one signal per click. Fatal, because the next line reads the last entry.
            ASSERT_EQ(clicked.size(), i + 1);
            EXPECT_EQ(clicked.back().front().toString(), bar_.crumbs()[i].path);
        }
        // The folder shown is never folded away.
        EXPECT_TRUE(bar_.crumbButtons().back()->isVisible());
    }
}

TEST_F(BreadcrumbBarTest, TheMiddleCrumbsElideFirstThenTheLeadingOnesFold)
{
    const QStringList names{"FirstFolderWithALongName", "SecondFolderWithALongName", "ThirdFolderWithALongName",
                            "LastFolderWithALongName"};
    setNames(names);
    bar_.resize(3000, bar_.minimumSizeHint().height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar_.width() == 3000; }));
    const int natural = usedWidth();

    // Only 20 pixels short, which the second crumb can give up alone: the first and last stay
    // whole and nothing folds.
    bar_.resize(natural - 20, bar_.height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar_.width() == natural - 20; }));
    const QList<QToolButton*>& buttons = bar_.crumbButtons();
    EXPECT_EQ(shownName(*buttons[0]), names[0]);
    EXPECT_NE(shownName(*buttons[1]), names[1]);
    EXPECT_EQ(shownName(*buttons[3]), names[3]);
    EXPECT_FALSE(bar_.foldButton()->isVisible());

    bar_.resize(bar_.minimumSizeHint().width(), bar_.height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar_.width() == bar_.minimumSizeHint().width(); }));
    EXPECT_TRUE(bar_.foldButton()->isVisible());
    // Four names, three folded: at the smallest width only the last crumb keeps its button.
    EXPECT_EQ(bar_.foldMenu()->actions().size(), 3);

    // The "…" button opens the menu of the folded crumbs under itself.
    bar_.foldButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar_.foldMenu()->isVisible(); }));
    // Measured from the top of the button, so the 60 pixels allow for the button's own height
    // above the menu.
    EXPECT_NEAR(bar_.foldMenu()->geometry().top(), bar_.foldButton()->mapToGlobal(QPoint(0, 0)).y(), 60);
    // Closes the popup so that it is not still open when the fixture is torn down.
    bar_.foldMenu()->hide();
}

} // namespace
} // namespace orvane::editor
