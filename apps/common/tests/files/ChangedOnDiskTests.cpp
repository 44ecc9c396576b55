#include <orvane/appcommon/ChangedOnDisk.h>

#include <filesystem>
#include <optional>
#include <string>

#include <QWidget>

#include <gtest/gtest.h>

#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Files.h>
#include <orvane/test/MarkupName.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

using ChangedOnDiskTest = orvane::test::WindowTest;

// One box for both changes, each with its own answers; Cancel, which Escape gives too,
// is the safe answer of both.
TEST_F(ChangedOnDiskTest, EachChangeOffersItsOwnAnswers)
{
    QWidget window;
    struct Case {
        DiskChange change;
        QString button; // empty: Escape
        ChangedOnDiskChoice expected;
    };
    const Case cases[] = {
        {DiskChange::Changed, "Overwrite", ChangedOnDiskChoice::Overwrite},
        {DiskChange::Changed, "Reload", ChangedOnDiskChoice::Reload},
        {DiskChange::Changed, "Cancel", ChangedOnDiskChoice::Cancel},
        {DiskChange::Vanished, "Save Here", ChangedOnDiskChoice::SaveHere},
        {DiskChange::Vanished, "Save As…", ChangedOnDiskChoice::SaveAs},
        {DiskChange::Vanished, "", ChangedOnDiskChoice::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button.isEmpty() ? std::string("Escape") : c.button.toStdString());
        orvane::test::SeenBox seen;
        auto answer = c.button.isEmpty() ? orvane::test::dismissMessageBox(orvane::test::BoxDismissal::Escape, &seen)
                                         : orvane::test::answerMessageBox(c.button);
        EXPECT_EQ(askChangedOnDisk(&window, "Scripts/Player.lua", c.change), c.expected);
        EXPECT_TRUE(answer.answered());
    }
}

// The file is named by whoever made it: a name written as markup shows as typed and
// opens no file.
TEST_F(ChangedOnDiskTest, TheFilesNameShowsAsTyped)
{
    QWidget window;
    const orvane::test::MarkupName name;
    orvane::test::SeenBox seen;
    auto answer = orvane::test::dismissMessageBox(orvane::test::BoxDismissal::Escape, &seen);
    EXPECT_EQ(askChangedOnDisk(&window, name.text(), DiskChange::Changed), ChangedOnDiskChoice::Cancel);
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(seen.shown.startsWith(QStringLiteral("'%1'").arg(name.text()))) << seen.shown.toStdString();
    EXPECT_FALSE(name.opened()) << "the name made the box open a file";
}

// A save asks only when the file changed since it was read, and then ends with the step
// the answer names; a file as read, or one absent then and now (a first save), is
// written without a question.
TEST_F(ChangedOnDiskTest, ASaveAsksOnlyWhenTheFileChangedAndRunsTheStepAnswered)
{
    QWidget window;
    orvane::test::TempDir folder;
    const std::filesystem::path file = folder / "Player.lua";
    std::string ran;
    const auto step = [&ran](const char* name) {
        return [&ran, name] {
            ran = name;
            return true;
        };
    };
    const DocumentSaveSteps steps{.write = step("write"), .reload = step("reload"), .saveAs = step("save as")};
    {
        const orvane::test::NoDialog noQuestion;
        EXPECT_TRUE(saveDocument(&window, file, orvane::fs::stampOf(file), steps));
        EXPECT_EQ(ran, "write");
        orvane::test::writeFileBytes(file, "local a = 1\n");
        ran.clear();
        EXPECT_TRUE(saveDocument(&window, file, orvane::fs::stampOf(file), steps));
        EXPECT_EQ(ran, "write");
    }

    const orvane::fs::FileStamp read = orvane::fs::stampOf(file);
    struct Case {
        bool vanished;
        const char* button;
        const char* step; // empty: none, and the save fails
    };
    const Case cases[] = {
        {false, "Overwrite", "write"}, {false, "Reload", "reload"},   {false, "Cancel", ""},
        {true, "Save Here", "write"},  {true, "Save As…", "save as"}, {true, "Cancel", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vanished ? "vanished, " : "changed, ") + c.button);
        if (c.vanished) {
            std::filesystem::remove(file);
        } else {
            orvane::test::writeFileBytes(file, "local a = 10 -- theirs\n");
        }
        ran.clear();
        auto answer = orvane::test::answerMessageBox(QString::fromUtf8(c.button));
        EXPECT_EQ(saveDocument(&window, file, read, steps), *c.step != '\0');
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(ran, c.step);
    }
}

} // namespace
} // namespace orvane::app
