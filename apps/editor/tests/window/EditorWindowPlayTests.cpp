// Play mode in the editor window, offscreen, with the viewport's per-frame step
// driven by hand at a fixed frame time: the controls in each state, the running copy
// and what is left of it after play ends (by Stop or by any other way out), scene
// switches made by a behaviour and a scene that cannot be copied.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QTreeView>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/core/Logger.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/runtime/AudioWorld.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/AudioComponents.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/script/GraphTrace.h>
#include <orvane/test/ApplicationLook.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/ImageRegions.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestApplication.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor {
namespace {

// Runs play mode in an EditorWindow and compares the edit scene, the undo history, the actions and
// the viewport before, during and after it. The fixture's open() creates a project under a
// temporary directory and puts a new window on it; the tests start and leave play through that
// window and step the game with frames(). The serialized text of the edit scene, taken just before
// play, is the reference that play must leave unchanged. open() has to come before frames(),
// action(), badge() and renameFirstRoot(), which use window_ without a check.
constexpr float kPlayFrame = 1.0f / 60.0f;

class PlayModeTest : public orvane::test::WindowTest {
protected:
    // The new window is built before the assignment destroys the old one, so two exist for a
    // moment, and a reference from an earlier call dangles afterwards. A test that opens several
    // projects must pass a different folder each time, because they all share dir_.
    EditorWindow& open(ProjectTemplate templ, const char* folder = "Game")
    {
        auto project = Project::create(dir_.path() / folder, "Game", templ);
        EXPECT_TRUE(project.has_value());
        // Read before the project is moved into the window on the next line.
        root_ = project->rootDir();
        window_ = std::make_unique<EditorWindow>(app_, std::move(*project));
        return *window_;
    }

    // Advances the viewport by count steps of 1/60 s with empty input; frames(3) is 0.05 s of game
    // time. It works in editing as well as in play, and no real time has to pass.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            window_->viewportClient().viewportTick(kPlayFrame, InputState{}, false);
        }
    }

    // Matches the whole visible text, ellipsis included, and returns the first hit or null. As the
    // text is part of the lookup, finding "Resume" also proves that the pause action has changed
    // its label.
    QAction* action(const QString& text) const
    {
        for (QAction* candidate : window_->findChildren<QAction*>()) {
            if (candidate->text() == text) {
                return candidate;
            }
        }
        return nullptr;
    }

    // Finds the label by the three words it may show, so any other text gives null. Look it up
    // again after a state change instead of keeping a search result from before.
    QLabel* badge() const
    {
        for (QLabel* label : window_->findChildren<QLabel*>()) {
            if (label->text() == "EDITING" || label->text() == "PLAYING" || label->text() == "PAUSED") {
                return label;
            }
        }
        return nullptr;
    }

    // One recorded step on the edit scene, so that the history has something to lose.
    void renameFirstRoot(const std::string& name)
    {
        // The context applies the edit to its current scene, which is the edit scene only as long
        // as play has not started. The scene needs at least one root, since front() of an empty
        // list is undefined.
        window_->context().edit(QStringLiteral("Rename"),
                                [&](Scene& scene) { scene.rename(scene.roots().front(), name); });
    }

    QString text(const std::filesystem::path& path) const { return QString::fromStdString(path.string()); }

    // Members are destroyed in reverse order: the window goes first, while the AppContext it was
    // built with and the directory holding its project still exist. Keep window_ last.
    orvane::test::TempDir dir_;
    std::filesystem::path root_;
    app::AppContext app_{app::AppOptions{}};
    std::unique_ptr<EditorWindow> window_;
};

// Accepts the next message box after checking its title.
orvane::test::DialogAnswer acceptPlayBox(const QString& title)
{
    // The answer has to be set up before the call that opens the box, because a modal box blocks
    // that call until it is closed. An empty string reports success and other text says what was
    // found instead. A widget that does not match is closed as well, so that the blocked call
    // returns. The title is captured by value because the callback runs after this function has
    // returned.
    return orvane::test::DialogAnswer(
        title.toStdString(), orvane::test::DialogAnswer::Source::Modal, [title](QWidget& widget) -> std::string {
            auto* box = qobject_cast<QMessageBox*>(&widget);
            if (box == nullptr || box->windowTitle() != title) {
                widget.close();
                return "a message box titled " + title.toStdString() + ", got " + widget.windowTitle().toStdString();
            }
            box->accept();
            return {};
        });
}

// Walks one window through a chain of steps and checks the same set of controls after each. Every
// row starts from the state the previous row left, so rows cannot be reordered or removed on their
// own.
TEST_F(PlayModeTest, ControlsFollowEditingPlayingAndPaused)
{
    open(ProjectTemplate::Basic);
    renameFirstRoot("Renamed");
    // Play brings the scene to the front of the main area.
    window_->setCodeInMainArea(true);
    auto* tabs = window_->findChild<QTabWidget*>(QStringLiteral("mainTabs"));
    ASSERT_NE(tabs, nullptr);
    // Leaves the second tab in front, so that the switch to the first one when play starts can be
    // seen.
    tabs->setCurrentIndex(1);
    orvane::test::LogCapture log;
    // One row of the walk: an action on the window and the state expected right after it.
    struct Step {
        const char* name;
        std::function<void(EditorWindow&)> run;
        const char* badge; // also names the state: EDITING, PLAYING or PAUSED
        const char* pauseText;
    };
    const Step steps[] = {
        {"start", [](EditorWindow&) {}, "EDITING", "Pause"},
        {"pause while editing", [](EditorWindow& w) { w.togglePause(); }, "EDITING", "Pause"},
        {"stop while editing", [](EditorWindow& w) { w.stop(); }, "EDITING", "Pause"},
        {"play", [](EditorWindow& w) { w.play(); }, "PLAYING", "Pause"},
        {"pause", [](EditorWindow& w) { w.togglePause(); }, "PAUSED", "Resume"},
        {"play while paused", [](EditorWindow& w) { w.play(); }, "PLAYING", "Pause"},
        {"pause again", [](EditorWindow& w) { w.togglePause(); }, "PAUSED", "Resume"},
        {"resume", [](EditorWindow& w) { w.togglePause(); }, "PLAYING", "Pause"},
        {"stop", [](EditorWindow& w) { w.stop(); }, "EDITING", "Pause"},
    };
    // The badge's border and the viewport's frame take the state's colour: grey and
    // the window's own while editing, green while playing, amber while paused.
    const orvane::test::ScopedApplicationLook look;
    app::theme::apply(orvane::test::testApplication());
    const std::map<std::string, std::pair<QColor, QColor>> colours = {
        {"EDITING", {QColor(0x7c, 0x84, 0x94), QColor(0x12, 0x13, 0x16)}},
        {"PLAYING", {QColor(0x5f, 0xcf, 0x8a), QColor(0x5f, 0xcf, 0x8a)}},
        {"PAUSED", {QColor(0xe8, 0xb8, 0x4a), QColor(0xe8, 0xb8, 0x4a)}}};
    auto* frame = window_->findChild<QFrame*>(QStringLiteral("viewportFrame"));
    ASSERT_NE(frame, nullptr);
    // Stays true once play has begun, so the first three rows expect tab 1 and all later ones tab
    // 0. The final "stop" row is among the latter: stopping does not bring the old tab back.
    bool played = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run(*window_);
        const std::string state = step.badge;
        // The expected flags derive from the badge word. Paused counts as playing: for PAUSED,
        // editing is false and paused is true, so isPlaying() and isPaused() must both be true.
        const bool editing = state == "EDITING";
        const bool paused = state == "PAUSED";
        EXPECT_EQ(window_->isPlaying(), !editing);
        EXPECT_EQ(window_->isPaused(), paused);
        // Play stays available while paused because it then resumes the game, as the "play while
        // paused" row does.
        EXPECT_EQ(action("Play")->isEnabled(), editing || paused);
        QAction* pause = action(QString::fromLatin1(step.pauseText));
        ASSERT_NE(pause, nullptr);
        EXPECT_EQ(pause->isEnabled(), !editing);
        EXPECT_EQ(action("Stop")->isEnabled(), !editing);
        for (const char* document : {"New Scene", "Open Scene…", "Save Scene As…"}) {
            // Actions that would replace the scene or save it under another name are open only
            // while editing. The names go through fromUtf8 because the ellipsis is not a Latin-1
            // character.
            EXPECT_EQ(action(QString::fromUtf8(document))->isEnabled(), editing) << document;
        }
        EXPECT_EQ(window_->context().undoStack().isActive(), editing);
        // During play the action must keep its text and stay visible, and only its enabled state
        // may change. The rename at the start of the test is what gives it this text.
        QAction* undo = action("Undo Rename");
        ASSERT_NE(undo, nullptr);
        EXPECT_TRUE(undo->isVisible());
        EXPECT_EQ(undo->isEnabled(), editing);
        ASSERT_NE(badge(), nullptr);
        EXPECT_EQ(badge()->text().toStdString(), state);
        const auto [badgeColour, frameColour] = colours.at(state);
        const QImage badgePicture = orvane::test::grabWidget(*badge());
        // Samples the leftmost column at half height, where the border runs straight down. In a
        // picture 20 pixels high these are rows 9 and 10.
        EXPECT_TRUE(
            orvane::test::regionHasColour(badgePicture, QRect(0, badgePicture.height() / 2 - 1, 1, 2), badgeColour));
        // The frame's margin around the viewport.
        EXPECT_TRUE(orvane::test::regionHasColour(orvane::test::grabWidget(*frame), QRect(8, 0, 24, 2), frameColour));
        // Updated before the tab check, so the "play" row itself already expects the first tab.
        played = played || !editing;
        EXPECT_EQ(tabs->currentIndex(), played ? 0 : 1);
    }
    // Pause and Stop while editing said nothing; one start and one stop were logged.
    const auto lines = log.texts(LogLevel::Info, "Editor");
    // play() ran twice, but the second call only resumed the paused game and must not log another
    // start. stop() also ran twice, the first time with nothing to stop.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "play mode started"), 1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("play mode stopped after "); }),
              1);
}

// Deletes and renames through the same context calls that editing uses, but during play, when they
// must act on the running copy and record nothing.
TEST_F(PlayModeTest, EditsDuringPlayChangeOnlyTheCopyAndUndoStaysOut)
{
    EditorWindow& window = open(ProjectTemplate::Basic);
    renameFirstRoot("Renamed");
    // Text, undo position and dirty flag are all taken after the rename, so play is compared with
    // a scene that already has unsaved work.
    const std::string before = SceneSerializer::toString(*window.editScene());
    const int steps = window.context().undoStack().count();
    const bool dirty = window.context().isDirty();

    window.play();
    EditorContext& context = window.context();
    const std::uint64_t entities = context.scene()->entityCount();
    // The selection is by uuid and is read from the context's current scene, which is now the
    // running copy. After the first root is deleted the rename needs another one, so the template
    // must supply at least two.
    context.select(context.scene()->uuidOf(context.scene()->roots().front()));
    context.deleteSelected();
    context.edit(QStringLiteral("Rename"), [](Scene& scene) { scene.rename(scene.roots().front(), "X"); });
    EXPECT_LT(context.scene()->entityCount(), entities);
    // The viewport's undo keys reach the edit history neither.
    EXPECT_TRUE(window.viewportClient().viewportKeyPressed(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_TRUE(window.viewportClient().viewportKeyPressed(Qt::Key_Y, Qt::ControlModifier));
    // The count would reveal a command pushed or dropped, the index one undone or redone. Both are
    // needed, since an undo leaves the count as it was.
    EXPECT_EQ(context.undoStack().count(), steps);
    EXPECT_EQ(context.undoStack().index(), steps);

    window.stop();
    EXPECT_EQ(SceneSerializer::toString(*window.editScene()), before);
    EXPECT_EQ(context.undoStack().count(), steps);
    EXPECT_EQ(context.undoStack().index(), steps);
    EXPECT_EQ(context.isDirty(), dirty);
    // Back in editing, the same key undoes the edit made before Play.
    window.viewportClient().viewportKeyPressed(Qt::Key_Z, Qt::ControlModifier);
    // With one recorded step the index goes from 1 to 0, which shows that the history works again
    // after play.
    EXPECT_EQ(context.undoStack().index(), steps - 1);
}

// Play that cannot start must tell the user and leave every part of the window in editing, with no
// half-entered state.
TEST_F(PlayModeTest, ASceneThatCannotBeCopiedStaysInEditing)
{
    EditorWindow& window = open(ProjectTemplate::Basic);
    Scene& scene = *window.editScene();
    const auto roots = scene.roots();
    ASSERT_GE(roots.size(), 2u);
    // Two entities under one identifier: the copy refuses the scene.
    scene.registry().get<IdComponent>(roots[1]).uuid = scene.uuidOf(roots[0]);
    {
        // Created before play(), which shows the box, and kept in its own block so that it is gone
        // before the state checks.
        auto box = acceptPlayBox(QStringLiteral("Cannot start play mode"));
        window.play();
        EXPECT_TRUE(box.answered());
    }
    EXPECT_FALSE(window.isPlaying());
    // The same pointer as before: the context was never turned to a copy.
    EXPECT_EQ(window.context().scene(), &scene);
    EXPECT_FALSE(window.context().isPlaying());
    EXPECT_FALSE(visual::trace::enabled());
    EXPECT_EQ(badge()->text(), "EDITING");
    EXPECT_TRUE(action("Play")->isEnabled());
}

// Everything that ends play mode, each on a fresh window whose edit scene has unsaved
// changes and a sound source (so that the game gets an audio world, on the silent
// device of the test environment) and whose running copy was changed.
TEST_F(PlayModeTest, EveryWayOutOfPlayLeavesNothingOfTheGameBehind)
{
    // The closures capture only the fixture and read window_ and root_ when they are called. That
    // is why the table can be built before the first window exists and then serve a new window in
    // each round.
    struct Way {
        const char* name;
        // Ways that give up the current scene ask about its unsaved changes. A plain stop and
        // hosting keep the scene, so no box is expected there.
        bool asksToSave; // answered with Save, which must write the edit scene
        std::function<void()> leave;
    };
    const Way ways[] = {
        {"Stop", false, [this] { action("Stop")->trigger(); }},
        {"Stop while paused", false,
         [this] {
             window_->togglePause();
             window_->stop();
         }},
        {"New Scene", true, [this] { window_->newScene(); }},
        {"Open Scene", true, [this] { window_->openScene(text(root_ / "Scenes" / "Other.oscene"), true); }},
        {"a new scene file from the content browser", true,
         [this] { window_->createSceneFile(text(root_ / "Scenes" / "Fresh.oscene")); }},
        {"Close", true, [this] { window_->close(); }},
        {"Close Project", true, [this] { action("Close Project")->trigger(); }},
        {"the shell's close check", true, [this] { EXPECT_TRUE(window_->prepareToClose()); }},
        {"Join Session…", true, [this] { action(QStringLiteral("Join Session…"))->trigger(); }},
        {"hosting a session", false,
         [this] {
             EditorWindow::HostOptions options;
             // Port 0 lets the system pick a free port, so the test cannot collide with another
             // listener.
             options.port = 0;
             options.localOnly = true;
             EXPECT_TRUE(window_->startHosting(options).has_value());
         }},
    };
    int index = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way gets a folder of its own (Way0, Way1 and so on), because all the projects lie
        // in one temporary directory.
        EditorWindow& window = open(ProjectTemplate::Basic, ("Way" + std::to_string(index++)).c_str());
        Scene other("Other");
        // Written for every way, although only "Open Scene" reads it.
        ASSERT_TRUE(SceneSerializer::save(other, root_ / "Scenes" / "Other.oscene").has_value());
        Scene* edit = window.editScene();
        const Entity speaker = edit->createEntity("Speaker");
        edit->registry().emplace<AudioSourceComponent>(speaker, AudioSourceComponent{.audioClip = "missing.wav"});
        renameFirstRoot("Renamed");
        // Taken after the speaker and the rename, so it holds both unsaved changes and must match
        // what a Save writes.
        const std::string before = SceneSerializer::toString(*edit);
        // Remembered now because some ways move the window to another scene, after which
        // scenePath() no longer names this file.
        const std::filesystem::path file = window.scenePath().toStdString();

        window.play();
        ASSERT_NE(window.simulation()->audio(), nullptr);
        EXPECT_TRUE(window.simulation()->audio()->usesDevice());
        // Marks the running copy. If a way saved or kept the copy instead of the edit scene,
        // "Played" would appear in the compared text where "Renamed" belongs.
        window.context().edit(QStringLiteral("Rename"),
                              [](Scene& scene) { scene.rename(scene.roots().front(), "Played"); });
        frames(3);
        {
            // Must exist before leave(), which blocks on the save question. Where no question is
            // expected no answer is prepared.
            std::optional<orvane::test::DialogAnswer> save;
            if (way.asksToSave) {
                save.emplace(orvane::test::answerMessageBox(QMessageBox::Save));
            }
            way.leave();
            if (save) {
                EXPECT_TRUE(save->answered());
            }
        }

        EXPECT_FALSE(window.isPlaying());
        EXPECT_FALSE(window.isPaused());
        EXPECT_EQ(window.simulation(), nullptr);
        EXPECT_FALSE(window.context().isPlaying());
        // The context must point at whatever scene the window edits now, be it the old one or one
        // just created or opened.
        EXPECT_EQ(window.context().scene(), window.editScene());
        EXPECT_EQ(window.viewportClient().game, nullptr);
        EXPECT_TRUE(window.context().undoStack().isActive());
        EXPECT_FALSE(visual::trace::enabled());
        EXPECT_EQ(badge()->text(), "EDITING");
        // Ways that put another scene in place skip this check, as edit then no longer names the
        // window's scene. For those that ask to save, the file comparison below covers the
        // contents.
        if (window.editScene() == edit) {
            EXPECT_EQ(SceneSerializer::toString(*edit), before);
        }
        if (way.asksToSave) {
            // The file is loaded and serialized again, so the comparison is between two scenes in
            // the same text form.
            auto saved = SceneSerializer::load(file);
            ASSERT_TRUE(saved.has_value());
            EXPECT_EQ(SceneSerializer::toString(**saved), before);
        }
        // Called after each way, though only hosting has started a session that needs ending
        // before the next window opens.
        window.leaveSession(QString());
    }

    // A window destroyed while its game runs leaves the process's trace switch off.
    open(ProjectTemplate::Basic, "Destroyed").play();
    // Checked first, since the check after the reset would prove nothing if the switch had been
    // off all along.
    EXPECT_TRUE(visual::trace::enabled());
    // Destroys the window directly, without stop() or close(), so the cleanup has to happen during
    // destruction.
    window_.reset();
    EXPECT_FALSE(visual::trace::enabled());
}

// Asks for the scene on every update without any guard. Only the disappearance of its own entity
// in the switch ends the requests.
constexpr const char* kSwitchBehaviour = R"(
local Switch = Behaviour:extend()
function Switch:update(dt) self:loadScene("Scenes/Next.oscene") end
return Switch
)";

// Switches the scene from inside the running game and checks that the context and the hierarchy
// panel follow, then that Stop leads back to the edit scene.
TEST_F(PlayModeTest, ABehaviourThatLoadsAnotherSceneTakesThePanelsAlong)
{
    EditorWindow& window = open(ProjectTemplate::Empty);
    std::filesystem::create_directories(root_ / "Scripts");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before play() needs it.
    std::ofstream(root_ / "Scripts" / "Switch.lua") << kSwitchBehaviour;
    Scene next("Next");
    next.createEntity("Arrival");
    ASSERT_TRUE(SceneSerializer::save(next, root_ / "Scenes" / "Next.oscene").has_value());
    Scene* edit = window.editScene();
    const Entity switcher = edit->createEntity("Switcher");
    edit->registry().emplace<ScriptComponent>(switcher, ScriptComponent{"Scripts/Switch.lua", ""});

    orvane::test::LogCapture log;
    window.play();
    // Kept for comparison after the switch: the new contents must arrive in the same Scene object,
    // so pointers to the running scene stay usable.
    Scene* running = window.context().scene();
    // More frames than one switch needs, so that a second load of the same scene would add another
    // log line.
    frames(5);
    std::vector<std::string> switches;
    for (const std::string& line : log.texts(LogLevel::Info, "Editor")) {
        if (line.starts_with("play mode: now in ")) {
            switches.push_back(line);
        }
    }
    EXPECT_EQ(switches, std::vector<std::string>{"play mode: now in Scenes/Next.oscene"});
    EXPECT_EQ(window.context().scene(), running);
    EXPECT_TRUE(window.context().isPlaying());
    auto* hierarchy = window.findChild<QDockWidget*>(QStringLiteral("dock.hierarchy"))->findChild<QTreeView*>();
    ASSERT_NE(hierarchy, nullptr);
    // Searches the rows next to the first one, without descending into children, and stops at one
    // hit. That is enough here because both entities are created without a parent.
    const auto shows = [hierarchy](const char* name) {
        QAbstractItemModel* rows = hierarchy->model();
        return !rows->match(rows->index(0, 0), Qt::DisplayRole, QString::fromLatin1(name), 1, Qt::MatchContains)
                    .isEmpty();
    };
    EXPECT_TRUE(shows("Arrival"));
    EXPECT_FALSE(shows("Switcher"));

    window.stop();
    EXPECT_TRUE(shows("Switcher"));
    // The switch dropped the entity from the running copy only; the edit scene still finds it by
    // uuid.
    EXPECT_NE(edit->findByUuid(edit->uuidOf(switcher)), nullEntity);
}

// A glTF file with one triangle from the origin to (1, 1, 0).
void writeTriangleModelForPlay(const std::filesystem::path& file)
{
    // Three vertices of three 4-byte floats make the 36 bytes stated as byteLength below. The min
    // and max in the JSON describe the same points, so change them together.
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const QByteArray buffer(reinterpret_cast<const char*>(positions), sizeof positions);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file)
        << QStringLiteral(
               R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,%1"}],)"
               R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
               R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}],)"
               R"("meshes":[{"name":"Triangle","primitives":[{"attributes":{"POSITION":0}}]}]})")
               .arg(QString::fromLatin1(buffer.toBase64()))
               .toStdString();
}

// Covers two things that happen without play: a new collider takes its shape and offset from the
// entity's mesh, and the viewport step runs particle emitters.
TEST_F(PlayModeTest, AColliderAddedToAMeshIsFittedAndEmittersAnimateWhileEditing)
{
    EditorWindow& window = open(ProjectTemplate::Empty);
    writeTriangleModelForPlay(root_ / "Content" / "Models" / "triangle.gltf");
    Scene* scene = window.editScene();
    const ComponentDesc& collider = *ComponentRegistry::builtin().find("Collider");
    // An empty renderer stands for an entity without a mesh, and the offset is zero unless a row
    // gives one.
    struct Case {
        const char* name;
        std::optional<MeshRendererComponent> renderer;
        ColliderShape shape;
        glm::vec3 offset{0.0f};
    };
    MeshRendererComponent sphere;
    sphere.mesh = MeshPrimitive::Sphere;
    MeshRendererComponent missingModel;
    missingModel.meshAsset = "Content/Models/missing.gltf#0";
    MeshRendererComponent triangle;
    triangle.meshAsset = "Content/Models/triangle.gltf#0";
    // The triangle's bounds run from (0, 0, 0) to (1, 1, 0), so the box sits at their middle,
    // (0.5, 0.5, 0), and not at the mean of the vertices, which would be a third. A model that
    // does not load gives the same centred box as no renderer.
    const Case cases[] = {{"no renderer", std::nullopt, ColliderShape::Box},
                          {"a sphere", sphere, ColliderShape::Sphere},
                          {"a model that does not load", missingModel, ColliderShape::Box},
                          {"a model", triangle, ColliderShape::Box, {0.5f, 0.5f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Entity entity = scene->createEntity(c.name);
        if (c.renderer) {
            scene->registry().emplace<MeshRendererComponent>(entity, *c.renderer);
        }
        // The renderer must already be on the entity, because the fit is made when the collider is
        // added.
        window.context().addComponent(scene->uuidOf(entity), collider);
        const auto* added = scene->registry().tryGet<ColliderComponent>(entity);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->shape, c.shape);
        EXPECT_EQ(added->offset, c.offset);
    }

    const Entity emitter = scene->createEntity("Sparks");
    scene->registry().emplace<ParticleEmitterComponent>(emitter, ParticleEmitterComponent{.burst = 10});
    // Play was never started, so any particles come from the viewport's step in editing.
    frames(2);
    // The test adds only the emitter; the state component has to be created by the frames above.
    const auto* live = scene->registry().tryGet<ParticleStateComponent>(emitter);
    ASSERT_NE(live, nullptr);
    EXPECT_FALSE(live->particles.empty());
}

} // namespace
} // namespace orvane::editor
