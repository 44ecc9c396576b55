#include <orvane/appcommon/ChangedOnDisk.h>

#include <filesystem>

#include <QWidget>

#include <gtest/gtest.h>

#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

using ChangedOnDiskTest = orvane::test::WindowTest;

// Cancel is what Escape and closing the box give, so it must be the safe answer.
TEST_F(ChangedOnDiskTest, EachButtonGivesItsChoiceAndCancelKeepsBoth)
{
    QWidget window;
    struct Case {
        QString button;
        ChangedOnDiskChoice expected;
    };
    for (const Case& c : {Case{"Overwrite", ChangedOnDiskChoice::Overwrite},
                          Case{"Reload", ChangedOnDiskChoice::Reload}, Case{"Cancel", ChangedOnDiskChoice::Cancel}}) {
        SCOPED_TRACE(c.button.toStdString());
        auto answer = orvane::test::answerMessageBox(c.button);
        EXPECT_EQ(askChangedOnDisk(&window, "Scripts/Player.lua"), c.expected);
        EXPECT_TRUE(answer.answered());
    }
}

// Only a file that changed since it was read is asked about; one that is as read, or
// that was not there when read either, is written without a question. One that is
// gone since (renamed, deleted) is asked about: a save must not bring it back unasked.
TEST_F(ChangedOnDiskTest, AsksOnlyWhenTheFileChangedSinceItWasRead)
{
    QWidget window;
    orvane::test::TempDir folder;
    const std::filesystem::path file = folder / "Player.lua";
    EXPECT_EQ(askIfChangedOnDisk(&window, file, orvane::fs::stampOf(file)), ChangedOnDiskChoice::Overwrite);
    orvane::test::writeFileBytes(file, "local a = 1\n");
    const orvane::fs::FileStamp read = orvane::fs::stampOf(file);
    EXPECT_EQ(askIfChangedOnDisk(&window, file, read), ChangedOnDiskChoice::Overwrite);

    orvane::test::writeFileBytes(file, "local a = 10 -- theirs\n");
    {
        auto answer = orvane::test::answerMessageBox(QStringLiteral("Reload"));
        EXPECT_EQ(askIfChangedOnDisk(&window, file, read), ChangedOnDiskChoice::Reload);
        EXPECT_TRUE(answer.answered());
    }

    std::filesystem::remove(file);
    struct Case {
        QString button;
        ChangedOnDiskChoice expected;
    };
    for (const Case& c : {Case{"Save Here", ChangedOnDiskChoice::Overwrite},
                          Case{"Save As…", ChangedOnDiskChoice::SaveAs}, Case{"Cancel", ChangedOnDiskChoice::Cancel}}) {
        SCOPED_TRACE(c.button.toStdString());
        auto answer = orvane::test::answerMessageBox(c.button);
        EXPECT_EQ(askIfChangedOnDisk(&window, file, read), c.expected);
        EXPECT_TRUE(answer.answered());
    }
}

} // namespace
} // namespace orvane::app
