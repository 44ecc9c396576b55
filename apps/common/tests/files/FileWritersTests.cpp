// The files the hub and the editor both write through this library, each driven the
// way the windows drive it, through the cases every writer of a user's file must
// pass: a link at the target replaced (its target untouched), a FIFO refused, a full
// disk or a read-only folder failing with the old file intact. Project Settings read
// the descriptor before writing over it, so their own test feeds them descriptors.
// Also the project picture's own rule: a "Saved" folder that leads out of the project,
// or is swapped for such a link while it is saved, is not written.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/ProjectPictures.h>
#include <orvane/appcommon/ProjectSettingsDialog.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectRegistry.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Fifo.h>
#include <orvane/test/FileWriterChecks.h>
#include <orvane/test/FolderSwap.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

class FileWritersTest : public orvane::test::WindowTest {
protected:
    FileWritersTest()
    {
        auto created = Project::create(folder_ / "Game", "Game", ProjectTemplate::Empty);
        EXPECT_TRUE(created.has_value());
        project_ = std::move(*created);
        picture_.fill(Qt::darkCyan);
    }

    orvane::test::TempDir folder_;
    Project project_;
    QImage picture_{32, 18, QImage::Format_RGBA8888};
};

TEST_F(FileWritersTest, EveryWriterReplacesLinksRefusesSpecialFilesAndKeepsTheOldFileOnFailure)
{
    AppContext context{AppOptions{}};
    context.recentProjects().touch(project_.descriptorFile(), project_.name());

    const orvane::test::FileWriter writers[] = {
        {"project picture", project_.thumbnailPath(),
         [&](bool) { return saveProjectPicture(project_, picture_).has_value(); }},
        {"recent projects", context.recentProjects().storageFile(),
         [&](bool) {
             const orvane::test::LogCapture log;
             context.saveRecentProjects();
             return log.texts(LogLevel::Warn, "Hub").empty();
         }},
    };
    for (const auto& writer : writers) {
        orvane::test::checkFileWriter(writer);
    }
}

// Project Settings write over the descriptor as its file holds it when Save is
// pressed: a link there is read through and replaced, and what cannot be read as a
// descriptor (a FIFO, someone else's file) is refused with the reason and left as it is.
TEST_F(FileWritersTest, ProjectSettingsReplaceALinkAndRefuseWhatTheyCannotRead)
{
    const std::filesystem::path descriptor = project_.descriptorFile();
    const orvane::test::TempDir elsewhere;
    const std::string linked = orvane::test::readFileBytes(descriptor);
    orvane::test::writeFileBytes(elsewhere / "Game.orvane", linked);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool accepted;
    };
    const Case cases[] = {
        {"a link to a descriptor",
         [&] {
             std::filesystem::remove(descriptor);
             std::filesystem::create_symlink(elsewhere / "Game.orvane", descriptor);
         },
         true},
        {"a FIFO",
         [&] {
             std::filesystem::remove(descriptor);
             ASSERT_TRUE(orvane::test::makeFifo(descriptor));
         },
         false},
        {"not a descriptor", [&] { orvane::test::writeFileBytes(descriptor, "someone else's text"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto before = std::filesystem::symlink_status(descriptor).type();
        ProjectSettingsDialog dialog(project_, nullptr);
        dialog.findChild<QLineEdit*>()->setText("Renamed");
        std::optional<orvane::test::DialogAnswer> error;
        if (!c.accepted) {
            error.emplace(orvane::test::answerMessageBox(QStringLiteral("Save failed"), QMessageBox::Ok));
        }
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(descriptor)));
            EXPECT_EQ(Project::load(descriptor).value().name(), "Renamed");
            EXPECT_EQ(orvane::test::readFileBytes(elsewhere / "Game.orvane"), linked);
        } else {
            EXPECT_EQ(std::filesystem::symlink_status(descriptor).type(), before);
        }
        std::filesystem::remove(descriptor);
        orvane::test::writeFileBytes(descriptor, linked);
    }
}

TEST_F(FileWritersTest, TheProjectPictureIsNotWrittenThroughALinkedSavedFolder)
{
    const orvane::test::TempDir elsewhere;
    std::filesystem::remove_all(project_.rootDir() / "Saved");
    std::filesystem::create_directory_symlink(elsewhere.path(), project_.rootDir() / "Saved");
    const auto written = saveProjectPicture(project_, picture_);
    ASSERT_FALSE(written.has_value());
    EXPECT_NE(written.error().message.find("leads outside the project"), std::string::npos) << written.error().message;
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

// Another program swaps "Saved" with a link to a folder outside while the editor saves
// the picture, as it does at every scene save: checked by path and then written by
// path, the picture would now and then land outside.
TEST_F(FileWritersTest, TheProjectPictureNeverLandsOutsideWhileSavedIsSwappedForALink)
{
    const orvane::test::TempDir dir(orvane::test::TempDir::inMemoryBase());
    const Project project = Project::create(dir / "Game", "Game", ProjectTemplate::Empty).value();
    const std::filesystem::path saved = project.rootDir() / "Saved";
    const std::filesystem::path outside = dir / "Outside";
    std::filesystem::create_directories(saved);
    std::filesystem::create_directory(outside);
    std::filesystem::create_directory_symlink(outside, project.rootDir() / "Elsewhere");

    orvane::test::FolderSwap swap(saved, project.rootDir() / "Elsewhere");
    int written = 0;
    for (int save = 0; save < 2000; ++save) {
        written += saveProjectPicture(project, picture_).has_value() ? 1 : 0;
    }
    swap.stop();

    EXPECT_GT(swap.swaps(), 0);
    EXPECT_GT(written, 0);
    EXPECT_TRUE(std::filesystem::is_empty(outside)) << "the picture was written outside the project";
}

} // namespace
} // namespace orvane::app
