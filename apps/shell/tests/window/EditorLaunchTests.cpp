// The hub's launching of installed editors: fake editors (scripts under a temporary
// install root) record the arguments, working folder and session password they were
// started with, so the tests see exactly what a child process would get.

#include <chrono>
#include <filesystem>
#include <string>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/launcher/EditorInstaller.h>
#include <orvane/project/Project.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/MarkupName.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestApplication.h>
#include <orvane/test/WindowTest.h>

#include <orvane/hub/HubWindow.h>

#include "Application.h"

namespace orvane::app {
namespace {

namespace fs = std::filesystem;

// What a started fake editor wrote: its working folder, one line per argument, and
// whether and how ORVANE_SESSION_PASSWORD was set.
std::string waitForRecord(const fs::path& record)
{
    // The fake editor writes to a ".part" file and renames it when done, so once the record exists
    // it is complete. The wait keeps serving Qt events and gives up after 10 s.
    const bool written = QTest::qWaitFor([&] { return fs::exists(record); }, 10000);
    EXPECT_TRUE(written) << "the editor did not start";
    // A timeout yields an empty string, so the caller's comparison fails too instead of reading a
    // file that is not there.
    return written ? orvane::test::readFileBytes(record) : std::string();
}

// Answers the next message box by its button, keeping its text for the test.
orvane::test::DialogAnswer answerAndRead(const QString& button, QString& text)
{
    // The handler returns an empty string when it dealt with the box and otherwise the reason it
    // could not. It keeps a reference to `text`, so the caller's string must outlive the returned
    // object.
    return orvane::test::DialogAnswer("message box", orvane::test::DialogAnswer::Source::Modal,
                                      [button, &text](QWidget& widget) -> std::string {
                                          auto* box = qobject_cast<QMessageBox*>(&widget);
                                          if (box == nullptr) {
                                              return "not a message box";
                                          }
                                          // Read before the click, which may end the box. Title
                                          // and text are joined by "|" so that one comparison
                                          // covers both.
                                          text = box->windowTitle() + "|" + box->text();
                                          for (QAbstractButton* candidate : box->buttons()) {
                                              // Drops the mnemonic marker, so a button labelled
                                              // "&Open" matches "Open". text() returns a copy and
                                              // the button keeps its label.
                                              if (candidate->text().remove('&') == button) {
                                                  candidate->click();
                                                  return {};
                                              }
                                          }
                                          return "no button " + button.toStdString();
                                      });
}

// Members are built in the order they are declared: the temporary folder, the two variables that
// point into it, then the context and the application. Moving the variables below the context
// would let it start with the real user's folders.
class EditorLaunchTest : public orvane::test::WindowTest {
protected:
    EditorLaunchTest() : application(context)
    {
        application.setExternalEditors(true);
        // Asked for in the constructor body, when the redirected environment is already in place.
        root = toPath(launcher::EditorInstaller::defaultInstallRoot());
    }

    // <root>/<version> with its install record and a script that records its start.
    fs::path installEditor(const std::string& version, bool executable = true)
    {
        // This local `folder` hides the fixture's temporary folder of the same name.
        const fs::path folder = root / version;
        const fs::path record = folder / "started.txt";
        fs::create_directories(folder / "bin");
        // The record's version is the folder's name. The digest is only 64 hex digits long in
        // form; it is not computed from the script.
        orvane::test::writeFileBytes(
            folder / "orvane-install.json",
            R"({"executable": "bin/orvane-editor", "installedAt": "2024-05-01T12:30:00Z", "sha256": ")" +
                std::string(64, 'b') +
                R"(", "source": "https://releases.example.com/x.zip", "update": "full", "version": ")" + version +
                R"("})");
        // The "+set" expansion tells an unset variable from an empty one: unset gives "password
        // :", empty gives "password set:", and "pw" gives "password set:pw". Each argument takes a
        // line of its own, so one split at a space would show as two. The record path stands in
        // single quotes and must not contain one.
        orvane::test::writeFileBytes(
            folder / "bin" / "orvane-editor",
            "#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; echo \"password ${ORVANE_SESSION_PASSWORD+set}:"
            "${ORVANE_SESSION_PASSWORD}\"; } > '" +
                record.string() + ".part'\nmv '" + record.string() + ".part' '" + record.string() + "'\n");
        // With 0644 the install is complete and can be found, but the system refuses to execute
        // it.
        fs::permissions(folder / "bin" / "orvane-editor", executable ? fs::perms(0755) : fs::perms(0644));
        return record;
    }

    // A project saved with `version` ("" for none).
    fs::path projectSavedWith(const std::string& version)
    {
        // The project is created normally and its descriptor then edited as text, so apart from
        // the version it stays as the engine wrote it.
        auto project = Project::create(folder / "Game", "Game", ProjectTemplate::Empty);
        EXPECT_TRUE(project.has_value());
        std::string text = orvane::test::readFileBytes(project->descriptorFile());
        const std::string key = "\"engineVersion\": \"" + project->engineVersion() + "\"";
        // The key must match the descriptor's spacing exactly; if it were not found, replace would
        // throw std::out_of_range. `version` goes in unescaped, so a caller whose version holds
        // quotes must escape them for JSON first.
        text.replace(text.find(key), key.size(), "\"engineVersion\": \"" + version + "\"");
        orvane::test::writeFileBytes(project->descriptorFile(), text);
        return project->descriptorFile();
    }

    orvane::test::TempDir folder;
    orvane::test::ScopedVariable dataHome{"XDG_DATA_HOME", (folder / "data").string()};
    orvane::test::ScopedVariable configHome{"HOME", (folder / "home").string()};
    AppContext context{AppOptions{}};
    Application application;
    fs::path root;
};

// The project is given as its folder here, yet the editor must receive the descriptor file's path.
// No answer to a box is prepared, as an exact match needs no question.
TEST_F(EditorLaunchTest, OpensTheExactVersionWithoutAsking)
{
    const fs::path exact = installEditor("1.4.0");
    const fs::path newer = installEditor("2.0.0");
    const fs::path descriptor = projectSavedWith("1.4.0");
    EXPECT_TRUE(application.launchExternalEditor(toQString(folder / "Game")));
    EXPECT_EQ(waitForRecord(exact),
              (root / "1.4.0").string() + "\n--editor\n" + descriptor.string() + "\npassword :\n");
    // Checked after the exact version has reported, so a launch of both would have had some time
    // to show.
    EXPECT_FALSE(fs::exists(newer));
    ASSERT_FALSE(context.recentProjects().entries().empty());
    EXPECT_EQ(context.recentProjects().entries().front().path, descriptor);
}

// The hub window's Open under the hub flavour starts the editor and never opens one
// in this process: the hub stays.
TEST_F(EditorLaunchTest, TheHubsOpenStartsTheInstalledEditorAndTheHubStays)
{
    const orvane::test::ScopedVariable noUpdateCheck("ORVANE_NO_UPDATE_CHECK", "1");
    const fs::path editor = installEditor("1.4.0");
    const fs::path descriptor = projectSavedWith("1.4.0");
    application.showHub();
    ASSERT_NE(application.hub(), nullptr);
    // Emits the window's signal directly, without a click, so this covers the application's
    // connection to it and what follows.
    emit application.hub()->openProjectRequested(toQString(descriptor));
    EXPECT_EQ(waitForRecord(editor),
              (root / "1.4.0").string() + "\n--editor\n" + descriptor.string() + "\npassword :\n");
    EXPECT_EQ(application.editor(), nullptr);
    ASSERT_NE(application.hub(), nullptr);
    EXPECT_TRUE(application.hub()->isVisible());
}

TEST_F(EditorLaunchTest, AnotherVersionAsksAndOpensTheNewestOnlyWhenTold)
{
    // The older install is there to be passed over: 3.1.0 must be the one offered although neither
    // matches 0.9.0.
    installEditor("1.0.0");
    const fs::path newest = installEditor("3.1.0");
    const fs::path descriptor = projectSavedWith("0.9.0");
    QString asked;
    {
        // Prepared before the launch, which does not return until its box is answered. The inner
        // scope ends this answer before the one for "Open" is made.
        auto answer = answerAndRead("Cancel", asked);
        EXPECT_FALSE(application.launchExternalEditor(toQString(descriptor)));
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(asked, "Different Editor Version|'Game' was saved with Orvane 0.9.0, which is not installed.\n\n"
                     "Open it with Orvane 3.1.0? Saving may upgrade the project.");
    // A start is asynchronous, so an editor launched despite Cancel gets 200 ms to leave its
    // record before the check.
    QTest::qWait(200);
    EXPECT_FALSE(fs::exists(newest));

    auto answer = answerAndRead("Open", asked);
    EXPECT_TRUE(application.launchExternalEditor(toQString(descriptor)));
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(waitForRecord(newest),
              (root / "3.1.0").string() + "\n--editor\n" + descriptor.string() + "\npassword :\n");
}

// The version comes from the project file: written as markup, the question shows it
// as typed and the hub opens no file.
TEST_F(EditorLaunchTest, TheQuestionShowsTheSavedVersionAsTyped)
{
    installEditor("3.1.0");
    const orvane::test::MarkupName version;
    std::string quoted = version.text().toStdString();
    // Escapes each quote for the JSON descriptor. With a"b the quote is at 1; after the insertion
    // it sits at 2 and the search resumes at 3, so the same quote is not found again.
    for (std::size_t at = quoted.find('"'); at != std::string::npos; at = quoted.find('"', at + 2)) {
        quoted.insert(at, 1, '\\');
    }
    const fs::path descriptor = projectSavedWith(quoted);
    orvane::test::SeenBox seen;
    {
        auto answer = orvane::test::answerMessageBox(QMessageBox::Cancel, seen);
        EXPECT_FALSE(application.launchExternalEditor(toQString(descriptor)));
        EXPECT_TRUE(answer.answered());
    }
    // Only the beginning is compared, up to the comma after the version: that is the part that
    // carries text from the project file.
    EXPECT_TRUE(seen.shown.startsWith(QStringLiteral("'Game' was saved with Orvane %1,").arg(version.text())))
        << seen.shown.toStdString();
    EXPECT_FALSE(version.opened()) << "the version made the hub open a file";
}

// Three refusals in turn: no editor installed, which only logs a warning; an editor that cannot be
// executed; and a project path that does not exist.
TEST_F(EditorLaunchTest, SaysWhatIsMissingWhenNothingFitsOrStarts)
{
    const fs::path descriptor = projectSavedWith("");
    orvane::test::LogCapture log;
    EXPECT_FALSE(application.launchExternalEditor(toQString(descriptor)));
    // The empty saved version leaves a gap before the full stop here, while the question further
    // down shows it as "(unknown)".
    EXPECT_EQ(log.texts(LogLevel::Warn),
              std::vector<std::string>{"'Game' needs Orvane . Install an editor to open it."});

    installEditor("2.0.0", false);
    QString asked;
    QString failed;
    // One launch shows both boxes, the question and then the failure, so both answers have to be
    // waiting before the call.
    auto question = answerAndRead("Open", asked);
    auto failure = answerAndRead("OK", failed);
    EXPECT_FALSE(application.launchExternalEditor(toQString(descriptor)));
    EXPECT_TRUE(asked.contains("saved with Orvane (unknown)"));
    EXPECT_EQ(failed, "Cannot open project|Orvane 2.0.0 could not be started (" +
                          toQString(root / "2.0.0" / "bin" / "orvane-editor") + ").");

    QString broken;
    auto refused = answerAndRead("OK", broken);
    EXPECT_FALSE(application.launchExternalEditor(toQString(folder / "missing")));
    EXPECT_TRUE(broken.startsWith("Cannot open project|")) << broken.toStdString();
}

TEST_F(EditorLaunchTest, AJoinPassesThePasswordOnlyInTheEnvironment)
{
    orvane::test::LogCapture log;
    // With nothing installed the join returns false and logs a warning.
    EXPECT_FALSE(application.joinThroughEditor("127.0.0.1:7400", "Ann", "pw"));
    EXPECT_EQ(log.texts(LogLevel::Warn),
              std::vector<std::string>{"Install an editor first - it is what joins the session."});

    installEditor("1.0.0");
    const fs::path newest = installEditor("1.2.0");
    // Holds a space, a command substitution and both kinds of quote. Had a shell evaluated it, the
    // text would arrive changed or a file "x" would appear in the working folder, which is the
    // install folder.
    const QString password = "s3cret $(touch x) \"'";
    ASSERT_TRUE(application.joinThroughEditor("127.0.0.1:7400", "Ann Lee", password));
    EXPECT_EQ(waitForRecord(newest),
              (root / "1.2.0").string() +
                  "\n--join\n127.0.0.1:7400\n--user\nAnn Lee\npassword set:" + password.toStdString() + "\n");
    EXPECT_FALSE(fs::exists(root / "1.2.0" / "x"));

    // Without this the next wait would find the earlier start's record and return at once.
    fs::remove(newest);
    // An empty password is still handed over as a set but empty variable, unlike opening a
    // project, which leaves it unset.
    ASSERT_TRUE(application.joinThroughEditor("127.0.0.1:7400", "Ann", ""));
    EXPECT_EQ(waitForRecord(newest),
              (root / "1.2.0").string() + "\n--join\n127.0.0.1:7400\n--user\nAnn\npassword set:\n");

    fs::remove(newest);
    // The same install that just ran loses its execute permission, so the failure can only come
    // from starting it.
    fs::permissions(root / "1.2.0" / "bin" / "orvane-editor", fs::perms(0644));
    QString failed;
    auto failure = answerAndRead("OK", failed);
    EXPECT_FALSE(application.joinThroughEditor("127.0.0.1:7400", "Ann", "pw"));
    EXPECT_EQ(failed, "Cannot Join Session|Orvane 1.2.0 could not be started.");
}

TEST_F(EditorLaunchTest, TheJoinDialogsSessionOpensInTheNewestEditor)
{
    const fs::path newest = installEditor("1.2.0");
    orvane::test::DialogAnswer join("join dialog", orvane::test::DialogAnswer::Source::Modal,
                                    [](QWidget& widget) -> std::string {
                                        auto* dialog = qobject_cast<QDialog*>(&widget);
                                        auto* address = widget.findChild<QComboBox*>();
                                        if (dialog == nullptr || address == nullptr) {
                                            return "not the join dialog";
                                        }
                                        address->setEditText("127.0.0.1:7400");
                                        // An editable combo box owns a line edit that this search
                                        // finds as well. Skipping it keeps "Ann" from overwriting
                                        // the address; the password field is known by its echo
                                        // mode.
                                        for (QLineEdit* edit : widget.findChildren<QLineEdit*>()) {
                                            if (edit->echoMode() == QLineEdit::Password) {
                                                edit->setText("pw");
                                            } else if (edit != address->lineEdit()) {
                                                edit->setText("Ann");
                                            }
                                        }
                                        dialog->accept();
                                        return {};
                                    });
    // Blocks in the modal dialog until the handler above accepts it, then starts the editor with
    // what was entered.
    application.joinSession();
    EXPECT_TRUE(join.answered());
    EXPECT_EQ(waitForRecord(newest),
              (root / "1.2.0").string() + "\n--join\n127.0.0.1:7400\n--user\nAnn\npassword set:pw\n");
}

TEST(SessionProjectFolder, MakesTheProjectNameSafeAsOneFolderName)
{
    // AppLocalDataLocation depends on the application's name, so the application must exist before
    // the expected path is built.
    orvane::test::testApplication();
    const QString sessions = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/Sessions/";
    struct Case {
        QString name;
        QString folder;
    };
    // Characters other than letters, digits and inner spaces become one underscore each in these
    // cases, so "../.." gives five and cannot climb out of Sessions. Blank names fall back to
    // "Session". Names are cut to 48 characters and trimmed again: 47 y, two spaces and z are cut
    // after the first space, which then goes, leaving 47.
    const Case cases[] = {
        {"  My Game 2  ", "My Game 2"},
        {"a/b:c", "a_b_c"},
        {"Café Ünïcode", "Café Ünïcode"},
        {"../..", "_____"},
        {"!?.", "___"},
        {"", "Session"},
        {"   ", "Session"},
        {QString(60, 'x'), QString(48, 'x')},
        {QString(47, 'y') + "  z", QString(47, 'y')},
    };
    for (const Case& c : cases) {
        // Names the failing case, as the loop shares one expectation.
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(Application::sessionProjectFolder(c.name), sessions + c.folder);
    }
}

} // namespace
} // namespace orvane::app
