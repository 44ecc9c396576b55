// The timeline editor over a real scene, the editing model and timeline files in a
// temporary folder, offscreen: the playhead, keys and the tree, the preview and what
// ending it puts back, playback on a test clock, file errors, changes made elsewhere
// and a replaced scene.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <orvane/core/DisplayText.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/TimelinePanel.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/scene/TimelineFile.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Fifo.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor {
namespace {

using TrackKind = TimelineAsset::TrackKind;

// Rotation is in degrees around the three axes, as in the yaw of 90 used by writeIntro(). Fields
// not set here, such as visible and text, keep the defaults of Key, because a transform track is
// read only for its pose.
TimelineAsset::Key poseKey(float time, glm::vec3 position, glm::vec3 rotation = glm::vec3(0.0f))
{
    TimelineAsset::Key key;
    key.time = time;
    key.position = position;
    key.rotation = rotation;
    return key;
}

// The counterpart for visibility tracks: the pose fields stay at their defaults, so use it only
// with TrackKind::Visible.
TimelineAsset::Key shownKey(float time, bool visible)
{
    TimelineAsset::Key key;
    key.time = time;
    key.visible = visible;
    return key;
}

// The fixture wires a panel to a context and a scene of two named entities. Timeline tracks refer
// to entities by name, so "Cube" and "Lamp" must match the targets that writeIntro() uses. The
// scene is handed to the context in the constructor body, after the panel has been built, so the
// panel has to pick it up from the context.
class TimelineTest : public orvane::test::WindowTest {
public:
    TimelineTest()
    {
        cube = scene.createEntity("Cube");
        lamp = scene.createEntity("Lamp");
        for (const Entity entity : {cube, lamp}) {
            // shown() reads this component without checking that it exists, so both entities need
            // one.
            scene.registry().emplace<MeshRendererComponent>(entity);
        }
        // These poses differ from the keys at 0 s and 2 s in writeIntro(), so a test can tell a
        // restored position from a previewed one.
        transform(cube).position = {1.0f, 2.0f, 3.0f};
        transform(cube).rotation = {0.0f, 45.0f, 0.0f};
        transform(lamp).position = {-2.0f, 1.0f, 0.0f};
        // The positions above were written straight into the components, so the world matrices
        // have to be recomputed before the scene is handed over.
        scene.updateWorldTransforms();
        context.setScene(&scene, false);
    }

    // Gives direct write access to the component. Writing through it tells the context nothing, so
    // a test that wants the change to count as a user's edit copies the component first and then
    // calls commitTransform() with that copy.
    TransformComponent& transform(Entity entity) { return scene.registry().get<TransformComponent>(entity); }
    bool shown(Entity entity) { return scene.registry().get<MeshRendererComponent>(entity).visible; }
    Uuid id(Entity entity) const { return scene.uuidOf(entity); }

    // A timeline file in the test's folder.
    QString write(const TimelineAsset& timeline, const char* name = "Intro.otimeline")
    {
        // Writing again under the same name replaces the file, which the test for changes made
        // elsewhere relies on. The check is EXPECT and not ASSERT because ASSERT cannot be used in
        // a function that returns a value.
        const std::filesystem::path file = folder.path() / name;
        EXPECT_TRUE(saveTimeline(timeline, file).has_value());
        return QString::fromStdString(file.string());
    }
    // Cube moves from the origin to (4, 0, 0) turning to yaw 90 over 2 s and hides at
    // 1 s; Lamp has only a visibility track.
    QString writeIntro()
    {
        TimelineAsset timeline;
        timeline.duration = 4.0f;
        auto& move = timeline.track(TrackKind::Transform, "Cube");
        // Without smoothing the pose runs in a straight line between keys, so the expected values
        // are easy to work out: 1 s is half of the 2 s, which gives (2, 0, 0) and yaw 45.
        move.smooth = false;
        TimelineAsset::setKey(move, poseKey(0.0f, {0, 0, 0}));
        TimelineAsset::setKey(move, poseKey(2.0f, {4, 0, 0}, {0, 90, 0}));
        TimelineAsset::setKey(timeline.track(TrackKind::Visible, "Cube"), shownKey(1.0f, false));
        TimelineAsset::setKey(timeline.track(TrackKind::Visible, "Lamp"), shownKey(0.5f, false));
        return write(timeline);
    }

    QTreeWidget& tree() { return *panel.findChild<QTreeWidget*>(); }
    // Finds the label by its object name, so renaming "time" or "file" in the panel breaks these
    // tests.
    QString label(const char* name) { return panel.findChild<QLabel*>(QLatin1String(name))->text(); }
    QPushButton& button(const QString& text)
    {
        for (QPushButton* candidate : panel.findChildren<QPushButton*>()) {
            if (candidate->text() == text) {
                return *candidate;
            }
        }
        // The failure is recorded but does not stop the test, and a reference has to refer to
        // something, so the first button stands in.
        ADD_FAILURE() << "no button " << text.toStdString();
        return *panel.findChildren<QPushButton*>().front();
    }
    // Each track as "title | value" followed by its keys the same way.
    std::vector<std::string> rows()
    {
        // Walks the two levels of the tree in display order. Key rows are indented by two spaces,
        // so comparing the flat list also checks which rows are tracks and which are keys.
        std::vector<std::string> result;
        for (int t = 0; t < tree().topLevelItemCount(); ++t) {
            const QTreeWidgetItem* track = tree().topLevelItem(t);
            result.push_back((track->text(0) + QStringLiteral(" | ") + track->text(1)).toStdString());
            for (int k = 0; k < track->childCount(); ++k) {
                const QTreeWidgetItem* key = track->child(k);
                result.push_back(("  " + key->text(0) + QStringLiteral(" | ") + key->text(1)).toStdString());
            }
        }
        return result;
    }

    // The order of the members matters: the panel is built from the context and the folder's path,
    // so it comes last, and it is therefore destroyed first, while the context, the scene and the
    // folder still exist.
    orvane::test::TempDir folder;
    Scene scene{"Test"};
    EditorContext context;
    Entity cube = nullEntity;
    Entity lamp = nullEntity;
    TimelinePanel panel{context, QString::fromStdString(folder.path().string()), nullptr};
};

TEST_F(TimelineTest, PlayheadFollowsSliderAndLength)
{
    TimelineAsset timeline;
    timeline.duration = 10.0f;
    ASSERT_TRUE(panel.open(write(timeline)));
    auto& slider = *panel.findChild<QSlider*>();
    auto& length = *panel.findChild<QDoubleSpinBox*>("length");

    // On this 10 s timeline the slider value 500 stands for 5 s and 1000 for the end.
    slider.setValue(500);
    EXPECT_FLOAT_EQ(panel.time(), 5.0f);
    EXPECT_EQ(label("time"), QStringLiteral("5.00 s"));

    // A time past the end is held at the end, so 12 s becomes 10 s and the slider stops at 1000.
    panel.setTime(12.0f);
    EXPECT_EQ(label("time"), QStringLiteral("10.00 s"));
    EXPECT_EQ(slider.value(), 1000);

    EXPECT_FALSE(panel.isDirty());
    // Moving the playhead left the timeline clean; changing the length edits it. The playhead was
    // at 10 s, beyond the new end, so it has to come back to 4 s.
    length.setValue(4.0);
    EXPECT_FLOAT_EQ(panel.timeline().duration, 4.0f);
    EXPECT_FLOAT_EQ(panel.time(), 4.0f) << "the playhead moves to the new end";
    EXPECT_TRUE(panel.isDirty());
    EXPECT_EQ(label("file"), QStringLiteral("Intro.otimeline *"));

    // The shortest length a file can have is shown as it is.
    timeline.duration = 0.05f;
    ASSERT_TRUE(panel.open(write(timeline, "Short.otimeline")));
    // The spin box must neither raise nor round away such a small value, since a changed value
    // would be written back into the timeline and mark a freshly opened file as dirty. The box
    // holds a double rounded to its decimals, so it compares equal to 0.05 and not to the slightly
    // different 0.05f.
    EXPECT_DOUBLE_EQ(length.value(), 0.05);
    EXPECT_FLOAT_EQ(panel.timeline().duration, 0.05f);
    EXPECT_FALSE(panel.isDirty());
}

TEST_F(TimelineTest, KeysAndTheTree)
{
    ASSERT_TRUE(panel.open(write(TimelineAsset{})));
    context.select(id(cube));
    // The two key times are 0.00005 s apart, less than the 0.0001 s within which keys count as the
    // same one.
    panel.setTime(1.00005f);
    ASSERT_TRUE(panel.keySelectedTransform());
    // The cube moves between the two calls, so the stored position shows which of them the
    // remaining key came from.
    transform(cube).position = {5.0f, 6.0f, 7.0f};
    panel.setTime(1.0f);
    ASSERT_TRUE(panel.keySelectedTransform()) << "within 0.0001 s: replaces the first key";
    ASSERT_EQ(panel.timeline().tracks.size(), 1u);
    ASSERT_EQ(panel.timeline().tracks[0].keys.size(), 1u);
    EXPECT_EQ(panel.timeline().tracks[0].keys[0].position, glm::vec3(5.0f, 6.0f, 7.0f));

    // The visibility key records the state the entity has now, which is why its row reads
    // "hidden".
    scene.registry().get<MeshRendererComponent>(cube).visible = false;
    EXPECT_TRUE(panel.keySelectedVisibility());
    EXPECT_TRUE(panel.addAnimationKey(QStringLiteral("Wave")));
    EXPECT_TRUE(panel.addSoundKey());

    // Events need no selection, and the button trims the name.
    context.clearSelection();
    panel.setTime(2.5f);
    // The second name is only spaces and trims to nothing, so it must add no key: the rows below
    // list a single event.
    for (const char* name : {"  door open  ", "   "}) {
        // The answer is prepared before the click because the dialog opens inside it.
        auto answer = orvane::test::answerInputDialog(QString::fromUtf8(name));
        button(QStringLiteral("Event…")).click();
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_FALSE(panel.keySelectedVisibility());
    {
        // The method above just returned false without a selection, while the button has to tell
        // the user why nothing happened.
        auto notice = orvane::test::answerMessageBox(QStringLiteral("Timeline"), QMessageBox::Ok,
                                                     "Select an entity in the scene first.");
        button(QStringLiteral("Key Transform")).click();
        EXPECT_TRUE(notice.answered());
    }

    // Tracks are listed in the order in which they were first keyed, each with its keys below it.
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "Cube · Transform | 1 key(s)",
                          "  1.00 s | (5.00, 6.00, 7.00)",
                          "Cube · Visibility | 1 key(s)",
                          "  1.00 s | hidden",
                          "Cube · Animation | 1 key(s)",
                          "  1.00 s | Wave",
                          "Cube · Sound | 1 key(s)",
                          "  1.00 s | play",
                          "Events | 1 key(s)",
                          "  2.50 s | door open",
                      }));
    EXPECT_TRUE(panel.timeline().tracks[4].target.empty());

    // Clicking a key row moves the playhead to it; Delete removes a key, then a track.
    QTreeWidgetItem* key = tree().topLevelItem(0)->child(0);
    // The playhead was left at 2.5 s, so reaching 1 s shows that the click moved it. The
    // comparison allows only a few rounding steps, so a key still at 1.00005 s would fail it: the
    // replacing key brought its own time along.
    emit tree().itemClicked(key, 0);
    EXPECT_FLOAT_EQ(panel.time(), 1.0f);
    // Delete works on the tree's current item, and emitting itemClicked by hand does not set that.
    tree().setCurrentItem(key);
    button(QStringLiteral("Delete")).click();
    // Removing the last key leaves the track in place, empty; the track itself goes only when its
    // own row is deleted.
    EXPECT_TRUE(panel.timeline().tracks[0].keys.empty());
    // The item is looked up again rather than kept from before, since the tree changed with the
    // deletion. Row 1 is the visibility track; once it is gone, the animation track moves up to
    // index 1.
    tree().setCurrentItem(tree().topLevelItem(1));
    panel.removeSelected();
    ASSERT_EQ(panel.timeline().tracks.size(), 4u);
    EXPECT_EQ(panel.timeline().tracks[1].kind, TrackKind::Animation);

    EXPECT_TRUE(panel.save());
    EXPECT_FALSE(panel.isDirty());
    EXPECT_EQ(label("file"), QStringLiteral("Intro.otimeline"));
    const auto saved = loadTimeline(folder.path() / "Intro.otimeline");
    ASSERT_TRUE(saved.has_value());
    // The four include the emptied transform track, so a track without keys is saved as well.
    EXPECT_EQ(saved->tracks.size(), 4u);
}

TEST_F(TimelineTest, KeyOperationsNeedAFile)
{
    // With an entity selected, the missing file is the one reason left for the refusals.
    context.select(id(cube));
    EXPECT_FALSE(panel.keySelectedTransform());
    EXPECT_FALSE(panel.addSoundKey());
    EXPECT_FALSE(panel.addEvent(QStringLiteral("x")));
    EXPECT_FALSE(panel.save());
    EXPECT_TRUE(panel.timeline().tracks.empty());
    EXPECT_FALSE(panel.isDirty());
}

TEST_F(TimelineTest, EndingThePreviewPutsTheSceneBack)
{
    // Comparing the whole serialized scene also catches changes to fields that the test does not
    // name.
    const std::string before = SceneSerializer::toString(scene);
    ASSERT_TRUE(panel.open(writeIntro()));
    QSignalSpy changes(&context, &EditorContext::valuesChanged);
    panel.setTime(1.0f);
    EXPECT_EQ(changes.count(), 0) << "no preview, no change";
    panel.setPreview(true);
    EXPECT_TRUE(panel.previewing());
    ASSERT_EQ(changes.count(), 1);
    // The signal names the panel as its source, so a listener can tell who made the change.
    // takeFirst() also empties the spy for the next count.
    EXPECT_EQ(changes.takeFirst().at(0).value<QObject*>(), &panel);
    // Column 3 of the matrix holds the translation. Its value comes from halfway between the keys
    // at 0 s and 2 s, so the matrices were recomputed and not just the component.
    EXPECT_EQ(scene.worldMatrix(cube)[3], glm::vec4(2.0f, 0.0f, 0.0f, 1.0f)) << "world transforms follow";
    EXPECT_EQ(transform(cube).position, glm::vec3(2.0f, 0.0f, 0.0f));
    EXPECT_FALSE(shown(cube));
    EXPECT_FALSE(shown(lamp));
    EXPECT_EQ(transform(cube).scale, glm::vec3(1.0f)) << "scale is never previewed";

    panel.setTime(2.0f);
    // Moving the playhead during the preview reports changes too, so the spy is emptied to count
    // only the signal from ending it.
    changes.clear();
    panel.setPreview(false);
    EXPECT_FALSE(panel.previewing());
    EXPECT_EQ(SceneSerializer::toString(scene), before);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.takeFirst().at(0).value<QObject*>(), &panel);

    // An entity deleted while previewed is skipped; the others still go back.
    panel.setPreview(true);
    context.select(id(lamp));
    context.deleteSelected();
    ASSERT_TRUE(isNull(scene.findByUuid(id(lamp))));
    panel.setPreview(false);
    EXPECT_EQ(transform(cube).position, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(shown(cube));
}

TEST_F(TimelineTest, AFirstKeyStaysWhereItWasKeyedWhileEarlierKeysGoBack)
{
    ASSERT_TRUE(panel.open(writeIntro()));
    panel.setTime(1.0f);
    panel.setPreview(true);

    // Lamp has a record from its visibility track before its first transform key.
    const TransformComponent lampBefore = transform(lamp);
    // This is an edit by the user during the preview. No track moves Lamp yet, so the position is
    // not one the preview set.
    transform(lamp).position = {9.0f, 9.0f, 9.0f};
    context.commitTransform(id(lamp), QStringLiteral("Move"), lampBefore);
    context.select(id(lamp));
    // This gives Lamp its first transform key, taken from the pose the user chose, so ending the
    // preview must not move it back to (-2, 1, 0).
    ASSERT_TRUE(panel.keySelectedTransform());

    context.select(id(cube));
    ASSERT_TRUE(panel.keySelectedTransform()); // a third key of Cube, at its previewed pose

    panel.setPreview(false);
    EXPECT_EQ(transform(lamp).position, glm::vec3(9.0f, 9.0f, 9.0f));
    EXPECT_TRUE(shown(lamp)) << "its visibility still goes back";
    // Cube already had transform keys, so the preview had moved it to (2, 0, 0) before the new key
    // was made. Its own pose from before the preview is therefore what comes back.
    EXPECT_EQ(transform(cube).position, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(transform(cube).rotation, glm::vec3(0.0f, 45.0f, 0.0f));
}

TEST_F(TimelineTest, TracksDriveTheLastEntityOfTheirName)
{
    // Entity names need not be unique, while a track knows its target only by name.
    const Entity first = scene.createEntity("Twin");
    const Entity second = scene.createEntity("Twin");
    TimelineAsset timeline;
    TimelineAsset::setKey(timeline.track(TrackKind::Transform, "Twin"), poseKey(0.0f, {7, 0, 0}));
    // No entity has this name; the preview must pass over the track and still apply the other one.
    TimelineAsset::setKey(timeline.track(TrackKind::Transform, "Nobody"), poseKey(0.0f, {1, 1, 1}));
    ASSERT_TRUE(panel.open(write(timeline)));
    panel.setPreview(true);
    EXPECT_EQ(transform(second).position, glm::vec3(7.0f, 0.0f, 0.0f));
    EXPECT_EQ(transform(first).position, glm::vec3(0.0f));
    // Two tracks with one key each make four rows.
    EXPECT_EQ(rows().size(), 4u) << "a track without its entity is still listed";
    panel.setPreview(false);
    EXPECT_EQ(transform(second).position, glm::vec3(0.0f));
}

TEST_F(TimelineTest, PlaybackLoopsOnItsClock)
{
    // The clock counts milliseconds and starts at 100 instead of 0, so the playhead has to come
    // from the time elapsed since play was pressed: 1100 gives (1100 - 100) / 1000 = 1 s.
    std::int64_t now = 100;
    // The lambda refers to the local variable, so assigning now moves the panel's clock.
    panel.setClock([&] { return now; });
    ASSERT_TRUE(panel.open(writeIntro()));
    auto& play = *panel.findChild<QToolButton*>("play");
    auto* timer = panel.findChild<QTimer*>();
    play.setChecked(true);
    EXPECT_TRUE(panel.previewing());
    EXPECT_TRUE(timer->isActive());

    std::vector<float> heads;
    // The last step is exactly 4 s after the start, the length of the timeline, and wraps to 0.
    // 3850 gives 3.75 s, so a step need not be a whole second.
    for (const std::int64_t at : {1100, 2100, 3100, 3850, 4100}) {
        now = at;
        // The tick is triggered by name because QTimer::timeout is a private signal that other
        // code cannot emit. No real waiting is involved.
        QMetaObject::invokeMethod(timer, "timeout");
        heads.push_back(panel.time());
    }
    // Exact comparison works here because each of these values can be held exactly in a float.
    EXPECT_EQ(heads, (std::vector<float>{1.0f, 2.0f, 3.0f, 3.75f, 0.0f}));
    EXPECT_EQ(transform(cube).position, glm::vec3(0.0f)) << "the preview follows the playhead";

    play.setChecked(false);
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(panel.previewing()) << "stopping playback leaves the preview on";
    play.setChecked(true);
    // The dependency runs one way: playback needs the preview, so ending the preview also stops
    // the timer and releases the play button.
    panel.setPreview(false);
    EXPECT_FALSE(play.isChecked());
    EXPECT_FALSE(timer->isActive());
}

TEST_F(TimelineTest, FileErrorsWarnAndChangeNothing)
{
    const QString good = writeIntro();
    ASSERT_TRUE(panel.open(good));
    panel.setPreview(true);
    const std::filesystem::path bad = folder.path() / "Broken.otimeline";
    orvane::test::writeFileBytes(bad, "{ not json");
    {
        auto warning =
            orvane::test::answerMessageBox(QStringLiteral("Timeline"), QMessageBox::Ok,
                                           QString::fromStdString(bad.string() + " is not a Orvane timeline"));
        EXPECT_FALSE(panel.open(QString::fromStdString(bad.string())));
        EXPECT_TRUE(warning.answered());
    }
    // The broken file must be rejected before anything of the open timeline is given up: the path,
    // the three tracks and the running preview all stay.
    EXPECT_EQ(panel.file(), good);
    EXPECT_EQ(panel.timeline().tracks.size(), 3u);
    EXPECT_TRUE(panel.previewing());
    panel.setPreview(false);

    // The user marked the file read-only: the write fails, for root too, and the file
    // stays as it was.
    TimelineAsset timeline;
    const std::filesystem::path cut = folder.path() / "Cut.otimeline";
    ASSERT_TRUE(saveTimeline(timeline, cut).has_value());
    const std::string before = orvane::test::readFileBytes(cut);
    // Reading remains allowed, so open() succeeds and only the save can fail.
    std::filesystem::permissions(cut, std::filesystem::perms::owner_read);
    ASSERT_TRUE(panel.open(QString::fromStdString(cut.string())));
    // Gives the timeline an unsaved change, which must still be there and marked as unsaved after
    // the failed save.
    ASSERT_TRUE(panel.addEvent(QStringLiteral("boom")));
    orvane::test::SeenBox failure;
    {
        auto warning = orvane::test::answerMessageBox(QMessageBox::Ok, failure);
        EXPECT_FALSE(panel.save());
        EXPECT_TRUE(warning.answered());
    }
    EXPECT_EQ(failure.title, QStringLiteral("Timeline"));
    EXPECT_EQ(failure.text,
              QString::fromStdString("could not write " + cut.string() + ": '" + cut.string() + "' is read-only"));
    EXPECT_TRUE(panel.isDirty());
    EXPECT_EQ(label("file"), QStringLiteral("Cut.otimeline *"));
    EXPECT_EQ(orvane::test::readFileBytes(cut), before);
}

// Someone else changed the file since it was read: saving asks, and each answer does
// what it says.
TEST_F(TimelineTest, SavingOverAChangeMadeElsewhereAsksFirst)
{
    // tracksInFile and tracksShown are the track counts on disk and in the panel once the box has
    // been answered.
    struct Case {
        const char* answer;
        bool saved;
        std::size_t tracksInFile;
        std::size_t tracksShown;
    };
    // Four tracks are the three of writeIntro() plus the one that addEvent() creates; zero is the
    // empty timeline written from outside. Reload counts as a successful save() although it writes
    // nothing: the panel takes over the file's contents and is clean again.
    for (const Case& c : {Case{"Cancel", false, 0, 4}, Case{"Reload", true, 0, 0}, Case{"Overwrite", true, 4, 4}}) {
        SCOPED_TRACE(c.answer);
        // Each round restores the file and opens it afresh, so the unsaved event left by Cancel
        // does not carry over.
        ASSERT_TRUE(panel.open(writeIntro()));
        ASSERT_TRUE(panel.addEvent(QStringLiteral("boom")));
        // Goes to the same Intro.otimeline behind the panel's back, after the panel has read it.
        write(TimelineAsset{});
        auto answer = orvane::test::answerMessageBox(QString::fromLatin1(c.answer));
        EXPECT_EQ(panel.save(), c.saved);
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(loadTimeline(folder.path() / "Intro.otimeline")->tracks.size(), c.tracksInFile);
        EXPECT_EQ(panel.timeline().tracks.size(), c.tracksShown);
        EXPECT_EQ(panel.isDirty(), !c.saved);
    }
}

// A FIFO would block the read for good: it is refused at once with a warning.
TEST_F(TimelineTest, AFifoIsRefusedAtOnce)
{
    const std::filesystem::path fifo = folder.path() / "Pipe.otimeline";
    ASSERT_TRUE(orvane::test::makeFifo(fifo));
    // Set up before open(), so that a read that does block is released after a second and the test
    // fails instead of hanging. freed() being false afterwards means that this was not needed.
    const orvane::test::FifoWatchdog watchdog(fifo, std::chrono::seconds(1));
    auto warning =
        orvane::test::answerMessageBox(QStringLiteral("Timeline"), QMessageBox::Ok,
                                       QString::fromStdString("cannot open '" + fifo.string() + "' for reading"));
    EXPECT_FALSE(panel.open(QString::fromStdString(fifo.string())));
    EXPECT_FALSE(watchdog.freed());
    EXPECT_TRUE(warning.answered());
}

TEST_F(TimelineTest, AReplacedSceneDropsThePreviewWithoutTouchingEitherScene)
{
    ASSERT_TRUE(panel.open(writeIntro()));
    panel.setTime(2.0f);
    panel.setPreview(true);
    Scene other("Other");
    // The new scene has a Cube too, at a different place, so putting the old values back by name
    // would show up as a change.
    const Entity otherCube = other.createEntity("Cube");
    other.registry().get<TransformComponent>(otherCube).position = {3.0f, 3.0f, 3.0f};
    const std::string otherBefore = SceneSerializer::toString(other);

    context.setScene(&other, false);
    EXPECT_FALSE(panel.previewing());
    EXPECT_FALSE(panel.findChild<QCheckBox*>()->isChecked());
    EXPECT_EQ(SceneSerializer::toString(other), otherBefore);
    EXPECT_EQ(transform(cube).position, glm::vec3(4.0f, 0.0f, 0.0f)) << "the old scene keeps the previewed pose";
    // Ending a preview that is already off must do nothing; values remembered from the old scene
    // must not reach the new one.
    panel.setPreview(false);
    EXPECT_EQ(SceneSerializer::toString(other), otherBefore);
}

// A field someone else changed while the preview showed the timeline keeps the new
// value when the preview ends; what the preview alone changed goes back.
TEST_F(TimelineTest, EditsMadeDuringThePreviewSurviveIt)
{
    ASSERT_TRUE(panel.open(writeIntro()));
    // At 2 s the preview shows yaw 90. At 1 s it would show 45, the same as the cube's own
    // rotation, and the check that the rotation goes back would prove nothing.
    panel.setTime(2.0f);
    panel.setPreview(true);
    ASSERT_EQ(transform(cube).rotation, glm::vec3(0.0f, 90.0f, 0.0f));

    // This copy holds the previewed pose, (4, 0, 0) with yaw 90, so the committed edit differs
    // from it in position alone.
    const TransformComponent before = transform(cube);
    transform(cube).position = {-5.0f, 0.0f, 0.0f};
    context.commitTransform(id(cube), QStringLiteral("Move"), before);
    panel.setPreview(false);

    // The decision is made field by field: the position is no longer what the preview had set and
    // stays, while the rotation still is and returns to 45.
    EXPECT_EQ(transform(cube).position, glm::vec3(-5.0f, 0.0f, 0.0f));
    EXPECT_EQ(transform(cube).rotation, glm::vec3(0.0f, 45.0f, 0.0f));
    EXPECT_TRUE(shown(cube));
    EXPECT_TRUE(shown(lamp));
    // Lamp has only a visibility track, so its position was not touched at any point.
    EXPECT_EQ(transform(lamp).position, glm::vec3(-2.0f, 1.0f, 0.0f));
}

// Track targets and event names come from timeline files, which may hold megabytes in
// one of them: the tree shows them cut, and the timeline keeps them whole.
TEST_F(TimelineTest, LongTargetsAndEventNamesAreShownCut)
{
    const std::string huge(1'000'000, 'n');
    TimelineAsset timeline;
    TimelineAsset::setKey(timeline.track(TrackKind::Visible, huge), shownKey(0.5f, false));
    TimelineAsset::Key event;
    event.time = 1.0f;
    event.text = huge;
    // Event tracks belong to no entity, so their target is empty.
    TimelineAsset::setKey(timeline.track(TrackKind::Event, ""), event);
    ASSERT_TRUE(panel.open(write(timeline)));
    // The limit counts the text kept before the ellipsis, which is added on top of it.
    const std::string cut = std::string(kDisplayTextLimit, 'n') + "…";
    EXPECT_EQ(rows(), (std::vector<std::string>{cut + " · Visibility | 1 key(s)", "  0.50 s | hidden",
                                                "Events | 1 key(s)", "  1.00 s | " + cut}));
    EXPECT_EQ(panel.timeline().tracks[0].target, huge);
}

} // namespace
} // namespace orvane::editor
