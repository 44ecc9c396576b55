// The project settings dialog offscreen: what it lists, what it accepts and refuses,
// and a save that fails, after which the project must still match its file.

#include <orvane/appcommon/ProjectSettingsDialog.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <orvane/project/Project.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

// The parent folders are made first, so a test can name a file in a folder that does not exist
// yet, such as Content/Levels. Existing folders are no error for create_directories, so the same
// call also rewrites the descriptor in place.
void writeProjectFile(const std::filesystem::path& file, std::string_view bytes)
{
    std::filesystem::create_directories(file.parent_path());
    orvane::test::writeFileBytes(file, bytes);
}

// GoogleTest builds a new fixture for each test, so a test may rename the project or damage its
// descriptor without affecting the next one. `folder` is declared before `project`: it exists when
// the constructor creates the project inside it, and it is destroyed after the project.
class ProjectSettingsDialogTest : public orvane::test::WindowTest {
protected:
    ProjectSettingsDialogTest()
    {
        auto created = orvane::Project::create(folder / "Game", "Game", orvane::ProjectTemplate::Empty);
        // EXPECT_TRUE, because the ASSERT macros return from the function and do not compile in a
        // constructor.
        EXPECT_TRUE(created.has_value());
        project = std::move(*created);
    }

    // Walks the form's rows until one has the wanted label, then returns the text of the QLabel
    // beside it. It serves rows whose field is itself a QLabel, such as Location and Created, not
    // the editable ones. An unknown label records a failure and returns an empty string, so the
    // caller's comparison still runs.
    static QString fieldText(const ProjectSettingsDialog& dialog, const QString& label)
    {
        const auto* form = dialog.findChild<QFormLayout*>();
        for (int row = 0; row < form->rowCount(); ++row) {
            // The cast gives null for a label cell that holds another kind of widget, and the next
            // line then skips that row.
            const auto* name = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
            if (name != nullptr && name->text() == label) {
                return qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::FieldRole)->widget())->text();
            }
        }
        ADD_FAILURE() << "no row " << label.toStdString();
        return {};
    }

    // Returns the items in the order shown, so comparing the list checks the sorting as well as
    // the contents. It takes the first combo box found in the dialog.
    static QStringList comboItems(const ProjectSettingsDialog& dialog)
    {
        const auto* combo = dialog.findChild<QComboBox*>();
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) {
            items << combo->itemText(i);
        }
        return items;
    }

    // click() runs the connected slots before it returns, so the tests can read the result right
    // after. A modal box opened by a slot holds this call until something closes it, which is why
    // tests that expect one prepare its answer beforehand.
    static void pressSave(ProjectSettingsDialog& dialog)
    {
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
    }

    // The raw bytes, not the parsed project: comparing them before and after a refused save shows
    // a changed byte even where both versions would load alike.
    std::string descriptorText() const { return orvane::test::readFileBytes(project.descriptorFile()); }

    orvane::test::TempDir folder;
    orvane::Project project;
};

TEST_F(ProjectSettingsDialogTest, ListsTheProjectsScenesAndKeepsAMissingDefaultAsTheLastItem)
{
    const auto scenes = project.contentDir();
    // B is written before A, so a list in order of creation would not match the sorted one
    // expected below.
    writeProjectFile(scenes / "Levels" / "B.oscene", "{}");
    writeProjectFile(scenes / "Levels" / "A.oscene", "{}");
    // Three entries that must stay out of the list: a file with another extension, a folder whose
    // name ends like a scene's, and a scene outside the content folder.
    writeProjectFile(scenes / "Levels" / "notes.txt", "");
    std::filesystem::create_directories(scenes / "Folder.oscene");
    writeProjectFile(project.rootDir() / "Outside.oscene", "{}");
    {
        const ProjectSettingsDialog dialog(project, nullptr);
        EXPECT_EQ(comboItems(dialog),
                  (QStringList{"Content/Levels/A.oscene", "Content/Levels/B.oscene", "Content/Scenes/Main.oscene"}));
        EXPECT_EQ(dialog.findChild<QComboBox*>()->currentText(), "Content/Scenes/Main.oscene");
        EXPECT_EQ(dialog.windowTitle(), "Project Settings");
        EXPECT_EQ(fieldText(dialog, "Location"), QString::fromStdString(project.rootDir().generic_string()));
        // The time differs from run to run, so the check is just that one is shown.
        EXPECT_NE(fieldText(dialog, "Created"), "Unknown");
    }

    // With Main deleted and the default pointing at a file that was not created, the list must
    // lose Main but still offer Gone. It is the third item, index 2, and the selected one.
    std::filesystem::remove(project.defaultScenePath());
    project.setDefaultScene("Content/Scenes/Gone.oscene");
    const ProjectSettingsDialog dialog(project, nullptr);
    EXPECT_EQ(comboItems(dialog),
              (QStringList{"Content/Levels/A.oscene", "Content/Levels/B.oscene", "Content/Scenes/Gone.oscene"}));
    EXPECT_EQ(dialog.findChild<QComboBox*>()->currentIndex(), 2);
}

TEST_F(ProjectSettingsDialogTest, AProjectWithoutACreationTimeShowsUnknown)
{
    std::string text = descriptorText();
    // The key repeats the descriptor's spelling, including the space after the colon. If that
    // format changes, find() returns npos and replace() throws, so the test fails instead of
    // running on an unchanged file.
    const std::string key = "\"created\": " + std::to_string(project.createdUnix());
    text.replace(text.find(key), key.size(), "\"created\": 0");
    writeProjectFile(project.descriptorFile(), text);
    const auto reloaded = orvane::Project::load(project.descriptorFile());
    ASSERT_TRUE(reloaded.has_value());
    // A copy that can be changed, since `reloaded` is const and the dialog writes to the project
    // it is given.
    orvane::Project old = *reloaded;
    const ProjectSettingsDialog dialog(old, nullptr);
    EXPECT_EQ(fieldText(dialog, "Created"), "Unknown");
}

TEST_F(ProjectSettingsDialogTest, SavesTrimmedNameDescriptionAndSceneAndCloses)
{
    writeProjectFile(project.contentDir() / "Other.oscene", "{}");
    ProjectSettingsDialog dialog(project, nullptr);
    // The two texts are treated differently: the name loses its outer spaces, while the
    // description keeps its spaces and its line break exactly as typed.
    dialog.findChild<QLineEdit*>()->setText("  Space Game  ");
    dialog.findChild<QPlainTextEdit*>()->setPlainText(" Two\nlines ");
    dialog.findChild<QComboBox*>()->setCurrentText("Content/Other.oscene");
    pressSave(dialog);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(project.name(), "Space Game");
    EXPECT_EQ(project.description(), " Two\nlines ");
    EXPECT_EQ(project.defaultScene(), "Content/Other.oscene");
    // Loading the descriptor again shows that the values reached the file and not just the object
    // in memory.
    const auto reloaded = orvane::Project::load(project.descriptorFile());
    ASSERT_TRUE(reloaded.has_value());
    EXPECT_EQ(reloaded->name(), "Space Game");
    EXPECT_EQ(reloaded->description(), " Two\nlines ");
    EXPECT_EQ(reloaded->defaultScene(), "Content/Other.oscene");
}

// The descriptor is another program's file too (the other tool's Project Settings,
// version control): the dialog shows what the file holds when it opens, and Save
// writes only what the user changed in it over what the file holds then.
TEST_F(ProjectSettingsDialogTest, SaveKeepsWhatAnotherWriterChangedAndTheUserDidNot)
{
    // Loads a second Project from the same descriptor and saves it, so the fixture's `project`
    // does not take part in the change, as when another program writes the file.
    const auto writeElsewhere = [&](const char* description, const char* scene) {
        orvane::Project theirs = orvane::Project::load(project.descriptorFile()).value();
        theirs.setDescription(description);
        theirs.setDefaultScene(scene);
        ASSERT_TRUE(theirs.save().has_value());
    };
    writeElsewhere("before the dialog", "Content/Scenes/Main.oscene");
    ProjectSettingsDialog dialog(project, nullptr);
    EXPECT_EQ(dialog.findChild<QPlainTextEdit*>()->toPlainText(), "before the dialog");

    // Between opening and saving, the file gets a new description and scene while the user edits
    // just the name. The result must combine them: the name from the dialog, the other two from
    // the file.
    writeElsewhere("while the dialog was open", "Content/Scenes/Theirs.oscene");
    dialog.findChild<QLineEdit*>()->setText("Renamed");
    pressSave(dialog);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const orvane::Project written = orvane::Project::load(project.descriptorFile()).value();
    EXPECT_EQ(written.name(), "Renamed");
    EXPECT_EQ(written.description(), "while the dialog was open");
    EXPECT_EQ(written.defaultScene(), "Content/Scenes/Theirs.oscene");
    // The object in memory must take over the other writer's description too, or it would differ
    // from the file just written.
    EXPECT_EQ(project.name(), "Renamed");
    EXPECT_EQ(project.description(), "while the dialog was open");
}

TEST_F(ProjectSettingsDialogTest, RefusesABadNameAndLeavesTheProjectUntouched)
{
    const std::string before = descriptorText();
    ProjectSettingsDialog dialog(project, nullptr);
    // The dialog has to be shown, because isVisible() afterwards is how the test knows that the
    // refusal left it open.
    dialog.show();
    dialog.findChild<QLineEdit*>()->setText("a.b");
    // A valid change beside the bad name: if the dialog applied its fields before checking the
    // name, this text would turn up in the project.
    dialog.findChild<QPlainTextEdit*>()->setPlainText("changed");
    auto answer = orvane::test::answerMessageBox(QMessageBox::Ok);
    pressSave(dialog);
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(project.name(), "Game");
    EXPECT_EQ(project.description(), "");
    EXPECT_EQ(descriptorText(), before);
}

TEST_F(ProjectSettingsDialogTest, AFailedSaveShowsTheErrorAndPutsThePreviousValuesBack)
{
    const std::string before = descriptorText();
    // A descriptor its user marked read-only: every write fails, also for root.
    std::filesystem::permissions(project.descriptorFile(), std::filesystem::perms::owner_read);
    ProjectSettingsDialog dialog(project, nullptr);
    dialog.show();
    dialog.findChild<QLineEdit*>()->setText("Renamed");
    dialog.findChild<QPlainTextEdit*>()->setPlainText("new text");
    QString boxTitle;
    // Prepared before Save is pressed, since the box blocks pressSave until it is closed. The
    // title is read inside the callback, while the box still exists, and the empty string reports
    // no problem.
    orvane::test::DialogAnswer answer("Save failed box", orvane::test::DialogAnswer::Source::Modal,
                                      [&boxTitle](QWidget& widget) {
                                          boxTitle = widget.windowTitle();
                                          widget.close();
                                          return std::string();
                                      });
    pressSave(dialog);
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(boxTitle, "Save failed");
    EXPECT_TRUE(dialog.isVisible());
    // Both sides are checked: the object is back at its old values and the descriptor's bytes are
    // unchanged, so the two still agree.
    EXPECT_EQ(project.name(), "Game");
    EXPECT_EQ(project.description(), "");
    EXPECT_EQ(project.defaultScene(), "Content/Scenes/Main.oscene");
    EXPECT_EQ(descriptorText(), before);
}

TEST_F(ProjectSettingsDialogTest, CancelLeavesTheProjectAsItWas)
{
    ProjectSettingsDialog dialog(project, nullptr);
    dialog.findChild<QLineEdit*>()->setText("Other");
    // Typed text stays in the field until Save, so Cancel has nothing to undo in the project.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(project.name(), "Game");
}

} // namespace
} // namespace orvane::app
