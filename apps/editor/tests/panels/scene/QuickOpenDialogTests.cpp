// Quick open: the fuzzy score that ranks labels, and the pop-up's list, keys and
// choosing, driven through its search field as a user types.

#include <string>
#include <vector>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/panels/QuickOpenDialog.h>
#include <orvane/test/WindowTest.h>

#include "scene/FuzzyScore.h"

namespace orvane::editor {
namespace {

// Pins fuzzyScore to exact numbers first, then tests the dialog that filters and orders its items
// by that kind of match. The dialog tests hand over their items at construction, set the query
// directly or by typing, and read back the rows shown. Keys go to the search field, yet it is the
// list's current row that they move.
TEST(FuzzyScore, RewardsWordStartsHumpsRunsAndTheFileName)
{
    struct Case {
        const char* query;
        const char* label;
        int score;
    };
    // A matched letter earns 1, plus 8 at a word start or hump, 5 right after the previous match
    // and 3 in the file name; the sum times 100, less the label's length, is the score. So "ab" on
    // "a/b" gives (9 + 12) * 100 - 3 = 2097. No match gives -1.
    const Case cases[] = {
        {"", "anything", 0},
        {"x", "abc", -1},
        {"ba", "ab", -1}, // order matters
        {"ab", "a/b", 2097},
        {"pc", "PlayerController", 2384},
        {"pl", "PlayerController", 2084},
        {"PC", "playercontroller", (1 + 8 + 3 + 1 + 3) * 100 - 16}, // no humps in lower case
        {"abc", "x/abc", (9 + 3 + 6 + 3 + 6 + 3) * 100 - 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " on " + c.label);
        EXPECT_EQ(fuzzyScore(QString::fromUtf8(c.query), QString::fromUtf8(c.label)), c.score);
    }
    // The label has no space, so the one in the query must not need a match.
    EXPECT_GE(fuzzyScore(QStringLiteral("play ctrl"), QStringLiteral("PlayerController")), 0);
    // Both labels match the same letters, so only their lengths, 10 and 13, decide.
    EXPECT_GT(fuzzyScore(QStringLiteral("player"), QStringLiteral("Player.cpp")),
              fuzzyScore(QStringLiteral("player"), QStringLiteral("Player.hpp.in")));
}

class QuickOpenTest : public orvane::test::WindowTest {
public:
    static std::vector<QuickOpenDialog::Item> numbered(int count)
    {
        std::vector<QuickOpenDialog::Item> items;
        for (int i = 0; i < count; ++i) {
            items.push_back({QStringLiteral("Content/file%1.txt").arg(i), {}, {}, {}});
        }
        return items;
    }
};

TEST_F(QuickOpenTest, ListsTheBestMatchesInTheGivenOrderForTies)
{
    // With no query every label scores 0 whatever its length, so all 250 tie and the list stops at
    // 200.
    QuickOpenDialog dialog(numbered(250), nullptr);
    const QList<QString> shown = dialog.shownLabels();
    ASSERT_EQ(shown.size(), 200);
    EXPECT_EQ(shown.front(), QStringLiteral("Content/file0.txt"));
    EXPECT_EQ(shown.back(), QStringLiteral("Content/file199.txt"));

    QuickOpenDialog ranked({{QStringLiteral("Scripts/PlayerController.cpp"), {}, {}, {}},
                            {QStringLiteral("Scenes/Level.oscene"), QStringLiteral("Entity"), {}, {}},
                            {QStringLiteral("Scripts/Pc.cpp"), {}, {}, {}},
                            {QStringLiteral("Scripts/PlayerCamera.cpp"), {}, {}, {}}},
                           nullptr);
    // The scores are 13 * 100 - 24 = 1276, 13 * 100 - 28 = 1272 and, with no hump in "Pc", 5 * 100
    // - 14 = 486.
    ranked.setQuery(QStringLiteral("  pc "));
    // Greedy: the "p" of "Scripts" is taken first, so the humps decide, then the length.
    EXPECT_EQ(ranked.shownLabels(),
              (QList<QString>{QStringLiteral("Scripts/PlayerCamera.cpp"),
                              QStringLiteral("Scripts/PlayerController.cpp"), QStringLiteral("Scripts/Pc.cpp")}));
    ranked.setQuery(QStringLiteral("lvl"));
    ASSERT_EQ(ranked.shownLabels().size(), 1);
    EXPECT_EQ(ranked.findChild<QListWidget*>()->item(0)->text(),
              QStringLiteral("Scenes/Level.oscene   \u00B7  Entity"));
}

TEST_F(QuickOpenTest, KeysMoveClampChooseAndClose)
{
    QStringList opened;
    std::vector<QuickOpenDialog::Item> items = numbered(3);
    QuickOpenDialog* watched = nullptr;
    bool closedBeforeAction = false;
    for (auto& item : items) {
        // Captures `watched` by reference because the dialog does not exist yet; it must be set
        // before a key can run this.
        item.open = [&, label = item.label] {
            closedBeforeAction = !watched->isVisible() && watched->result() == QDialog::Accepted;
            opened.append(label);
        };
    }
    QuickOpenDialog dialog(items, nullptr);
    watched = &dialog;
    dialog.show();
    auto* field = dialog.findChild<QLineEdit*>();
    auto* list = dialog.findChild<QListWidget*>();

    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 0);
    // One step more than needed to tell clamping from wrapping, which would end on row 1.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(field, Qt::Key_Down);
    }
    EXPECT_EQ(list->currentRow(), 2);

    QTest::keyClicks(field, QStringLiteral("zzz"));
    EXPECT_EQ(list->count(), 0);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(opened.isEmpty());

    // Clearing lists all three again from row 0, so one Down reaches file1.
    field->clear();
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{QStringLiteral("Content/file1.txt")});
    EXPECT_TRUE(closedBeforeAction);

    dialog.show();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(opened.size(), 1);
}

} // namespace
} // namespace orvane::editor
