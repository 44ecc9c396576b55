// The editor window's Export Game command over a real project and a small fake editor
// installation, offscreen: the dialog's platform list and Export button, the save
// question before it, the scripts checks (a missing library, a build still running), a
// real export and its report (with what it left out), and the report texts by host
// and target platform.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/ScriptBuilder.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Files.h>
#include <orvane/test/SettingsSandbox.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "ExportReport.h"

namespace orvane::editor {
namespace {

using orvane::test::DialogAnswer;

using BoxSeen = orvane::test::SeenBox;

// Works the export dialog when it opens; `fill` returns whether to press Export.
DialogAnswer answerExportDialog(std::function<bool(QDialog&)> fill)
{
    // The callback answers with text: an empty string means the dialog was handled, anything else
    // says what went wrong. `fill` is captured by value because the callback runs later, when the
    // dialog opens, after this function has returned.
    return DialogAnswer("the export dialog", DialogAnswer::Source::Modal, [fill](QWidget& widget) {
        auto* dialog = qobject_cast<QDialog*>(&widget);
        // A QMessageBox is itself a QDialog, so the cast alone would also accept the save question
        // or a report. The null test has to stay first, as the later operands read through the
        // pointer.
        if (dialog == nullptr || qobject_cast<QMessageBox*>(dialog) != nullptr ||
            dialog->windowTitle() != "Export Game") {
            return std::string("another window appeared");
        }
        if (fill(*dialog)) {
            // Pressing the real button instead of calling accept() keeps the dialog's own rules in
            // play: a disabled button ignores click(), so an export without a folder would not
            // slip through.
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        } else {
            dialog->reject();
        }
        return std::string();
    });
}

// Fixture with a real empty project, a fake installation that can export for Linux only, and a
// window over both. A test first sets up its answers, then calls exportGame(), then reads what the
// answers saw.
class GameExportTest : public orvane::test::WindowTest {
protected:
    // The checks in here are EXPECT, as googletest's ASSERT macros return from the function and
    // cannot be used in a constructor.
    GameExportTest()
    {
        auto project = Project::create(dir_.path() / "Demo", "Demo", ProjectTemplate::Empty);
        EXPECT_TRUE(project.has_value());
        // Read before the project is moved into the window below; afterwards the local object no
        // longer holds it.
        root_ = project->rootDir();
        install_ = dir_.path() / "Install";
        // The file's content is a placeholder. The export copies it, and the tests look only at
        // whether it arrives under bin.
        writeFile(install_ / "bin" / "orvane-editor", "player");
        window_ = std::make_unique<EditorWindow>(app_, std::move(*project));
        // Has to be set before the first export, so that the platform list and the copied files
        // come from the fake installation.
        window_->exportInstallRoot = install_;
    }

    // Creates the parent folders first, so callers can name a file several levels below anything
    // that exists, such as Saved/ScriptBuild/bin/game.so.
    static void writeFile(const std::filesystem::path& file, std::string_view bytes)
    {
        std::filesystem::create_directories(file.parent_path());
        orvane::test::writeFileBytes(file, bytes);
    }

    // May be called between two exports: the dialog looks at the installation again each time it
    // opens, and then lists Windows as enabled.
    void addWindowsSupport()
    {
        writeFile(install_ / "platforms" / "windows-x64" / "bin" / "orvane-editor.exe", "player");
    }

    // Finds the command by its visible text and runs it as the menu would. The ASSERTs leave only
    // this function, so a caller carries on after a failure here; its own answered() checks then
    // fail too.
    void exportGame()
    {
        QAction* command = nullptr;
        for (QAction* action : window_->findChildren<QAction*>()) {
            // The ellipsis is one character, not three full stops, and must match the menu text
            // exactly.
            if (action->text() == "Export Game…") {
                command = action;
            }
        }
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        // The dialogs open inside this call, so their answers must already be waiting. Callers
        // read the results straight after it.
        command->trigger();
    }

    // Exports for Linux into `folder` and keeps what the box after it said.
    BoxSeen exportForLinux(const std::filesystem::path& folder)
    {
        // Filled through a reference while the command runs, so it is declared before the answer
        // that writes to it and outlives it.
        BoxSeen seen;
        auto dialog = answerExportDialog(exportTo(folder, "Linux"));
        auto box = orvane::test::answerMessageBox(QMessageBox::Ok, seen);
        exportGame();
        EXPECT_TRUE(dialog.answered());
        EXPECT_TRUE(box.answered());
        return seen;
    }

    // Fills the folder, chooses the platform entry reading `label` and exports.
    static std::function<bool(QDialog&)> exportTo(const std::filesystem::path& folder, const QString& label)
    {
        // Both values are copied into the function, as it runs after the caller's temporaries,
        // such as a path built in the call, are gone.
        return [folder, label](QDialog& dialog) {
            auto* platforms = dialog.findChild<QComboBox*>("exportPlatform");
            // findText() matches the whole text. Without addWindowsSupport() the entry reads
            // "Windows (add its build support…)", so "Windows" would give -1 and leave nothing
            // selected.
            platforms->setCurrentIndex(platforms->findText(label));
            dialog.findChild<QLineEdit*>("exportFolder")->setText(QString::fromStdString(folder.string()));
            return true;
        };
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The settings sandbox is in place before the app context, and the window goes first,
    // while the context and the folders it was given still exist.
    orvane::test::SettingsSandbox settings_;
    orvane::test::TempDir dir_;
    app::AppContext app_{app::AppOptions{}};
    std::filesystem::path root_;
    std::filesystem::path install_;
    std::unique_ptr<EditorWindow> window_;
};

// Opens the dialog three times and cancels each time, so nothing is ever exported: once with the
// host platform alone, once with Windows added, once to work the folder box.
TEST_F(GameExportTest, DialogListsMissingPlatformsDisabledAndExportsOnlyWithAFolder)
{
    struct Seen {
        QStringList texts;
        QStringList ids;
        QList<bool> enabled;
    };
    const auto look = [](Seen& seen) {
        // Keeps a reference to `seen`, so the Seen object has to live outside the block that holds
        // the answer.
        return [&seen](QDialog& dialog) {
            auto* platforms = dialog.findChild<QComboBox*>("exportPlatform");
            // QComboBox has no getter for whether an entry is enabled; that state is kept in its
            // item model.
            auto* model = qobject_cast<QStandardItemModel*>(platforms->model());
            for (int i = 0; i < platforms->count(); ++i) {
                seen.texts << platforms->itemText(i);
                seen.ids << platforms->itemData(i).toString();
                seen.enabled << model->item(i)->isEnabled();
            }
            return false;
        };
    };
    Seen hostOnly;
    {
        // The block ends this answer before the next one is made, so two of them never wait for
        // the same dialog.
        auto dialog = answerExportDialog(look(hostOnly));
        exportGame();
        EXPECT_TRUE(dialog.answered());
    }
    EXPECT_EQ(hostOnly.texts, (QStringList{"Linux", "Windows (add its build support in the Orvane Hub)"}));
    EXPECT_EQ(hostOnly.ids, (QStringList{"linux-x64", ""}));
    EXPECT_EQ(hostOnly.enabled, (QList<bool>{true, false}));

    addWindowsSupport();
    Seen both;
    {
        auto dialog = answerExportDialog(look(both));
        exportGame();
        EXPECT_TRUE(dialog.answered());
    }
    EXPECT_EQ(both.texts, (QStringList{"Linux", "Windows"}));
    EXPECT_EQ(both.ids, (QStringList{"linux-x64", "windows-x64"}));

    // The Export button follows the folder text; Browse fills it from the chooser.
    const auto chosen = dir_.path() / "Chosen";
    // Must exist before the chooser is asked for it, and the is_empty() check at the end throws
    // for a missing path.
    std::filesystem::create_directory(chosen);
    const QString chosenText = QString::fromStdString(chosen.string());
    orvane::test::SeenFileDialog chooser;
    {
        auto dialog = answerExportDialog([&](QDialog& dialog) {
            QPushButton* exportButton = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            auto* folder = dialog.findChild<QLineEdit*>("exportFolder");
            EXPECT_EQ(exportButton->text(), "Export");
            EXPECT_FALSE(exportButton->isEnabled());
            EXPECT_EQ(folder->placeholderText(), "An empty or new folder");
            // The box is not empty now, yet the button must stay disabled: blanks do not count as
            // a folder.
            folder->setText("   ");
            EXPECT_FALSE(exportButton->isEnabled()) << "spaces only";
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                if (button->text() == "Browse…") {
                    // Set up before the click, because the chooser opens and closes within
                    // click(). If no Browse button were found, the loop would pass quietly and the
                    // folder text check after it would fail.
                    const auto pickFolder = orvane::test::answerFileDialog(chosenText, &chooser);
                    button->click();
                    EXPECT_TRUE(pickFolder.answered());
                }
            }
            EXPECT_EQ(folder->text(), chosenText);
            EXPECT_TRUE(exportButton->isEnabled());
            // One label that is both muted and word-wrapped is enough; the others may look as they
            // like.
            bool mutedNote = false;
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                mutedNote = mutedNote || (label->property("muted").toBool() && label->wordWrap());
            }
            EXPECT_TRUE(mutedNote);
            return false;
        });
        exportGame();
        EXPECT_TRUE(dialog.answered());
    }
    EXPECT_EQ(chooser.title, "Export Game To (an empty folder)");
    EXPECT_TRUE(std::filesystem::is_empty(chosen)) << "cancelled";
}

TEST_F(GameExportTest, ExportIntoAnEmptyFolderReportsTheStartScript)
{
    // Not created here, so the first export also shows that a new folder is accepted and made.
    const auto out = dir_.path() / "Out";
    const BoxSeen report = exportForLinux(out);
    EXPECT_EQ(report.icon, QMessageBox::Information);
    EXPECT_EQ(
        report.text,
        QString("Exported for Linux. Start the game with %1.").arg(QString::fromStdString((out / "run.sh").string())));
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "bin" / "orvane-editor"));
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "Game" / "Content" / "Scenes" / "Main.oscene"));

    // The same folder again is not empty any more: the export's own message says so.
    const BoxSeen failure = exportForLinux(out);
    EXPECT_EQ(failure.icon, QMessageBox::Critical);
    EXPECT_TRUE(failure.text.contains("not empty")) << failure.text.toStdString();
}

// Return in the Folder box exports, as the Export button would; the folder chooser of
// the Browse button beside it stays shut (the report's answer would meet it instead).
TEST_F(GameExportTest, ReturnInTheFolderBoxExports)
{
    const auto out = dir_.path() / "Out";
    // Does not use answerExportDialog(), which would press Export itself and so hide whether
    // Return works.
    DialogAnswer dialog("the export dialog", DialogAnswer::Source::Modal, [&out](QWidget& widget) {
        auto* folder = widget.findChild<QLineEdit*>("exportFolder");
        if (folder == nullptr) {
            return std::string("another window appeared");
        }
        folder->setText(QString::fromStdString(out.string()));
        // In a QDialog the button that Return presses can change with the focus, so the box gets
        // the focus first, as it would when a user types in it.
        folder->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(folder, Qt::Key_Return);
        // keyClick() delivers the key before it returns, so a dialog that is still visible here
        // did not react to it.
        return widget.isVisible() ? std::string("Return left the dialog open") : std::string();
    });
    BoxSeen report;
    auto box = orvane::test::answerMessageBox(QMessageBox::Ok, report);
    exportGame();
    EXPECT_TRUE(dialog.answered());
    EXPECT_TRUE(box.answered());
    EXPECT_EQ(report.icon, QMessageBox::Information) << report.text.toStdString();
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "Game" / "Content" / "Scenes" / "Main.oscene"));
}

TEST_F(GameExportTest, TheReportNamesWhatTheExportLeftOut)
{
    // A pipe is neither file, folder nor link. It also must not be opened to find that out, as
    // reading a pipe without a writer blocks. Content/pipe in the project is reported as
    // Game/Content/pipe, its place in the export.
    ASSERT_EQ(::mkfifo((root_ / "Content" / "pipe").c_str(), 0600), 0);
    const BoxSeen report = exportForLinux(dir_.path() / "Out");
    // The export still succeeds; what was left out only raises the report from information to a
    // warning.
    EXPECT_EQ(report.icon, QMessageBox::Warning);
    EXPECT_TRUE(report.text.endsWith(QString::fromUtf8("\n\n"
                                                       "Left out of the export, as only files, folders and links are "
                                                       "copied:\n\u2022 Game/Content/pipe: a named pipe")))
        << report.text.toStdString();
}

TEST_F(GameExportTest, ScriptsMustBeBuiltForTheHostButNotForAnotherPlatform)
{
    addWindowsSupport();
    // No build starts by itself while the test looks at the missing library.
    auto* builder = window_->findChild<app::ScriptBuilder*>();
    ASSERT_NE(builder, nullptr);
    builder->setWatching(false);
    // A source file with no built library beside it. The next test places one at
    // Saved/ScriptBuild/bin/game.so; here it is absent, so the Linux export is refused.
    writeFile(root_ / "Scripts" / "Player.cpp", "// a behaviour\n");
    BoxSeen refusal;
    {
        auto dialog = answerExportDialog(exportTo(dir_.path() / "Linux", "Linux"));
        auto box = orvane::test::answerMessageBox(QMessageBox::Ok, refusal);
        exportGame();
        EXPECT_TRUE(box.answered());
    }
    EXPECT_EQ(refusal.icon, QMessageBox::Warning);
    EXPECT_EQ(refusal.text, "Build the scripts first (Scripts > Build Scripts).");
    // The refusal comes before the target folder is made, so nothing has to be cleaned up.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "Linux"));

    // No library is needed for Windows; the export notes that C++ is left out.
    BoxSeen report;
    {
        auto dialog = answerExportDialog(exportTo(dir_.path() / "Windows", "Windows"));
        auto box = orvane::test::answerMessageBox(QMessageBox::Ok, report);
        exportGame();
        EXPECT_TRUE(box.answered());
    }
    EXPECT_EQ(report.icon, QMessageBox::Warning) << "a note makes the report a warning";
    // The start file differs by target: run.sh for Linux, but the project's name with .bat for
    // Windows, here Demo.bat. Only the beginning is compared, as the notes follow after a blank
    // line.
    const QString start = QString("Exported for Windows. Start the game with %1.\n\n")
                              .arg(QString::fromStdString((dir_.path() / "Windows" / "Demo.bat").string()));
    EXPECT_TRUE(report.text.startsWith(start)) << report.text.toStdString();
    EXPECT_TRUE(report.text.contains("C++ behaviours are not included")) << report.text.toStdString();
}

TEST_F(GameExportTest, AHostExportWaitsForARunningScriptBuild)
{
    auto* builder = window_->findChild<app::ScriptBuilder*>();
    ASSERT_NE(builder, nullptr);
    // With watching off, the build() call below is the only thing that starts a build.
    builder->setWatching(false);
    writeFile(root_ / "Scripts" / "Player.cpp", "// a behaviour\n");
    // With a library present the missing-library check has nothing to refuse, so the running build
    // is the one reason left.
    writeFile(root_ / "Saved" / "ScriptBuild" / "bin" / "game.so", "an earlier library");
    builder->build();
    ASSERT_TRUE(builder->busy()) << "cmake runs as a child process";
    BoxSeen refusal;
    {
        auto dialog = answerExportDialog(exportTo(dir_.path() / "Out", "Linux"));
        auto box = orvane::test::answerMessageBox(QMessageBox::Ok, refusal);
        exportGame();
        EXPECT_TRUE(box.answered());
    }
    EXPECT_EQ(refusal.icon, QMessageBox::Warning);
    EXPECT_EQ(refusal.text, "Wait for the script build to finish, then export.");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "Out"));
}

TEST_F(GameExportTest, TheSaveQuestionDecidesWhichSceneIsExported)
{
    const auto sceneFile = std::filesystem::path(window_->scenePath().toStdString());
    // Read before any edit, as the reference for what an export without saving must contain.
    const std::string onDisk = orvane::test::readFileBytes(sceneFile);
    // Edits through the context, which marks the scene as changed; without that the save question
    // would not appear.
    const auto rename = [&](const char* name) {
        window_->context().edit("Rename", [name](Scene& scene) { scene.setName(name); });
    };
    const auto exported = [](const std::filesystem::path& out) {
        return orvane::test::readFileBytes(out / "Game" / "Content" / "Scenes" / "Main.oscene");
    };

    rename("Unsaved");
    {
        // The three answers are listed in the order their windows appear: save question, export
        // dialog, report. Checking the last is enough, as the command gets there only after the
        // first two have closed.
        auto question = orvane::test::answerMessageBox(QMessageBox::No);
        auto dialog = answerExportDialog(exportTo(dir_.path() / "No", "Linux"));
        auto report = orvane::test::answerMessageBox(QMessageBox::Ok);
        exportGame();
        EXPECT_TRUE(report.answered());
    }
    EXPECT_EQ(exported(dir_.path() / "No"), onDisk) << "No exports the file as it is";
    EXPECT_TRUE(window_->context().isDirty());

    {
        // The No above left the scene unsaved, so the question comes again without a new edit.
        auto question = orvane::test::answerMessageBox(QMessageBox::Yes);
        auto dialog = answerExportDialog(exportTo(dir_.path() / "Yes", "Linux"));
        auto report = orvane::test::answerMessageBox(QMessageBox::Ok);
        exportGame();
        EXPECT_TRUE(report.answered());
    }
    EXPECT_NE(exported(dir_.path() / "Yes").find("Unsaved"), std::string::npos) << "Yes saves first";
    EXPECT_FALSE(window_->context().isDirty());

    // A save that fails ends the command: no dialog, nothing exported.
    rename("Lost");
    // Puts a plain file where the Scenes folder was, so the save can neither write the scene nor
    // create the folder again. writeFile() still works, since the Content folder above it remains.
    std::filesystem::remove_all(sceneFile.parent_path());
    writeFile(sceneFile.parent_path(), "a file where the folder was");
    bool dialogShown = false;
    QTimer guard;
    // Should the export dialog open after all, this notes it and closes it, so the test fails
    // instead of hanging in a modal dialog. Message boxes are skipped, because the answers below
    // deal with them.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && qobject_cast<QMessageBox*>(dialog) == nullptr) {
            dialogShown = true;
            dialog->reject();
        }
    });
    // Started before the command, as its ticks arrive only while the command's message boxes run
    // their event loops.
    guard.start(20);
    {
        auto question = orvane::test::answerMessageBox(QMessageBox::Yes);
        // The scene file went with its folder: the user says to write it there again.
        auto here = orvane::test::answerMessageBox(QStringLiteral("Save Here"));
        auto failure = orvane::test::answerMessageBox(QMessageBox::Ok);
        exportGame();
        EXPECT_TRUE(failure.answered());
    }
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(window_->context().isDirty());
}

// Calls the report function directly, with no window or files, so Windows hosts can be checked on
// any machine.
TEST(ExportReport, TheFirstStartHintDependsOnHostAndTargetOnly)
{
    const QString hint =
        "\n\nOn Linux, start it with \"sh run.sh\" the first time (Windows drops the executable flag).";
    // The hint appears just for a Windows host with a Linux target, whatever the processor:
    // windows-arm64 to linux-arm64 has it, linux-x64 to linux-x64 does not. The last row shows
    // that a platform without a display name is reported by its id.
    const struct {
        const char* host;
        const char* target;
        const char* label;
        bool hint;
    } rows[] = {
        {"windows-x64", "linux-x64", "Linux", true},      {"windows-arm64", "linux-arm64", "Linux", true},
        {"linux-x64", "linux-x64", "Linux", false},       {"linux-x64", "windows-x64", "Windows", false},
        {"windows-x64", "windows-x64", "Windows", false}, {"windows-x64", "macos-arm64", "macos-arm64", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.host) + " -> " + row.target);
        const QString report = exportReport(row.host, row.target, "/g/run.sh", {});
        EXPECT_EQ(report, QString("Exported for %1. Start the game with /g/run.sh.").arg(row.label) +
                              (row.hint ? hint : QString()));
    }
    // Notes follow the first sentence in the order given, each after a blank line.
    EXPECT_EQ(exportReport("linux-x64", "linux-x64", "/g/run.sh", {"first", "second"}),
              "Exported for Linux. Start the game with /g/run.sh.\n\nfirst\n\nsecond");
}

} // namespace
} // namespace orvane::editor
