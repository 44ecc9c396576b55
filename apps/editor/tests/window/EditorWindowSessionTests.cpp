// Live sessions between editor windows of one test process over 127.0.0.1: hosting on
// a free port, a second window taking over a joined client, the status chip and the
// other participants' markers, leaving with and without the host's question, the scene
// that stays while a session runs, the scene's name and file in both windows after
// either saved it under another, and the close questions of a host whose session
// others joined.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/collab/Address.h>
#include <orvane/collab/CollabClient.h>
#include <orvane/collab/CollabPanel.h>
#include <orvane/collab/SessionHost.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "SessionWindows.h"
#include "code/CodeEdit.h"

namespace orvane::editor {
namespace {

using orvane::test::answerMessageBox;

// Real windows, host and client talk over sockets inside one process. What another participant did
// reaches a window only while this thread runs events, so the tests wait with QTest::qWaitFor()
// before they check anything that came over the session. Boxes and file dialogs are modal and
// block the call that opens them, so each answer is set up before that call.
class SessionWindowTest : public orvane::test::WindowTest {
protected:
    std::unique_ptr<EditorWindow> open(const char* folder)
    {
        // The folder differs from window to window, the project's name does not: both sides read
        // "Demo" in their titles.
        auto project = Project::create(dir_.path() / folder, "Demo", ProjectTemplate::Empty);
        EXPECT_TRUE(project.has_value());
        // The windows of a test share one AppContext, which must outlive them; the tests hold
        // their windows in locals, which go before the fixture's members.
        return std::make_unique<EditorWindow>(app_, std::move(*project));
    }

    // A window hosting on 127.0.0.1 and another that joined its session as "Guest".
    std::pair<std::unique_ptr<EditorWindow>, std::unique_ptr<EditorWindow>> hostWithGuest()
    {
        // The order matters: a session must be running before joinSession() can enter it. The
        // joined client is then moved into the guest's window together with the scene and the
        // sequence number it was given. Nothing here waits for the host to count the guest, so a
        // test that depends on the count has to wait itself.
        auto host = open("Host");
        hostOnLoopback(*host);
        auto guest = open("Guest");
        JoinedClient joined = joinSession(*host, QStringLiteral("Guest"));
        guest->attachSession(std::move(joined.client), joined.scene, joined.sequence);
        return {std::move(host), std::move(guest)};
    }

    // The session chip's text while it shows, else empty.
    static QString chip(EditorWindow& window)
    {
        // Found by object name, because the status bar holds other labels too.
        if (QLabel* label = window.statusBar()->findChild<QLabel*>(QStringLiteral("sessionChip"))) {
            return label->isHidden() ? QString() : label->text();
        }
        // Recorded as a failure, since an empty string alone would look like a chip that is merely
        // hidden.
        ADD_FAILURE() << "no session chip";
        return {};
    }

    // Compares the whole text, so a menu entry with an ellipsis must be asked for with it. Gives
    // null when no action matches.
    static QAction* action(EditorWindow& window, const QString& text)
    {
        for (QAction* candidate : window.findChildren<QAction*>()) {
            if (candidate->text() == text) {
                return candidate;
            }
        }
        return nullptr;
    }

    static void makeDirty(EditorWindow& window)
    {
        // Goes through the context's edit(), so the change becomes a step of the history and marks
        // the scene as unsaved, as a user's edit does.
        window.context().edit("Rename", [](Scene& scene) { scene.setName("Edited"); });
    }

    // How a window names its scene: the title, the tool bar's scene, the status bar's
    // path and the Session panel's line.
    static std::string naming(EditorWindow& window)
    {
        // One string for the four places, so that a single comparison in a wait succeeds only once
        // they all agree, and a failure prints them together.
        return QStringList{window.windowTitle(), window.findChild<QLabel*>("toolbarScene")->text(),
                           window.findChild<QLabel*>("scenePath")->text(),
                           window.findChild<QLabel*>("collabTitle")->text()}
            .join(" | ")
            .toStdString();
    }

    // Saves the window's scene as `fileName`, a new file in its project's scenes folder.
    static void saveSceneAs(EditorWindow& window, const std::string& fileName)
    {
        // The name must be new in that folder: only the file dialog is answered here, not a
        // question about replacing a file.
        const std::filesystem::path file = window.project().scenesDir() / fileName;
        auto answer = orvane::test::answerFileDialog(QString::fromStdString(file.string()));
        EXPECT_TRUE(window.saveSceneAs());
        EXPECT_TRUE(answer.answered());
    }

    // On failure it returns the loader's message in brackets, so the caller's comparison shows why
    // the file could not be read.
    static std::string savedName(const std::filesystem::path& file)
    {
        auto loaded = SceneSerializer::load(file);
        return loaded ? (*loaded)->name() : "(" + loaded.error().message + ")";
    }

    // Must stay above the two members below: dataHome_ takes its path from it, and app_ is made
    // only once XDG_DATA_HOME points there. They go in the reverse order.
    orvane::test::TempDir dir_;
    // The host identity is made in the user's data folder: this test's own.
    orvane::test::ScopedVariable dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    app::AppContext app_{app::AppOptions{}};
};

// The host is a member of its own session, so the count starts at one. With nobody else in,
// closing must not ask about the session.
TEST_F(SessionWindowTest, HostingAloneCountsOnePersonAndAsksNoSessionQuestion)
{
    auto window = open("Host");
    hostOnLoopback(*window);
    EXPECT_EQ(window->statusBar()->currentMessage(), "Hosting a live session.");
    EXPECT_EQ(chip(*window), "● HOSTING · 1 person(s)");
    EXPECT_NE(window->sessionServer(), nullptr);
    // A session holds on to its scene, so the actions that would replace the scene are off along
    // with those that would start another session.
    const std::pair<const char*, bool> enabled[] = {{"Host Session…", false},
                                                    {"Join Session…", false},
                                                    {"Leave Session", true},
                                                    {"New Scene", false},
                                                    {"Open Scene…", false}};
    for (const auto& [text, on] : enabled) {
        SCOPED_TRACE(text);
        ASSERT_NE(action(*window, text), nullptr);
        EXPECT_EQ(action(*window, text)->isEnabled(), on);
    }

    // A second start is turned down with an error and leaves the running session alone.
    auto again = window->startHosting({});
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message, "already in a session");

    // Nobody else is in: only the scene is asked about.
    makeDirty(*window);
    {
        // Cancel stops the closing, and as the line after this block checks, it has not ended the
        // session either.
        auto scene = answerMessageBox("Unsaved changes", QMessageBox::Cancel);
        EXPECT_FALSE(window->prepareToClose());
    }
    EXPECT_TRUE(window->inSession());
}

// Follows one crate, two camera positions and one selection to the other side. The two positions
// differ, so a window that marked its own camera could not pass for one that marks the other's.
TEST_F(SessionWindowTest, ASecondWindowJoinsAndEachShowsOnlyTheOther)
{
    const QString password = QStringLiteral("pw-7Qx!never-logged");
    // Starts before the password is first used, so that hosting and joining are both covered by
    // the search at the end.
    orvane::test::LogCapture logs;
    auto host = open("Host");
    // Made before hosting starts, so it reaches the guest with the scene it receives on joining
    // and not as a later change.
    const Entity crate = host->context().createEntity("Crate", {}, false);
    const Uuid crateId = host->editScene()->uuidOf(crate);
    host->viewportClient().camera().setPosition({1.0f, 2.0f, 3.0f});
    host->viewportClient().camera().setRotation(90.0f, -30.0f);
    host->context().select(crateId);
    hostOnLoopback(*host, password);

    auto guest = open("Guest");
    guest->viewportClient().camera().setPosition({-4.0f, 5.0f, 6.0f});
    JoinedClient joined = joinSession(*host, QStringLiteral("Guest"), password);
    ASSERT_NE(joined.client, nullptr);
    guest->attachSession(std::move(joined.client), joined.scene, joined.sequence);
    EXPECT_EQ(guest->statusBar()->currentMessage(), "Joined the live session.");
    // Only the hosting window has a server; this is how the two roles can be told apart.
    EXPECT_EQ(guest->sessionServer(), nullptr);
    EXPECT_FALSE(isNull(guest->editScene()->findByUuid(crateId)));

    // Each side learns of the other by messages, at its own time, so both chips are waited for
    // together.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chip(*host) == "● HOSTING · 2 person(s)" && chip(*guest) == "● LIVE · 2 person(s)"; },
        kSessionWaitMs))
        << chip(*host).toStdString() << " / " << chip(*guest).toStdString();

    // Each window marks the other's camera and selection, never its own.
    const auto sees = [](EditorWindow& window, glm::vec3 position, Uuid selected) {
        // Exactly one marker means that the window left itself out. The camera's position counts
        // only once cameraKnown is set, and it is compared within a thousandth because it is made
        // of floats.
        const auto& markers = window.viewportClient().remoteMarkers;
        return markers.size() == 1 && markers[0].cameraKnown &&
               glm::distance(markers[0].cameraPosition, position) < 1e-3f && markers[0].selected == selected;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return sees(*guest, {1.0f, 2.0f, 3.0f}, crateId); }, kSessionWaitMs));
    // The guest selected nothing, which arrives as the null id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sees(*host, {-4.0f, 5.0f, 6.0f}, Uuid{}); }, kSessionWaitMs));
    const auto& marker = guest->viewportClient().remoteMarkers.at(0);
    // Compares the direction and not the angles: the host's 90 and -30 degrees must come out as
    // the same forward vector on the other side.
    EXPECT_LT(glm::distance(marker.cameraForward, host->viewportClient().camera().forward()), 1e-3f);
    EXPECT_FLOAT_EQ(marker.color.a, 1.0f);

    // Goes through the messages of both windows, since they log in the same process.
    for (const auto& message : logs.messages()) {
        EXPECT_EQ(message.text.find(password.toStdString()), std::string::npos) << message.text;
    }
}

// During play there are two scenes: the edited one, which the session shares, and a running copy.
// A remote change belongs in the first and must leave the second as it is.
TEST_F(SessionWindowTest, RemoteChangesDuringPlayGoToTheEditedScene)
{
    auto host = open("Host");
    const Entity crate = host->context().createEntity("Crate", {}, false);
    const Uuid crateId = host->editScene()->uuidOf(crate);
    host->play();
    ASSERT_TRUE(host->isPlaying());
    // Starting a session ends play first.
    hostOnLoopback(*host);
    EXPECT_FALSE(host->isPlaying());
    EXPECT_FALSE(action(*host, "New Scene")->isEnabled());

    auto guest = open("Guest");
    JoinedClient joined = joinSession(*host, QStringLiteral("Guest"));
    guest->attachSession(std::move(joined.client), joined.scene, joined.sequence);
    host->play();
    ASSERT_TRUE(host->isPlaying());
    // While playing, the context's scene is the running copy; editScene() still gives the one
    // being edited.
    Scene* running = host->context().scene();
    ASSERT_NE(running, host->editScene());

    guest->context().renameEntity(crateId, "Barrel");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return host->editScene()->nameOf(host->editScene()->findByUuid(crateId)) == "Barrel"; }, kSessionWaitMs));
    // The copy still says "Crate", so the rename reached the edited scene without disturbing the
    // running game.
    EXPECT_EQ(running->nameOf(running->findByUuid(crateId)), "Crate");
    EXPECT_EQ(host->context().scene(), running);
    // The change came from outside but is not in the host's file, so it counts as unsaved.
    EXPECT_TRUE(host->context().isDirty());

    host->stop();
    // Stopping brings the context back to the edited scene, which by now holds the new name.
    EXPECT_EQ(host->context().scene(), host->editScene());
    // Play ended, the session still holds the scene.
    EXPECT_FALSE(action(*host, "New Scene")->isEnabled());
    EXPECT_FALSE(action(*host, "Open Scene…")->isEnabled());
}

// First the host leaves alone, without a question; then it hosts again in the same window, which
// also shows that leaving cleared the old session away.
TEST_F(SessionWindowTest, LeavingAsksTheHostOnlyWhileOthersAreIn)
{
    auto host = open("Host");
    hostOnLoopback(*host);
    {
        // Alone: no question.
        host->findChild<collab::CollabPanel*>()->leaveRequested();
        EXPECT_FALSE(host->inSession());
        EXPECT_EQ(host->sessionServer(), nullptr);
        EXPECT_EQ(host->sessionClient(), nullptr);
        EXPECT_EQ(chip(*host), QString());
        EXPECT_EQ(host->statusBar()->currentMessage(), "You left the session.");
        EXPECT_TRUE(action(*host, "Host Session…")->isEnabled());
        EXPECT_FALSE(action(*host, "Leave Session")->isEnabled());
    }

    hostOnLoopback(*host);
    auto guest = open("Guest");
    JoinedClient joined = joinSession(*host, QStringLiteral("Guest"));
    guest->attachSession(std::move(joined.client), joined.scene, joined.sequence);
    // The count includes the host's own window, so 2 means one guest. Without this wait the host
    // might still believe it is alone and ask nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->sessionServer()->clientCount() == 2; }, kSessionWaitMs));
    QAction* leave = action(*host, "Leave Session");
    const QString question = QStringLiteral("You are hosting. Leaving ends the session for everyone. Continue?");
    // Only a chosen Yes ends it for the guest: Return and Escape keep the session.
    for (const auto& [how, keep] : orvane::test::answersOtherThanYes()) {
        // Each round answers the question in another way that is not Yes, on the same running
        // session, which works because a refusal changes nothing.
        SCOPED_TRACE(how);
        orvane::test::SeenBox seen;
        {
            // The inner block ends this answer before the next round sets up its own.
            auto answer = keep(seen);
            leave->trigger();
            EXPECT_TRUE(answer.answered());
        }
        EXPECT_EQ(seen.title, "End Session");
        EXPECT_EQ(seen.text, question);
        ASSERT_TRUE(host->inSession());
        EXPECT_EQ(host->sessionServer()->clientCount(), 2);
    }
    {
        // Also checks the wording, which has to tell the host that the session ends for everyone.
        auto yes = answerMessageBox("End Session", QMessageBox::Yes, question);
        leave->trigger();
        EXPECT_TRUE(yes.answered());
        EXPECT_FALSE(host->inSession());
        // The guest's camera marker must not stay behind in a window that has no session any more.
        EXPECT_TRUE(host->viewportClient().remoteMarkers.empty());
    }
    // The guest hears of the end and says why.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guest->inSession(); }, kSessionWaitMs));
    EXPECT_EQ(chip(*guest), QString());
    // Only that some reason is shown is checked, not its words.
    EXPECT_FALSE(guest->statusBar()->currentMessage().isEmpty());
    EXPECT_TRUE(guest->viewportClient().remoteMarkers.empty());
}

// The host saves its scene under another name while neither it nor (by the dirty flag)
// its guest would show a change: both name the new scene at once, the guest's next
// save going to a file of that name in its own copy. A host's scene name that is no
// file name leaves the guest's file as it was.
TEST_F(SessionWindowTest, SaveAsOnTheHostNamesTheSceneEverywhereAtOnce)
{
    auto [host, guest] = hostWithGuest();
    ASSERT_TRUE(guest->inSession());
    ASSERT_FALSE(host->context().isDirty());
    // Sets the flag by hand, so the name arriving from the host does not turn a clean scene into
    // an unsaved one. The guest's labels must follow the name itself and not a change of that
    // flag.
    guest->context().setDirty(true);

    // One call changes the file, and the scene's name with it: Copy.oscene names the scene "Copy".
    saveSceneAs(*host, "Copy.oscene");
    // The host has just saved, so its title carries no star; the guest's does, and its tool bar
    // has the dot.
    EXPECT_EQ(naming(*host),
              "Copy — Demo — Orvane Editor | Copy | Content/Scenes/Copy.oscene | <b>Hosting</b> Demo · Copy");
    const std::string guestNaming =
        "Copy* — Demo — Orvane Editor | Copy  • | Content/Scenes/Copy.oscene | <b>Joined</b> Demo · Copy";
    ASSERT_TRUE(QTest::qWaitFor([&] { return naming(*guest) == guestNaming; }, kSessionWaitMs)) << naming(*guest);
    // The same file name, but under the guest's own project folder. The host's path is not taken
    // over.
    const std::string followed = (guest->project().scenesDir() / "Copy.oscene").string();
    EXPECT_EQ(guest->scenePath().toStdString(), followed);

    // One name would climb out of the scenes folder, one is the parent folder itself, and one is
    // 300 characters long, more than the 255 bytes that common file systems allow for a name.
    for (const std::string& name : {std::string("../../Outside"), std::string(".."), std::string(300, 'x')}) {
        SCOPED_TRACE(name.substr(0, 20));
        host->context().edit("Rename", [&](Scene& scene) { scene.setName(name); });
        // Waits for the name to arrive first; otherwise the unchanged path would prove nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return guest->editScene()->name() == name; }, kSessionWaitMs));
        EXPECT_EQ(guest->scenePath().toStdString(), followed);
    }
}

// A guest saves the scene under another name: the host names it so everywhere and its
// next save writes a file of that name in its own project, the file it had staying as
// it was on disk. The host's Save As then takes the guest along the same way. A name
// from the guest that makes no plain file there leaves the host's file alone.
TEST_F(SessionWindowTest, SaveAsOnEitherSideNamesOneSceneAndOneFileOnBoth)
{
    // Follows the name in both directions: a guest's Save As moves the host's file name along,
    // then the host's moves the guest's. The old files on both sides are compared byte by byte,
    // because following a name must not touch the file a window had before.
    auto [host, guest] = hostWithGuest();
    const std::filesystem::path hostScenes = host->project().scenesDir();
    const std::filesystem::path guestScenes = guest->project().scenesDir();
    const std::string hostMain = orvane::test::readFileBytes(hostScenes / "Main.oscene");
    const std::string guestMain = orvane::test::readFileBytes(guestScenes / "Main.oscene");

    // An entity made by the guest, so that the host's later save is known to contain more than a
    // new name.
    const Uuid crate = guest->editScene()->uuidOf(guest->context().createEntity("Crate", {}, false));
    saveSceneAs(*guest, "GuestCopy.oscene");
    EXPECT_EQ(naming(*guest), "GuestCopy — Demo — Orvane Editor | GuestCopy | Content/Scenes/GuestCopy.oscene | "
                              "<b>Joined</b> Demo · GuestCopy");
    // The host shows the star: it follows the guest's name, but its own file of that name is not
    // written yet.
    const std::string hostNaming = "GuestCopy* — Demo — Orvane Editor | GuestCopy  • | "
                                   "Content/Scenes/GuestCopy.oscene | <b>Hosting</b> Demo · GuestCopy";
    ASSERT_TRUE(QTest::qWaitFor([&] { return naming(*host) == hostNaming; }, kSessionWaitMs)) << naming(*host);
    {
        // A plain save has to go to the new file straight away; a file dialog or a question here
        // would fail the test.
        const orvane::test::NoDialog noQuestion;
        ASSERT_TRUE(host->saveScene());
    }
    EXPECT_EQ(savedName(hostScenes / "GuestCopy.oscene"), "GuestCopy");
    EXPECT_FALSE(isNull(host->editScene()->findByUuid(crate)));
    // The host's first file is still on disk as it was, so the save went beside it and not over
    // it.
    EXPECT_EQ(orvane::test::readFileBytes(hostScenes / "Main.oscene"), hostMain);

    saveSceneAs(*host, "HostCopy.oscene");
    EXPECT_EQ(naming(*host), "HostCopy — Demo — Orvane Editor | HostCopy | Content/Scenes/HostCopy.oscene | "
                             "<b>Hosting</b> Demo · HostCopy");
    const std::string guestNaming = "HostCopy* — Demo — Orvane Editor | HostCopy  • | "
                                    "Content/Scenes/HostCopy.oscene | <b>Joined</b> Demo · HostCopy";
    ASSERT_TRUE(QTest::qWaitFor([&] { return naming(*guest) == guestNaming; }, kSessionWaitMs)) << naming(*guest);
    // Read before the guest saves again, to show that the save goes to HostCopy.oscene and leaves
    // this file alone.
    const std::string guestCopy = orvane::test::readFileBytes(guestScenes / "GuestCopy.oscene");
    {
        const orvane::test::NoDialog noQuestion;
        ASSERT_TRUE(guest->saveScene());
    }
    EXPECT_EQ(savedName(guestScenes / "HostCopy.oscene"), "HostCopy");
    EXPECT_EQ(orvane::test::readFileBytes(guestScenes / "GuestCopy.oscene"), guestCopy);
    EXPECT_EQ(orvane::test::readFileBytes(guestScenes / "Main.oscene"), guestMain);

    // Covers both projects. From Content/Scenes, "../../Outside" would land in the project's root
    // folder, which is inside this snapshot, so a file made there would be noticed.
    const auto around = orvane::test::folderSnapshot(dir_.path());
    // The backslash and the line break are names a file system on Linux would accept, so they have
    // to be refused for what they contain.
    for (const std::string& name :
         {std::string("../../Outside"), std::string("..\\Outside"), std::string("Two\nLines")}) {
        SCOPED_TRACE(name);
        guest->context().edit("Rename", [&](Scene& scene) { scene.setName(name); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return host->editScene()->name() == name; }, kSessionWaitMs));
        EXPECT_TRUE(host->scenePath().endsWith("/Content/Scenes/HostCopy.oscene")) << host->scenePath().toStdString();
    }
    EXPECT_EQ(orvane::test::folderSnapshot(dir_.path()), around);
}

TEST_F(SessionWindowTest, TheEditedSceneStaysWhileASessionRuns)
{
    auto window = open("Host");
    // A second scene file, away from the default one, so that opening the default scene below
    // would be a visible change.
    const std::filesystem::path other = dir_.path() / "Host" / "Other.oscene";
    window->createSceneFile(QString::fromStdString(other.string()));
    ASSERT_TRUE(window->scenePath().endsWith("Other.oscene"));
    const std::string path = window->project().defaultScene();
    hostOnLoopback(*window);
    // The address is kept on purpose: the very same Scene object must still be there, not an equal
    // one loaded again.
    Scene* scene = window->editScene();

    // Called directly, past the disabled menu action, so the window itself must hold on to the
    // scene. It does so without a box, while openScene() explains itself with one.
    window->newScene();
    EXPECT_EQ(window->editScene(), scene);
    {
        auto refused =
            answerMessageBox("Live Session", QMessageBox::Ok, "Leave the live session to open another scene.");
        EXPECT_FALSE(window->openScene(QString::fromStdString((window->project().rootDir() / path).string()), true));
    }
    EXPECT_EQ(window->editScene(), scene);
    EXPECT_TRUE(window->scenePath().endsWith("Other.oscene"));

    // Ends the session without a question, after which the scene may be replaced again.
    window->leaveSession(QString());
    EXPECT_TRUE(action(*window, "New Scene")->isEnabled());
    EXPECT_TRUE(action(*window, "Open Scene…")->isEnabled());
}

// The questions come in a fixed order: the session, the scene, the code. Yes or Discard only moves
// on to the next one; nothing is ended or dropped until the last has been passed. That is why one
// window can go through nine refusals, three ways out with three refusals each, and still be
// complete for the final close.
TEST_F(SessionWindowTest, EveryWayOutOfAHostWithAGuestAsksTheSameQuestionsInOrder)
{
    auto window = open("Host");
    std::ofstream(window->project().rootDir() / "Player.cpp") << "int x;\n";
    auto* code = window->findChild<CodeEditorPanel*>();
    auto* edit = code->openFile(QString::fromStdString((window->project().rootDir() / "Player.cpp").string()), 0);
    ASSERT_NE(edit, nullptr);
    // Leaves the file with unsaved edits, without which the third question would not come.
    edit->insertPlainText("// changed\n");
    hostOnLoopback(*window, QStringLiteral("secret"));
    JoinedClient guest = joinSession(*window, QStringLiteral("Guest"), QStringLiteral("secret"));
    // The session question depends on somebody else being in, so the guest must have been counted
    // first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sessionServer()->clientCount() == 2; }, kSessionWaitMs));
    makeDirty(*window);
    int closeRequests = 0;
    // Close Project reports through this signal alone, as triggering an action returns nothing.
    QObject::connect(window.get(), &EditorWindow::closeProjectRequested, [&] { ++closeRequests; });
    QAction* closeProject = action(*window, "Close Project");
    ASSERT_NE(closeProject, nullptr);
    // Join Session… is not offered while hosting; the other three ways share the check.
    EXPECT_FALSE(action(*window, "Join Session…")->isEnabled());

    const QString endSession =
        QStringLiteral("You are hosting a live session. Closing ends it for everyone. Continue?");
    // Each entry returns whether the way out went through, so the loop can treat the three alike.
    const std::pair<const char*, std::function<bool()>> paths[] = {
        {"close", [&] { return window->close(); }},
        {"Close Project",
         [&] {
             closeProject->trigger();
             // The count stays at 0 through the refusals, so this is true only if a refused
             // closing was carried out after all.
             return closeRequests > 0;
         }},
        {"prepareToClose", [&] { return window->prepareToClose(); }},
    };
    // Each refusal stops at its own question and keeps session, scene and code.
    const std::function<std::vector<orvane::test::DialogAnswer>()> refusals[] = {
        [&] {
            std::vector<orvane::test::DialogAnswer> answers;
            answers.push_back(answerMessageBox("End Session", QMessageBox::No, endSession));
            return answers;
        },
        [&] {
            std::vector<orvane::test::DialogAnswer> answers;
            // Yes is given here, yet the session must still be running afterwards, because the
            // second question stops the closing.
            answers.push_back(answerMessageBox("End Session", QMessageBox::Yes, endSession));
            answers.push_back(answerMessageBox("Unsaved changes", QMessageBox::Cancel));
            return answers;
        },
        [&] {
            std::vector<orvane::test::DialogAnswer> answers;
            answers.push_back(answerMessageBox("End Session", QMessageBox::Yes, endSession));
            answers.push_back(answerMessageBox("Unsaved changes", QMessageBox::Discard));
            // The furthest refusal: the session and the scene were already given up in the
            // answers, and both must be kept all the same.
            answers.push_back(answerMessageBox("Unsaved Code", QMessageBox::Cancel));
            return answers;
        },
    };
    for (const auto& [name, leave] : paths) {
        for (std::size_t i = 0; i < std::size(refusals); ++i) {
            SCOPED_TRACE(std::string(name) + ", refusal " + std::to_string(i));
            // Held in a local so that the answers stay in place while the way out runs.
            const auto answers = refusals[i]();
            EXPECT_FALSE(leave());
            for (const auto& answer : answers) {
                EXPECT_TRUE(answer.answered());
            }
            EXPECT_TRUE(window->inSession());
            EXPECT_EQ(window->sessionServer()->clientCount(), 2);
            // Choosing Discard did not clear the flag; the unsaved scene is still there to be
            // asked about again.
            EXPECT_TRUE(window->context().isDirty());
            EXPECT_TRUE(code->isDirty());
        }
    }

    // The same three questions, now with answers that let the closing through to its end.
    auto yes = answerMessageBox("End Session", QMessageBox::Yes, endSession);
    auto scene = answerMessageBox("Unsaved changes", QMessageBox::Discard);
    auto codeAnswer = answerMessageBox("Unsaved Code", QMessageBox::Discard);
    closeProject->trigger();
    // Exactly one request: none left over from the refusals, and none sent twice.
    EXPECT_EQ(closeRequests, 1);
    EXPECT_FALSE(window->inSession());
    EXPECT_EQ(window->sessionServer(), nullptr);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return guest.client->state() == collab::CollabClient::Disconnected; }, kSessionWaitMs));
}

// A guest renames the crate while the host's window asks whether to save the scene,
// and the host took the rename once the window had saved: closing ends the session
// with it and asks about the scene again, so the file the window leaves holds it.
TEST_F(SessionWindowTest, AHostClosingAsksAgainAboutChangesTakenAfterItsSave)
{
    auto window = open("Host");
    // A fixed id, so that the guest's patch can name the entity without looking it up.
    const Uuid crateId(std::uint64_t(42));
    window->context().edit("Add", [&](Scene& scene) { scene.createEntity("Crate", crateId); });
    hostOnLoopback(*window);
    JoinedClient guest = joinSession(*window, QStringLiteral("Guest"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sessionServer()->clientCount() == 2; }, kSessionWaitMs));
    // Taken while the window is still open, to read the file back after the closing.
    const std::filesystem::path sceneFile = window->scenePath().toStdString();

    const std::string renamed = "Renamed during the question";
    // Four answers for one close, in this order: end the session, save the scene with the rename
    // arriving meanwhile, then, once the session has ended, save it again.
    auto endSession = answerMessageBox("End Session", QMessageBox::Yes);
    // The window serves no event from the rename to its save: the host has the rename,
    // the window not yet.
    orvane::test::DialogAnswer renameThenSave(
        "the first 'Unsaved changes' box", orvane::test::DialogAnswer::Source::Modal,
        [&](QWidget& widget) -> std::string {
            // The handler returns an empty text when it dealt with the box, or a reason when it
            // could not.
            auto* box = qobject_cast<QMessageBox*>(&widget);
            if (box == nullptr || box->windowTitle() != "Unsaved changes") {
                return "another dialog appeared";
            }
            ScenePatch rename;
            rename.upserts.push_back({{"uuid", crateId.toString()}, {"name", renamed}});
            guest.client->sendPatch(rename);
            // A limit of its own, because the loop below does not use the test library's waiting.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            const auto hostHasIt = [&] {
                // Asks the server for its copy of the scene, which is ahead of the window's while
                // no events run.
                const auto scene = window->sessionServer()->scene(0);
                return scene && nameInDocument(scene->document, crateId) == renamed;
            };
            while (!hostHasIt()) {
                if (std::chrono::steady_clock::now() > until) {
                    return "the host never took the rename";
                }
                // Only gives up the processor. A wait that ran events would let the window take in
                // the rename before its save, and the case to be tested would be gone.
                std::this_thread::yield();
            }
            // The save that follows writes the scene without the rename, which is what makes the
            // second question necessary.
            box->button(QMessageBox::Save)->click();
            return {};
        });
    // The second box has the same title; the first is taken by the handler above, and this answer
    // is for the one that comes after it.
    auto saveAgain = answerMessageBox("Unsaved changes", QMessageBox::Save);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(endSession.answered());
    EXPECT_TRUE(renameThenSave.answered());
    EXPECT_TRUE(saveAgain.answered());
    EXPECT_FALSE(window->inSession());
    EXPECT_FALSE(window->context().isDirty());
    // Reads the file again and does not trust the window's scene, since the file is what is left
    // when the window is gone.
    const auto saved = SceneSerializer::load(sceneFile);
    ASSERT_TRUE(saved.has_value()) << saved.error().message;
    EXPECT_EQ((*saved)->nameOf((*saved)->findByUuid(crateId)), renamed);
}

// A host takes a guest's rename and new entity, echoed to the guest, then moves its own
// history back to the saved scene (undoing its edit, or redoing one it saved), with the
// session still running or ended first: the scene stays unsaved, closing asks about it,
// and the file it saves holds every change the guest saw echoed.
TEST_F(SessionWindowTest, ChangesTakenFromAGuestOutliveTheHostsWayBackToItsSave)
{
    // The two steps of the host around the guest's changes: one before they arrive, one that
    // brings the history back to its saved point.
    struct Way {
        const char* name;
        std::function<void(EditorWindow&)> beforeGuest;
        std::function<void(EditorWindow&)> afterGuest;
    };
    // The history's actions go by their ids: their texts name the step.
    const auto undo = [](EditorWindow& window) { window.findChild<QAction*>(QStringLiteral("edit.undo"))->trigger(); };
    // Used where the session ends before the host goes back through its history; it expects the
    // question, as a guest is still in.
    const auto endSession = [](EditorWindow& window) {
        auto yes = answerMessageBox("End Session", QMessageBox::Yes);
        action(window, "Leave Session")->trigger();
        EXPECT_TRUE(yes.answered());
        EXPECT_FALSE(window.inSession());
    };
    const Uuid crateId(std::uint64_t(42));
    const Uuid lampId(std::uint64_t(43));
    const Uuid boxId(std::uint64_t(77));
    // An edit to the lamp, which the guest does not touch, so undoing it cannot be confused with
    // losing the guest's rename of the crate.
    const auto ownEdit = [lampId](EditorWindow& window) {
        window.context().renameEntity(lampId, QStringLiteral("Host's lamp"));
    };
    // In the first way the lamp is renamed after the save, so undo returns to it. In the second
    // the rename is saved and undone, so redo returns to it. The third is the first with the
    // session ended beforehand. Each time the history stands where it was saved while the scene
    // holds more than the file.
    const Way ways[] = {
        {"own edit undone", ownEdit, undo},
        {"own edit saved, undone before and redone after",
         [&](EditorWindow& window) {
             ownEdit(window);
             // Inside a lambda this leaves only the lambda, so a failed save is recorded and the
             // rest of the way still runs.
             ASSERT_TRUE(window.saveScene());
             undo(window);
         },
         [](EditorWindow& window) { window.findChild<QAction*>(QStringLiteral("edit.redo"))->trigger(); }},
        {"session ended, then own edit undone", ownEdit,
         [&](EditorWindow& window) {
             endSession(window);
             undo(window);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto window = open(way.name);
        window->context().edit("Add", [&](Scene& scene) {
            scene.createEntity("Crate", crateId);
            scene.createEntity("Lamp", lampId);
        });
        // Sets the saved point, with the crate and the lamp in the file under their first names.
        ASSERT_TRUE(window->saveScene());
        hostOnLoopback(*window);
        JoinedClient guest = joinSession(*window, QStringLiteral("Guest"));
        ASSERT_TRUE(guest.admitted);
        way.beforeGuest(*window);

        ScenePatch changes;
        // One patch with two kinds of change: a rename that names only the field it changes, and a
        // whole new entity marked "full".
        changes.upserts.push_back({{"uuid", crateId.toString()}, {"name", "Guest's crate"}});
        changes.upserts.push_back({{"uuid", boxId.toString()}, {"full", true}, {"index", 2}, {"name", "Guest's box"}});
        guest.client->sendPatch(changes);
        // The echo says that the host has the changes, which is the guest's ground for believing
        // them kept. The window takes them in separately, hence the second wait below.
        ASSERT_TRUE(guest.client->waitForEchoes(std::chrono::milliseconds(kSessionWaitMs)));
        const Scene& scene = *window->editScene();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !isNull(scene.findByUuid(boxId)) && scene.nameOf(scene.findByUuid(crateId)) == "Guest's crate";
            },
            kSessionWaitMs));
        way.afterGuest(*window);
        // Judging by the history alone, the scene would now look saved, the question would be left
        // out, and the guest's changes would be lost on closing.
        EXPECT_TRUE(window->context().isDirty());
        EXPECT_TRUE(window->windowTitle().contains('*')) << window->windowTitle().toStdString();

        // Only set when a session is still running. In the third way it has already ended, so no
        // box would come for this answer.
        std::optional<orvane::test::DialogAnswer> end;
        if (window->inSession()) {
            end.emplace(answerMessageBox("End Session", QMessageBox::Yes));
        }
        auto save = answerMessageBox("Unsaved changes", QMessageBox::Save);
        EXPECT_TRUE(window->close());
        EXPECT_TRUE(save.answered());
        if (end) {
            EXPECT_TRUE(end->answered());
        }
        const auto saved = SceneSerializer::load(window->scenePath().toStdString());
        ASSERT_TRUE(saved.has_value()) << saved.error().message;
        // Both kinds of change must have reached the file, the rename and the new entity.
        EXPECT_EQ((*saved)->nameOf((*saved)->findByUuid(crateId)), "Guest's crate");
        EXPECT_EQ((*saved)->nameOf((*saved)->findByUuid(boxId)), "Guest's box");
    }
}

// A host with a script's edits unsaved closes (or closes the project) while a guest
// renames, the guest pausing before the host answers the question about the code: the
// window took every rename in during that question, after its save, so it asks about
// the scene again and the file it leaves holds each rename the guest saw echoed.
TEST_F(SessionWindowTest, AHostWithUnsavedCodeKeepsWhatItTookDuringTheCodeQuestion)
{
    constexpr int kEntities = 3;
    // Gives each entity a name of its own, such as "Guest's 2" for the second, so that a single
    // lost rename can be told from the others.
    const auto renamed = [](int i) { return "Guest's " + std::to_string(i); };
    const std::pair<const char*, std::function<bool(EditorWindow&)>> paths[] = {
        {"close", [](EditorWindow& window) { return window.close(); }},
        {"Close Project",
         [](EditorWindow& window) {
             bool closed = false;
             const auto connection =
                 QObject::connect(&window, &EditorWindow::closeProjectRequested, [&] { closed = true; });
             // The whole closing, with its questions, runs inside this call, so the flag is
             // settled when it returns.
             action(window, "Close Project")->trigger();
             // The connection writes to a local variable, so it must not outlive this function.
             QObject::disconnect(connection);
             return closed;
         }},
    };
    for (const auto& [name, leave] : paths) {
        SCOPED_TRACE(name);
        auto window = open(name);
        const std::filesystem::path script = window->project().rootDir() / "Player.cpp";
        std::ofstream(script) << "int x;\n";
        CodeEdit* edit = window->findChild<CodeEditorPanel*>()->openFile(QString::fromStdString(script.string()), 0);
        ASSERT_NE(edit, nullptr);
        // The unsaved script is what brings up the code question, and with it the time in which
        // the renames arrive.
        edit->insertPlainText("// changed\n");
        window->context().edit("Add", [&](Scene& scene) { addEntities(scene, kEntities); });
        const std::filesystem::path sceneFile = window->scenePath().toStdString();
        hostOnLoopback(*window);
        JoinedClient guest = joinSession(*window, QStringLiteral("Guest"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->sessionServer()->clientCount() == 2; }, kSessionWaitMs));

        // The boxes come in the order session, scene, code, scene again. The first save writes the
        // old names, because the renames are sent only once the code question is open.
        auto endSession = answerMessageBox("End Session", QMessageBox::Yes);
        auto save = answerMessageBox("Unsaved changes", QMessageBox::Save);
        orvane::test::DialogAnswer renamesThenDiscard(
            "the 'Unsaved Code' box", orvane::test::DialogAnswer::Source::Modal, [&](QWidget& widget) -> std::string {
                auto* box = qobject_cast<QMessageBox*>(&widget);
                if (box == nullptr || box->windowTitle() != "Unsaved Code") {
                    return "another dialog appeared";
                }
                // One patch for each entity, sent in the order 1, 2, 3; the wait further down
                // relies on that order and looks only at the last.
                for (int i = 1; i <= kEntities; ++i) {
                    ScenePatch rename;
                    rename.upserts.push_back({{"uuid", Uuid(std::uint64_t(i)).toString()}, {"name", renamed(i)}});
                    guest.client->sendPatch(rename);
                }
                // Makes sure that the guest has seen its renames come back, since those are the
                // ones the file must hold.
                if (!guest.client->waitForEchoes(std::chrono::milliseconds(kSessionWaitMs))) {
                    return "the host never echoed the guest's renames";
                }
                // The guest pauses; the window takes in what it saw while the box is open.
                const Scene& scene = *window->editScene();
                // Unlike the spinning wait in the test before last, this one runs events, so the
                // window does take in the renames while its box is open. They are in the scene but
                // not in the file saved a moment earlier.
                if (!QTest::qWaitFor(
                        [&] {
                            return scene.nameOf(scene.findByUuid(Uuid(std::uint64_t(kEntities)))) == renamed(kEntities);
                        },
                        kSessionWaitMs)) {
                    return "the window never took the renames in";
                }
                // Discards the script alone; the scene must not be dropped along with it.
                box->button(QMessageBox::Discard)->click();
                return {};
            });
        auto saveAgain = answerMessageBox("Unsaved changes", QMessageBox::Save);
        EXPECT_TRUE(leave(*window));
        EXPECT_TRUE(endSession.answered());
        EXPECT_TRUE(save.answered());
        EXPECT_TRUE(renamesThenDiscard.answered());
        EXPECT_TRUE(saveAgain.answered());
        EXPECT_FALSE(window->inSession());
        // The second save has covered the renames, so nothing unsaved is left when the window
        // goes.
        EXPECT_FALSE(window->context().isDirty());
        const auto saved = SceneSerializer::load(sceneFile);
        ASSERT_TRUE(saved.has_value()) << saved.error().message;
        for (int i = 1; i <= kEntities; ++i) {
            EXPECT_EQ((*saved)->nameOf((*saved)->findByUuid(Uuid(std::uint64_t(i)))), renamed(i));
        }
    }
}

// Here the windows are destroyed outright, without close() and so without questions. Play and the
// session must both be taken down by the destructors.
TEST_F(SessionWindowTest, WindowsPlayingInASessionAreDestroyedCleanly)
{
    auto [host, guest] = hostWithGuest();
    JoinedClient other = joinSession(*host, QStringLiteral("Other"));
    // Three members: the host's window, the guest's window and the client without a window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->sessionServer()->clientCount() == 3; }, kSessionWaitMs));
    for (EditorWindow* window : {host.get(), guest.get()}) {
        window->play();
        ASSERT_TRUE(window->isPlaying());
        for (int frame = 0; frame < 3; ++frame) {
            // Three ticks of a sixtieth of a second, so that the game has really run before its
            // window is taken away.
            window->viewportClient().viewportTick(1.0f / 60.0f, InputState{}, false);
        }
    }

    // A guest that goes while playing; then the host, whose session still has a member.
    guest.reset();
    // The host must notice the vanished guest by itself; its count goes from 3 to 2 while it is
    // still playing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->sessionServer()->clientCount() == 2; }, kSessionWaitMs));
    host.reset();
    // The remaining client outlives the host, so its state shows that the session was ended and
    // not just left hanging.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return other.client->state() == collab::CollabClient::Disconnected; }, kSessionWaitMs));
}

TEST_F(SessionWindowTest, AHostPlayingWithAGuestClosesThroughTheWindowAndGoesCleanly)
{
    auto window = open("Host");
    // Leaves the scene clean, so the question about the session is the only one to be answered.
    ASSERT_TRUE(window->saveScene());
    hostOnLoopback(*window);
    JoinedClient guest = joinSession(*window, QStringLiteral("Guest"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sessionServer()->clientCount() == 2; }, kSessionWaitMs));
    window->play();
    ASSERT_TRUE(window->isPlaying());
    for (int frame = 0; frame < 3; ++frame) {
        window->viewportClient().viewportTick(1.0f / 60.0f, InputState{}, false);
    }

    auto endSession = answerMessageBox("End Session", QMessageBox::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(endSession.answered());
    // Closing ended the play as well as the session; the window object still exists and can be
    // asked.
    EXPECT_FALSE(window->isPlaying());
    EXPECT_FALSE(window->inSession());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return guest.client->state() == collab::CollabClient::Disconnected; }, kSessionWaitMs));
    // Destroyed here and not at the end of the scope, after the guest has gone, to show that
    // nothing is taken down a second time.
    window.reset();
}

// The panel cannot join by itself: its request goes through the window, which passes it on with a
// signal of its own, once for each request.
TEST_F(SessionWindowTest, TheSessionPanelAsksForTheJoinAction)
{
    auto window = open("Demo");
    int joins = 0;
    QObject::connect(window.get(), &EditorWindow::joinSessionRequested, [&] { ++joins; });
    // Sends the panel's signal directly, in place of a click on its button.
    window->findChild<collab::CollabPanel*>()->joinRequested();
    EXPECT_EQ(joins, 1);
}

} // namespace
} // namespace orvane::editor
