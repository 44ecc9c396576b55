// The new-project dialog offscreen: what it refuses and why, what it creates, and a
// creation that fails after all. Previews need a renderer; here there is none (no
// Vulkan driver), which the dialog must survive with its placeholders.

#include <orvane/hub/NewProjectDialog.h>

#include <filesystem>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Preferences.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/project/Project.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Files.h>
#include <orvane/test/QStringPrinter.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "FindButton.h"
#include "NoVulkanDriver.h"

namespace orvane::app {
namespace {

// Drives NewProjectDialog through its own child widgets and judges it by what it shows, what it
// returns and what lands on disk. The fixture supplies a temporary projects folder, saved as the
// preferred location, and a context built while the Vulkan loader finds no driver. A test builds
// the dialog on that context, picks its widgets out with fields(), and then checks message and
// button together with expectState() or clicks through to a creation. The widget pointers belong
// to the dialog and are good only while it lives.
const QString kNameRule = QStringLiteral("Name may contain letters, digits, spaces, '-' and '_' (max 64).");
const QString kNotEmpty = QStringLiteral("A non-empty folder with this name already exists.");

class NewProjectDialogTest : public orvane::test::WindowTest {
protected:
    // The members, context included, are already built when this body runs, so the folder is saved
    // after the context exists. The first test relies on a dialog built later still picking it up.
    NewProjectDialogTest()
    {
        Preferences preferences;
        preferences.projectsDirectory = location();
        preferences.save();
    }

    QString location() const { return QString::fromStdString(folder.path().string()); }

    struct Fields {
        QLineEdit* name;
        QLineEdit* location;
        QLabel* error;
        QLabel* path;
        QPushButton* create;
    };

    // Name comes before location in child order, which is all that tells the two edits apart here.
    // The path label is known by its opening words, so call this once the dialog has filled it in.
    // A label or button that is not found stays null.
    static Fields fields(const NewProjectDialog& dialog)
    {
        const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
        Fields found{edits.at(0), edits.at(1), nullptr, nullptr, nullptr};
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->property(theme::kError).toBool()) {
                found.error = label;
            } else if (label->text().startsWith("Will be created in")) {
                found.path = label;
            }
        }
        found.create = findButton(dialog, QStringLiteral("Create Project"));
        return found;
    }

    // Refused with `error`, or accepted when it is empty.
    static void expectState(const Fields& f, const QString& error)
    {
        EXPECT_EQ(f.error->text(), error);
        EXPECT_EQ(f.create->isEnabled(), error.isEmpty());
    }

    // Declaration order matters: the driver variables must be set before the context is built, and
    // since members go in reverse order they stay set until it is gone. The folder outlives both.
    test::TempDir folder;
    NoVulkanDriver noDriver;
    AppContext context{AppOptions{}};
};

TEST_F(NewProjectDialogTest, StartsWithTheBasicTemplateANameAndThePreferredLocation)
{
    NewProjectDialog dialog(context);
    const Fields f = fields(dialog);
    const auto* list = dialog.findChild<QListWidget*>();
    // Stops here on a wrong count, because item(1) gives null for a row the list lacks.
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toInt(), static_cast<int>(ProjectTemplate::Basic));
    EXPECT_FALSE(list->item(1)->icon().isNull());
    EXPECT_EQ(f.name->text(), "MyProject");
    EXPECT_EQ(f.location->text(), location());
    EXPECT_EQ(f.path->text(), "Will be created in  " + location() + "/MyProject");
    expectState(f, {});
}

TEST_F(NewProjectDialogTest, RefusesWhatCreationWouldRefuseAndSaysWhy)
{
    test::TempDir other;
    const QString otherPath = QString::fromStdString(other.path().string());
    std::filesystem::create_directories(other / "Empty");
    std::filesystem::create_directories(other / "Full");
    test::writeFileBytes(other / "Full" / "notes.txt", "x");
    std::filesystem::create_directories(other / "Hidden");
    test::writeFileBytes(other / "Hidden" / ".directory", "x");
    struct Case {
        const char* name;
        QString nameText;
        QString locationText;
        QString error;
    };
    // The limit is tried on both sides: 65 letters are refused, while 60 letters plus the four
    // characters of " -_1" make 64 and pass. Outer blanks do not count, so three blanks are no
    // location at all.
    const Case cases[] = {
        {"empty name", "", otherPath, kNameRule},
        {"65 characters", QString(65, u'a'), otherPath, kNameRule},
        {"64 characters of every kind", QString(60, u'a') + " -_1", otherPath, {}},
        {"a dot", "my.game", otherPath, kNameRule},
        {"a slash", "my/game", otherPath, kNameRule},
        {"blanks around the name", "  Game  ", otherPath, {}},
        {"no location", "Game", "   ", "Choose a location."},
        {"relative location", "Game", "projects/here", "Use a full folder path for the location."},
        {"existing empty folder", "Empty", otherPath, {}},
        {"folder with a visible file", "Full", otherPath, kNotEmpty},
        {"folder with hidden files only", "Hidden", "  " + otherPath + "  ", {}},
    };
    // One dialog takes all the rows in turn, so an accepted row also proves that the message of a
    // refused one before it is cleared.
    NewProjectDialog dialog(context);
    const Fields f = fields(dialog);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.name->setText(c.nameText);
        f.location->setText(c.locationText);
        expectState(f, c.error);
        EXPECT_EQ(f.path->text(),
                  "Will be created in  " +
                      QDir::toNativeSeparators(QDir(c.locationText.trimmed()).filePath(c.nameText.trimmed())));
    }
}

TEST_F(NewProjectDialogTest, CreatesTheProjectWithoutAThumbnailWhenThereIsNoRenderer)
{
    NewProjectDialog dialog(context);
    dialog.show();
    QTest::qWait(20); // the deferred previews find no renderer
    // Confirms the premise: with a renderer, the missing thumbnail below would mean something
    // else.
    EXPECT_EQ(context.renderer(), nullptr);
    const Fields f = fields(dialog);
    f.name->setText(QStringLiteral("  Space Game "));
    dialog.findChild<QListWidget*>()->setCurrentRow(4);
    // The click returns only when creation is over, so result and files are checked without
    // waiting.
    f.create->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const std::filesystem::path project = folder / "Space Game";
    EXPECT_EQ(dialog.createdDescriptor().toStdString(), (project / "Space Game.orvane").string());
    EXPECT_TRUE(std::filesystem::is_regular_file(project / "Space Game.orvane"));
    EXPECT_FALSE(std::filesystem::exists(project / "Saved" / "Thumbnail.png"));
    auto loaded = Project::load(project);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->name(), "Space Game");
}

// Return in either field creates the project, as Create Project would; it never
// opens the folder chooser of the Browse button beside the location.
TEST_F(NewProjectDialogTest, ReturnInAFieldCreatesTheProject)
{
    struct Case {
        const char* name;
        // A member pointer rather than a widget, since each pass builds a new dialog with new
        // edits.
        QLineEdit* Fields::*field;
    };
    const Case cases[] = {{"Name", &Fields::name}, {"Location", &Fields::location}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::NoDialog noChooser;
        NewProjectDialog dialog(context);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        const Fields f = fields(dialog);
        // The case name doubles as the project name, giving each pass a folder of its own; with a
        // shared name the second pass would meet a non-empty folder and be refused.
        f.name->setText(QString::fromLatin1(c.name));
        QLineEdit* field = f.*c.field;
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / c.name / (std::string(c.name) + ".orvane")));
    }
}

TEST_F(NewProjectDialogTest, AFailedCreationShowsItsErrorAndKeepsTheDialogOpen)
{
    // Hidden files pass the dialog's check but not the project's own.
    std::filesystem::create_directories(folder / "Taken");
    test::writeFileBytes(folder / "Taken" / ".hidden", "x");
    NewProjectDialog dialog(context);
    dialog.show();
    const Fields f = fields(dialog);
    f.name->setText(QStringLiteral("Taken"));
    // The hidden file must get past the dialog's check, or the click below would do nothing and
    // test nothing.
    ASSERT_TRUE(f.create->isEnabled());
    // Set up before the click, because the box opens and is answered while click() is still
    // running.
    auto ok = test::answerMessageBox(QMessageBox::Ok);
    f.create->click();
    EXPECT_TRUE(ok.answered());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.createdDescriptor().isEmpty());
    EXPECT_EQ(f.name->text(), "Taken");
    EXPECT_FALSE(std::filesystem::exists(folder / "Taken" / "Taken.orvane"));
}

} // namespace
} // namespace orvane::app
