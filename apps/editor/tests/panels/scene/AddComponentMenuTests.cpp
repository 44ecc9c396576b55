// The add-component menu: the category view, the ranked search view, picking an
// entry, and what a second opening and the arrow keys in the search field do.

#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <orvane/appcommon/Theme.h>
#include <orvane/test/WindowTest.h>

#include "scene/AddComponentMenu.h"

namespace orvane::editor {
namespace {

// Fills a menu with five fixed components and compares its content, written out as lines of text,
// with the expected lists. The menu has two forms, sub-menus by category while the search field is
// empty and a flat ranked list once it holds text, and the entries helper reads both. Icons are
// compared by their rendered pixels. A pick is reported through a queued signal, so a test has to
// run the event loop before it looks at the result.
bool sameIcon(const QIcon& icon, const char* name)
{
    return icon.pixmap(16).toImage() == app::theme::icon(QString::fromLatin1(name)).pixmap(16).toImage();
}

// The menu's entries after the search field and its separator: "text" or
// "title >" followed by the sub-menu's entries indented.
std::vector<std::string> entries(const QMenu& menu, const std::string& indent = {})
{
    std::vector<std::string> lines;
    for (const QAction* action : menu.actions()) {
        // The search field sits in the menu as a widget action and has no entry text of its own.
        if (action->isSeparator() || qobject_cast<const QWidgetAction*>(action) != nullptr) {
            continue;
        }
        std::string text = indent + action->text().toStdString();
        if (!action->isEnabled()) {
            text += " (disabled)";
        }
        if (action->menu() == nullptr) {
            lines.push_back(text);
            continue;
        }
        lines.push_back(text + " >");
        // Sub-menus are read by the same function with two more spaces of indent, so one flat list
        // also shows the nesting.
        for (const std::string& inner : entries(*action->menu(), indent + "  ")) {
            lines.push_back(inner);
        }
    }
    return lines;
}

// Looks at the top level alone and compares the whole text. It returns null when nothing matches,
// and callers that use the result directly rely on the entry being there.
QAction* topAction(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

class AddComponentMenuTest : public orvane::test::WindowTest {
public:
    // Each entry gives the id that a pick reports, the label shown and the category. The order is
    // neither that of the labels nor that of the ids, and Physics Glow belongs to Rendering, so
    // label and category matches for the same word can be told apart.
    AddComponentMenu menu{{
                              {QStringLiteral("RigidBody"), QStringLiteral("Rigid Body"), QStringLiteral("Physics")},
                              {QStringLiteral("Collider"), QStringLiteral("Collider"), QStringLiteral("Physics")},
                              {QStringLiteral("Light"), QStringLiteral("Light"), QStringLiteral("Rendering")},
                              {QStringLiteral("Glow"), QStringLiteral("Physics Glow"), QStringLiteral("Rendering")},
                              {QStringLiteral("Spawner"), QStringLiteral("Spawner"), QStringLiteral("Gameplay")},
                          },
                          nullptr};
};

TEST_F(AddComponentMenuTest, CategoryViewFollowsTheCategoryOrderWithEntriesByLabel)
{
    // Light comes before Physics Glow by label; sorted by id, Glow would come first. Rendering
    // ahead of Physics shows that the categories themselves are not sorted by name.
    EXPECT_EQ(entries(menu), (std::vector<std::string>{"Rendering >", "  Light", "  Physics Glow", "Physics >",
                                                       "  Collider", "  Rigid Body", "Spawner"}));
    EXPECT_TRUE(sameIcon(topAction(menu, QStringLiteral("Rendering"))->icon(), "sparkle"));
    EXPECT_TRUE(sameIcon(topAction(menu, QStringLiteral("Physics"))->icon(), "physics"));
    EXPECT_TRUE(sameIcon(topAction(menu, QStringLiteral("Spawner"))->icon(), "entity"));
    EXPECT_TRUE(sameIcon(AddComponentMenu::categoryIcon(QStringLiteral("physics")), "entity")); // case matters
    EXPECT_EQ(AddComponentMenu::categories().size(), 9);
}

TEST_F(AddComponentMenuTest, SearchRanksLabelMatchesAboveCategoryMatches)
{
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    // A result's text is its label, a tab and its category. Physics Glow leads for "phy" through
    // its label, while the other two match by category and follow by label. Spaces around the
    // query and its case do not count. For "li", Light starts with the text and so ranks above
    // Collider, which merely contains it.
    const std::vector<Case> cases = {
        {"phy", {"Physics Glow\tRendering", "Collider\tPhysics", "Rigid Body\tPhysics"}},
        {" REND ", {"Light\tRendering", "Physics Glow\tRendering"}},
        {"li", {"Light\tRendering", "Collider\tPhysics"}},
        {"zzz", {"No component matches (disabled)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const int listed = menu.filter(QString::fromUtf8(c.query));
        EXPECT_EQ(entries(menu), c.expected);
        // The line saying that nothing matches is an entry of the menu but not a result, so filter
        // must return 0 for it.
        EXPECT_EQ(listed, c.expected.front().find("disabled") == std::string::npos ? int(c.expected.size()) : 0);
    }

    // Return picks the first result, and nothing when there is none.
    QSignalSpy chosen(&menu, &AddComponentMenu::chosen);
    menu.searchField()->setText(QStringLiteral("zzz"));
    QTest::keyClick(menu.searchField(), Qt::Key_Return);
    menu.searchField()->setText(QStringLiteral("rig"));
    QTest::keyClick(menu.searchField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // A count of one covers both Return keys: the one on the empty result list must have sent
    // nothing.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().toString(), QStringLiteral("RigidBody"));
}

TEST_F(AddComponentMenuTest, PickingReportsOnceAfterTheMenuClosed)
{
    bool closedFirst = false;
    // Notes whether the menu is already hidden at the moment the signal arrives, which a check
    // after the event loop has run could not tell.
    QObject::connect(&menu, &AddComponentMenu::chosen, [&] { closedFirst = !menu.isVisible(); });
    QSignalSpy chosen(&menu, &AddComponentMenu::chosen);
    menu.popup({10, 10});
    QAction* light = topAction(menu, QStringLiteral("Rendering"))->menu()->actions().front();
    light->trigger();
    EXPECT_EQ(chosen.count(), 0); // queued
    QCoreApplication::processEvents();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().toString(), QStringLiteral("Light"));
    EXPECT_TRUE(closedFirst);
}

TEST_F(AddComponentMenuTest, ReopeningStartsOverAndArrowsMoveTheHighlight)
{
    menu.popup({10, 10});
    // Leaves a search behind, so the second opening has something to reset: the text, the list and
    // the focus.
    menu.searchField()->setText(QStringLiteral("phy"));
    menu.hide();
    menu.popup({10, 10});
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu.searchField()->text().isEmpty());
    EXPECT_EQ(entries(menu).front(), "Rendering >");
    EXPECT_TRUE(menu.searchField()->hasFocus());

    menu.searchField()->setText(QStringLiteral("phy"));
    // The search has three results, so the second Down has another entry to move to. The field
    // keeps the focus and its text while the highlight moves.
    QTest::keyClick(menu.searchField(), Qt::Key_Down);
    ASSERT_NE(menu.activeAction(), nullptr);
    const QAction* first = menu.activeAction();
    QTest::keyClick(menu.searchField(), Qt::Key_Down);
    EXPECT_NE(menu.activeAction(), first);
    EXPECT_EQ(menu.searchField()->text(), QStringLiteral("phy"));
}

} // namespace
} // namespace orvane::editor
