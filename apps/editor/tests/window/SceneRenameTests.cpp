// A scene document following a rename made elsewhere (another participant's Save As in
// a live session): the file its next save writes, the file it had, a file of the new
// name that holds another scene, the way back to its own file, a scene whose name
// differed from its file's from the start, and names from a peer that make no plain
// file. Offscreen, on a real project, without a session.

#include <filesystem>
#include <string>

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>

#include <gtest/gtest.h>

#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "RenamedSceneFile.h"
#include "SceneDocument.h"
#include "TopicWindow.h"

namespace orvane::editor {
namespace {

using orvane::test::readFileBytes;

class SceneRenameTest : public orvane::test::WindowTest {
protected:
    SceneRenameTest() { document_.loadDefault(); }

    // Another editor renamed the scene, and the change came in.
    void renameElsewhere(const std::string& name)
    {
        top_.edit->setName(name);
        document_.followSceneName();
    }

    std::filesystem::path scene(const std::string& fileName) const { return top_.project.scenesDir() / fileName; }
    QString path(const std::string& fileName) const { return QString::fromStdString(scene(fileName).string()); }

    std::string savedName(const std::string& fileName) const
    {
        auto loaded = SceneSerializer::load(scene(fileName));
        return loaded ? (*loaded)->name() : "(" + loaded.error().message + ")";
    }

    orvane::test::TempDir dir_;
    TopicWindow top_{dir_.path() / "Demo", ProjectTemplate::Empty};
    int changes_ = 0;
    SceneDocument document_{top_.where(), top_.edit,
                            SceneDocument::Hooks{.sceneHeld = [] { return false; },
                                                 .beforeReplace = [] {},
                                                 .beforeSave = [] {},
                                                 .changed = [this] { ++changes_; }}};
};

TEST_F(SceneRenameTest, ARenameMovesTheNextSaveToAFileOfTheNewNameAndKeepsTheOldFile)
{
    ASSERT_EQ(document_.path(), path("Main.oscene"));
    const std::string main = readFileBytes(scene("Main.oscene"));
    const int before = changes_;

    renameElsewhere("Level 2");
    EXPECT_EQ(document_.path(), path("Level 2.oscene"));
    EXPECT_EQ(changes_, before + 1) << "the title and status bar follow";
    {
        const orvane::test::NoDialog noQuestion;
        ASSERT_TRUE(document_.save());
    }
    EXPECT_EQ(savedName("Level 2.oscene"), "Level 2");
    EXPECT_EQ(readFileBytes(scene("Main.oscene")), main);

    // Back to the scene's own file, as it was read: nothing to ask.
    renameElsewhere("Main");
    EXPECT_EQ(document_.path(), path("Main.oscene"));
    {
        const orvane::test::NoDialog noQuestion;
        ASSERT_TRUE(document_.save());
    }
    EXPECT_EQ(savedName("Main.oscene"), "Main");
}

// Only a rename moves the file: a scene whose name was not its file's from the start
// (a file renamed on disk) keeps the file it was read from when others change it.
TEST_F(SceneRenameTest, ASceneNamedOtherwiseThanItsFileKeepsTheFileUntilRenamed)
{
    std::filesystem::copy_file(scene("Main.oscene"), scene("Arena.oscene"));
    ASSERT_TRUE(document_.open(path("Arena.oscene"), false));
    ASSERT_EQ(top_.edit->name(), "Main");
    document_.followSceneName();
    EXPECT_EQ(document_.path(), path("Arena.oscene"));

    renameElsewhere("Arena Night");
    EXPECT_EQ(document_.path(), path("Arena Night.oscene"));
}

// A file of the new name that this document never read nor wrote holds another scene:
// the save asks, and only Replace writes over it. Cancel, Escape and Return keep it
// and the scene's changes unsaved; Save As… saves the scene under a name the user
// gives.
TEST_F(SceneRenameTest, AFileOfTheNewNameHoldingAnotherSceneIsReplacedOnlyWhenTheUserSaysSo)
{
    orvane::test::writeFileBytes(scene("Taken.oscene"), "another scene");
    renameElsewhere("Taken");
    ASSERT_EQ(document_.path(), path("Taken.oscene"));
    top_.context.setDirty(true);

    const auto keeps = [&](const char* how, auto arm) {
        SCOPED_TRACE(how);
        orvane::test::SeenBox seen;
        auto answer = arm(seen);
        EXPECT_FALSE(document_.save());
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(seen.title, "Save Scene");
        EXPECT_TRUE(seen.text.startsWith("'Taken.oscene' already exists and holds another scene."))
            << seen.text.toStdString();
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(readFileBytes(scene("Taken.oscene")), "another scene");
        EXPECT_TRUE(top_.context.isDirty());
        EXPECT_EQ(document_.path(), path("Taken.oscene"));
    };
    keeps("Cancel", [](auto& seen) { return orvane::test::answerMessageBox(QMessageBox::Cancel, seen); });
    keeps("Escape",
          [](auto& seen) { return orvane::test::dismissMessageBox(orvane::test::BoxDismissal::Escape, &seen); });
    keeps("Return",
          [](auto& seen) { return orvane::test::dismissMessageBox(orvane::test::BoxDismissal::Return, &seen); });

    {
        auto saveAs = orvane::test::answerMessageBox(QStringLiteral("Save As…"));
        auto file = orvane::test::answerFileDialog(path("Elsewhere.oscene"));
        EXPECT_TRUE(document_.save());
        EXPECT_TRUE(saveAs.answered());
        EXPECT_TRUE(file.answered());
    }
    EXPECT_EQ(document_.path(), path("Elsewhere.oscene"));
    EXPECT_EQ(savedName("Elsewhere.oscene"), "Elsewhere");
    EXPECT_EQ(readFileBytes(scene("Taken.oscene")), "another scene");

    renameElsewhere("Taken");
    {
        auto replace = orvane::test::answerMessageBox(QStringLiteral("Replace"));
        EXPECT_TRUE(document_.save());
        EXPECT_TRUE(replace.answered());
    }
    EXPECT_EQ(savedName("Taken.oscene"), "Taken");
}

// Renamed again while the user was asked about the file of the first new name: the
// answer was about that file, and the save writes the file the scene names now.
TEST_F(SceneRenameTest, ARenameWhileTheUserIsAskedMovesTheSaveToTheNewestName)
{
    orvane::test::writeFileBytes(scene("Taken.oscene"), "another scene");
    renameElsewhere("Taken");
    {
        orvane::test::DialogAnswer renamedMeanwhile("the 'Save Scene' box", orvane::test::DialogAnswer::Source::Modal,
                                                    [&](QWidget& widget) -> std::string {
                                                        auto* box = qobject_cast<QMessageBox*>(&widget);
                                                        if (box == nullptr || box->windowTitle() != "Save Scene") {
                                                            return "another window appeared";
                                                        }
                                                        renameElsewhere("Other");
                                                        for (QAbstractButton* button : box->buttons()) {
                                                            if (button->text() == "Replace") {
                                                                button->click();
                                                                return {};
                                                            }
                                                        }
                                                        return "the box has no Replace";
                                                    });
        EXPECT_TRUE(document_.save());
        EXPECT_TRUE(renamedMeanwhile.answered());
    }
    EXPECT_EQ(document_.path(), path("Other.oscene"));
    EXPECT_EQ(savedName("Other.oscene"), "Other");
    EXPECT_EQ(readFileBytes(scene("Taken.oscene")), "another scene");
}

// What a peer may send as the scene's name, against the file name it gives here.
TEST(RenamedSceneFileTest, OnlyANameThatMakesOnePlainVisibleFileIsFollowed)
{
    const QString suffix = QStringLiteral(".oscene");
    const struct {
        std::string name;
        QString file; // empty: not followed
    } cases[] = {
        {"GuestCopy", QStringLiteral("GuestCopy.oscene")},
        {"Level 2 (night)", QStringLiteral("Level 2 (night).oscene")},
        {"Sc\xc3\xa8ne", QStringLiteral("Sc\u00e8ne.oscene")},
        {std::string(248, 'x'), QString(248, u'x') + suffix}, // 255 bytes with the suffix
        {std::string(249, 'x'), {}},
        {std::string(123, '\xc3') + "\xa8", {}}, // not UTF-8
        {QString(124, u'\u00e8').toStdString(), QString(124, u'\u00e8') + suffix}, // 255 bytes too
        {QString(125, u'\u00e8').toStdString(), {}},
        {"", {}},
        {".", {}},
        {"..", {}},
        {".hidden", {}},
        {"../../Outside", {}},
        {"Scenes/Inner", {}},
        {"..\\..\\Outside", {}},
        {"Line\nBreak", {}},
        {"Tab\tStop", {}},
        {"Bell\x07", {}},
        {"Right\xe2\x80\xaeLeft", {}}, // a right-to-left override that disguises the suffix
        {std::string("Nul\0Byte", 8), {}},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name.substr(0, 24));
        EXPECT_EQ(renamedSceneFile(name, suffix), file);
    }
}

} // namespace
} // namespace orvane::editor
