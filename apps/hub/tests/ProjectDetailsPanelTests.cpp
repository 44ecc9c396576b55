// The details panel offscreen: its texts for present, missing and foreign-version
// projects, the contents walk (scene case, file cap, hidden files, folder links), and
// what its buttons report, also once hidden.

#include <orvane/hub/ProjectDetailsPanel.h>
#include <orvane/hub/ProjectListModel.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/ProjectPictures.h>
#include <orvane/test/Files.h>
#include <orvane/test/QStringPrinter.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "FindButton.h"
#include "RecentProjects.h"

namespace orvane::app {
namespace {

// A file and the folders above it.
void writeIn(const std::filesystem::path& file, std::string_view bytes)
{
    // Creates whatever parents are missing and leaves existing ones alone, so it also adds files
    // to a project folder already made.
    std::filesystem::create_directories(file.parent_path());
    test::writeFileBytes(file, bytes);
}

class ProjectDetailsPanelTest : public orvane::test::WindowTest {
protected:
    // The value label of a form row, found by its title.
    static QString row(const ProjectDetailsPanel& panel, const QString& title)
    {
        // Relies on child order: the value label comes right after its title, so the loop stops
        // one short to keep i + 1 in range. The first label with that exact text wins. A missing
        // title fails the test without ending it and yields an empty string.
        const QList<QLabel*> labels = panel.findChildren<QLabel*>();
        for (qsizetype i = 0; i + 1 < labels.size(); ++i) {
            if (labels[i]->text() == title) {
                return labels[i + 1]->text();
            }
        }
        ADD_FAILURE() << "no row " << title.toStdString();
        return {};
    }
};

TEST_F(ProjectDetailsPanelTest, ShowsPresentMissingAndForeignProjects)
{
    const RecentProjectSpec present{"Present", "Present.orvane", "Present", 1, ""};
    const RecentProjectSpec foreign{"Foreign", "Foreign.orvane", "Foreign", 1, "0.0.9<b>x</b>"};
    const RecentProjectSpec missing{"Missing", "Missing.orvane", "Missing", 1, "", false};
    const RecentProjectSpec undated{
        "Undated", "Undated.orvane", "Undated", 1, "", true, R"({"format": "orvane.project", "name": "Undated"})"};
    // All four carry the same opening time, and the row numbers below rely on the order given
    // here.
    RecentProjects projects({present, foreign, missing, undated});
    writeIn(projects.root() / "Present" / "Content" / "Main.oscene", std::string(2048 - 200, 'x'));
    ProjectListModel model(projects.registry());
    ProjectDetailsPanel panel;

    panel.showProject(model.index(0));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(row(panel, "Engine"), "Orvane Engine " ORVANE_ENGINE_VERSION);
    EXPECT_NE(row(panel, "Created"), "Unknown");
    // Only the start is compared, since the descriptor's own bytes count towards the size as well.
    EXPECT_TRUE(row(panel, "Contents").startsWith("1 scene · ")) << row(panel, "Contents").toStdString();
    EXPECT_TRUE(findButton(panel, "Open Project")->isEnabled());
    EXPECT_TRUE(findButton(panel, "Settings")->isEnabled());

    panel.showProject(model.index(1));
    EXPECT_EQ(row(panel, "Engine"), "Saved with 0.0.9<b>x</b> — will be upgraded to " ORVANE_ENGINE_VERSION " on save");
    // Fixed positions in child order: label 1 is the name and label 2, read further down, the
    // description.
    EXPECT_EQ(panel.findChildren<QLabel*>()[1]->text(), "Foreign");

    // The same panel is reused, so the buttons enabled for Present must now be switched off.
    panel.showProject(model.index(2));
    EXPECT_TRUE(row(panel, "Engine").contains("Project files not found"));
    EXPECT_EQ(row(panel, "Contents"), "—");
    EXPECT_EQ(row(panel, "Opened"), relativeTimeString(1));
    EXPECT_FALSE(findButton(panel, "Open Project")->isEnabled());
    EXPECT_FALSE(findButton(panel, "Settings")->isEnabled());
    EXPECT_TRUE(findButton(panel, "Show")->isEnabled());

    panel.showProject(model.index(3));
    EXPECT_EQ(row(panel, "Created"), "Unknown");
    EXPECT_TRUE(panel.findChildren<QLabel*>()[2]->text() == "No description");
}

TEST_F(ProjectDetailsPanelTest, ButtonsReportTheLastProjectAlsoWhenHidden)
{
    const RecentProjectSpec only{"Only", "Only.orvane", "Only", 1};
    RecentProjects projects({only});
    ProjectListModel model(projects.registry());
    ProjectDetailsPanel panel;
    panel.showProject(model.index(0));
    panel.showProject(QModelIndex());
    EXPECT_FALSE(panel.isVisible());

    // Attached once the panel is hidden, so they record the clicks alone. Hiding takes the panel
    // off the screen but keeps its last project, and click() works on a hidden button as long as
    // it is enabled.
    QSignalSpy open(&panel, &ProjectDetailsPanel::openRequested);
    QSignalSpy settings(&panel, &ProjectDetailsPanel::settingsRequested);
    QSignalSpy reveal(&panel, &ProjectDetailsPanel::revealRequested);
    QSignalSpy remove(&panel, &ProjectDetailsPanel::removeRequested);
    findButton(panel, "Open Project")->click();
    findButton(panel, "Settings")->click();
    findButton(panel, "Show")->click();
    panel.findChild<QPushButton*>("removeProject")->click();
    const QString descriptor = toQString(projects.descriptor(only));
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open[0][0], descriptor);
    EXPECT_EQ(settings[0][0], descriptor);
    // Showing reports the project's folder, the other three its descriptor file.
    EXPECT_EQ(reveal[0][0], toQString(projects.root() / "Only"));
    EXPECT_EQ(remove[0][0], descriptor);
}

TEST_F(ProjectDetailsPanelTest, ContentsCountScenesBySuffixAndStopAtTheCap)
{
    const test::TempDir dir(test::TempDir::inMemoryBase());
    const std::filesystem::path root = dir.path();
    writeIn(root / "a.oscene", std::string(1024, 'a'));
    writeIn(root / "deep" / "b.OSCENE", std::string(1024, 'b'));
    writeIn(root / ".hidden.oscene", std::string(4096, 'h'));
    const test::TempDir outside;
    writeIn(outside.path() / "far.oscene", std::string(4096, 'f'));
    std::filesystem::create_directory_symlink(outside.path(), root / "link");
    const QString folder = toQString(root);
    // The two visible files add up to 1024 + 1024 = 2048 bytes, 2.00 KiB. Only a.oscene is a
    // scene, because the suffix is matched by case, yet b.OSCENE still counts towards the size.
    // Either 4096-byte file, the hidden one or the one behind the link, would raise the total to
    // 6.00 KiB.
    EXPECT_EQ(projectContentsText(folder), "1 scene · 2.00 KiB");

    // The second argument caps the files visited; at 0 none is counted.
    EXPECT_EQ(projectContentsText(folder, 0), "0 scenes · 0 bytes");

    // 20,001 empty scenes, of which only 20,000 are visited.
    const test::TempDir many(test::TempDir::inMemoryBase());
    // The index runs from 0 to 20000, which puts 10,001 files in "even" and 10,000 in "odd".
    // Neither folder reaches the cap alone, so the count must carry on from one to the other.
    for (int i = 0; i < 20001; ++i) {
        writeIn(many.path() / (i % 2 != 0 ? "odd" : "even") / (std::to_string(i) + ".oscene"), "");
    }
    EXPECT_EQ(projectContentsText(toQString(many.path())), "20000 scenes · 0 bytes");
}

} // namespace
} // namespace orvane::app
