#include <orvane/appcommon/ChangedOnDisk.h>

#include <QWidget>

#include <gtest/gtest.h>

#include <orvane/test/DialogAnswer.h>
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
    for (const Case& c : {Case{"Overwrite", ChangedOnDiskChoice::Overwrite}, Case{"Reload", ChangedOnDiskChoice::Reload},
                          Case{"Cancel", ChangedOnDiskChoice::Cancel}}) {
        SCOPED_TRACE(c.button.toStdString());
        auto answer = orvane::test::answerMessageBox(c.button);
        EXPECT_EQ(askChangedOnDisk(&window, "Scripts/Player.lua"), c.expected);
        EXPECT_TRUE(answer.answered());
    }
}

} // namespace
} // namespace orvane::app
