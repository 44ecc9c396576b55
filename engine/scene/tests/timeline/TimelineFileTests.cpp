/*
 * Checks the JSON form of a timeline: the exact text written, what survives a round trip, the
 * defaults for missing members, the error messages, and that a refused save keeps the old file.
 * everyKind supplies one track for each of five kinds, in an order the tests rely on when they
 * index into tracks. loadText writes raw text to disk and loads it, so malformed input takes the
 * same route as a saved timeline. Each test works in its own temporary folder.
 */
#include <orvane/scene/TimelineFile.h>

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane::timeline_tests {
namespace {

using Key = TimelineAsset::Key;
using Track = TimelineAsset::Track;
using TrackKind = TimelineAsset::TrackKind;

Result<TimelineAsset> loadText(const test::TempDir& dir, const std::string& text)
{
    // Every call overwrites the same file, so the error tests can work out the expected path in
    // advance.
    const auto file = dir / "cut.otimeline";
    test::writeFileBytes(file, text);
    return loadTimeline(file);
}

TimelineAsset everyKind()
{
    TimelineAsset timeline;
    timeline.duration = 12.5f;
    Track& moves = timeline.track(TrackKind::Transform, "Door");
    // The first track's reference is finished with before the next track() call, which may move
    // the tracks when it appends.
    moves.smooth = false;
    Key pose;
    // 0.07 and 0.1 have no exact float form, so these values show whether saving and loading lose
    // precision.
    pose.time = 0.07f;
    pose.position = {1.0f, -2.5f, 3.0f};
    pose.rotation = {0.0f, 90.0f, 0.1f};
    TimelineAsset::setKey(moves, pose);
    Key shown;
    shown.time = 2.0f;
    shown.visible = false;
    TimelineAsset::setKey(timeline.track(TrackKind::Visible, "Lamp"), shown);
    Key clip;
    clip.time = 1.0f;
    clip.text = "Open";
    TimelineAsset::setKey(timeline.track(TrackKind::Animation, ""), clip);
    // This key has no text of its own, which lets the round-trip test add one and check that it is
    // not stored.
    Key sound;
    sound.time = 3.0f;
    TimelineAsset::setKey(timeline.track(TrackKind::Sound, "Bell"), sound);
    Key event;
    event.time = 4.0f;
    event.text = "done";
    TimelineAsset::setKey(timeline.track(TrackKind::Event, ""), event);
    return timeline;
}

TEST(TimelineFile, WritesSortedPrettyJsonAndReadsItBack)
{
    test::TempDir dir;
    const auto file = dir / "Content/Cutscenes/intro.otimeline";
    TimelineAsset timeline = everyKind();
    // Only the transform and visible tracks stay, which keeps the expected text short while still
    // covering two different key layouts.
    timeline.tracks.resize(2);
    // The Content/Cutscenes folders do not exist yet, so saving has to create them.
    ASSERT_TRUE(saveTimeline(timeline, file));

    // The comparison is byte for byte, so member order, indentation and the final newline all
    // matter. Members are in alphabetical order. Floats are widened to double before printing,
    // which is why 0.07f appears as 0.07000000029802322. The visible track has no "smooth" member,
    // and its key holds only the time and the flag.
    const std::string expected = R"({
  "duration": 12.5,
  "format": "orvane.timeline",
  "tracks": [
    {
      "keys": [
        {
          "position": [
            1.0,
            -2.5,
            3.0
          ],
          "rotation": [
            0.0,
            90.0,
            0.10000000149011612
          ],
          "t": 0.07000000029802322
        }
      ],
      "kind": "transform",
      "smooth": false,
      "target": "Door"
    },
    {
      "keys": [
        {
          "t": 2.0,
          "visible": false
        }
      ],
      "kind": "visible",
      "target": "Lamp"
    }
  ],
  "version": 1
}
)";
    EXPECT_EQ(test::readFileBytes(file), expected);
}

TEST(TimelineFile, RoundTripKeepsWhatEachKindStores)
{
    test::TempDir dir;
    const auto file = dir / "all.otimeline";
    TimelineAsset original = everyKind();
    // Stored only where the kind uses it: these come back as defaults.
    original.tracks[3].keys[0].text = "ignored";
    original.tracks[3].keys[0].position = {9, 9, 9};
    original.tracks[1].smooth = false;
    ASSERT_TRUE(saveTimeline(original, file));
    const std::string firstText = test::readFileBytes(file);

    const auto loaded = loadTimeline(file);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->duration, 12.5f);
    ASSERT_EQ(loaded->tracks.size(), 5u);
    const Track& moves = loaded->tracks[0];
    EXPECT_EQ(moves.kind, TrackKind::Transform);
    EXPECT_EQ(moves.target, "Door");
    EXPECT_FALSE(moves.smooth);
    // Exact equality is right here: a float widened to double, printed in full and narrowed again
    // gives the same float.
    EXPECT_EQ(moves.keys.at(0).time, 0.07f);
    EXPECT_EQ(moves.keys.at(0).position, glm::vec3(1.0f, -2.5f, 3.0f));
    EXPECT_EQ(moves.keys.at(0).rotation, glm::vec3(0.0f, 90.0f, 0.1f));
    // The false set above was not written for a visible track, so loading falls back to the
    // default, true.
    EXPECT_TRUE(loaded->tracks[1].smooth);
    EXPECT_FALSE(loaded->tracks[1].keys.at(0).visible);
    EXPECT_EQ(loaded->tracks[2].keys.at(0).text, "Open");
    const Key& sound = loaded->tracks[3].keys.at(0);
    EXPECT_EQ(sound.time, 3.0f);
    EXPECT_EQ(sound.text, "");
    EXPECT_EQ(sound.position, glm::vec3(0.0f));
    EXPECT_EQ(loaded->tracks[4].kind, TrackKind::Event);
    EXPECT_EQ(loaded->tracks[4].keys.at(0).text, "done");

    // Saving the loaded timeline must reproduce the first text. This also shows that the values
    // dropped by the first save never reached the file.
    ASSERT_TRUE(saveTimeline(*loaded, file));
    EXPECT_EQ(test::readFileBytes(file), firstText);
}

TEST(TimelineFile, MissingMembersTakeTheirDefaults)
{
    test::TempDir dir;
    const auto bare = loadText(dir, R"({"format": "orvane.timeline"})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->duration, 5.0f);
    EXPECT_TRUE(bare->tracks.empty());

    // Zero, negative and very small durations are raised to 0.01 and are not treated as errors.
    for (const char* duration : {"0", "-3", "0.001"}) {
        SCOPED_TRACE(duration);
        const auto raised =
            loadText(dir, std::string(R"({"format": "orvane.timeline", "duration": )") + duration + "}");
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->duration, 0.01f);
    }

    // An unknown version is accepted, and a track of unknown kind is skipped without failing the
    // file. The keys are out of order on purpose: 1.0 comes after 1.00005, because only in that
    // order does it replace the other.
    const auto tracks = loadText(dir, R"({"format": "orvane.timeline", "version": 99, "tracks": [
        {},
        {"kind": "camera", "keys": [{"t": 1}]},
        {"kind": "visible", "smooth": false, "keys": [{}]},
        {"kind": "transform", "keys": [
            {"t": 2, "position": [1, 2], "rotation": "up"},
            {"t": 1.00005, "position": [1, "a", 3], "rotation": [4, 5, 6]},
            {"t": 1.0, "position": [7, 8, 9]},
            {"t": 0.5, "position": [1, 2, 3, 4], "rotation": {"x": 1}}
        ]}
    ]})");
    ASSERT_TRUE(tracks) << tracks.error().message;
    ASSERT_EQ(tracks->tracks.size(), 3u); // the camera track is dropped
    // An empty object still counts as a track and becomes a transform track with no target.
    // Positions after the dropped camera track move up by one.
    const Track& empty = tracks->tracks[0];
    EXPECT_EQ(empty.kind, TrackKind::Transform);
    EXPECT_EQ(empty.target, "");
    EXPECT_TRUE(empty.smooth);
    EXPECT_TRUE(empty.keys.empty());
    const Track& visible = tracks->tracks[1];
    // Loading is more permissive than saving here: a visible track's "smooth" is honoured when
    // present, although saving leaves it out.
    EXPECT_FALSE(visible.smooth); // read for every kind
    ASSERT_EQ(visible.keys.size(), 1u);
    EXPECT_EQ(visible.keys[0].time, 0.0f);
    EXPECT_TRUE(visible.keys[0].visible);
    // Keys sorted, 1.0 replacing 1.00005, and malformed vectors read as zero.
    const Track& moves = tracks->tracks[2];
    ASSERT_EQ(moves.keys.size(), 3u);
    EXPECT_EQ(moves.keys[0].time, 0.5f);
    EXPECT_EQ(moves.keys[0].position, glm::vec3(0.0f));
    EXPECT_EQ(moves.keys[0].rotation, glm::vec3(0.0f));
    EXPECT_EQ(moves.keys[1].time, 1.0f);
    EXPECT_EQ(moves.keys[1].position, glm::vec3(7, 8, 9));
    // The replaced key's rotation (4, 5, 6) is gone. The newer key had none, and keys are replaced
    // whole, not merged.
    EXPECT_EQ(moves.keys[1].rotation, glm::vec3(0.0f));
    // A position with two numbers becomes zero as a whole; the two given values are not kept. The
    // same happened above to the one with four.
    EXPECT_EQ(moves.keys[2].position, glm::vec3(0.0f));
}

TEST(TimelineFile, ReadingErrorsNameTheFileAndTheMember)
{
    test::TempDir dir;
    const std::string path = (dir / "cut.otimeline").string();
    const std::string notTimeline = path + " is not a Orvane timeline";
    struct Case {
        const char* text;
        std::string expected;
    };
    // The first group shares one message: text that is not strict JSON, a root that is not an
    // object, and a missing or wrong "format". The format is checked before the other members, so
    // {"duration": 2} reports it. Later cases name the offending member by its zero-based place,
    // so the second key of the second track is tracks[1].keys[1].
    const Case cases[] = {
        {"", notTimeline},
        {"[]", notTimeline},
        {"{\"format\": \"orvane.timeline\",}", notTimeline},
        {"{\"format\": \"orvane.scene\"}", notTimeline},
        {"{\"format\": 1}", notTimeline},
        {"{\"duration\": 2}", notTimeline},
        {"// note\n{\"format\": \"orvane.timeline\"}", notTimeline},
        {R"({"format": "orvane.timeline", "duration": "long"})", path + ": 'duration' must be a number"},
        {R"({"format": "orvane.timeline", "tracks": {}})", path + ": 'tracks' must be an array"},
        {R"({"format": "orvane.timeline", "tracks": [5]})", path + ": tracks[0] must be an object"},
        {R"({"format": "orvane.timeline", "tracks": [{"kind": 2}]})", path + ": tracks[0]: 'kind' must be a string"},
        {R"({"format": "orvane.timeline", "tracks": [{"smooth": "yes"}]})",
         path + ": tracks[0]: 'smooth' must be true or false"},
        {R"({"format": "orvane.timeline", "tracks": [{}, {"keys": [{}, {"t": "1"}]}]})",
         path + ": tracks[1].keys[1]: 't' must be a number"},
        {R"({"format": "orvane.timeline", "tracks": [{"keys": [null]}]})",
         path + ": tracks[0].keys[0] must be an object"},
        {R"({"format": "orvane.timeline", "tracks": [{"kind": "event", "keys": [{"text": 3}]}]})",
         path + ": tracks[0].keys[0]: 'text' must be a string"},
        {R"({"format": "orvane.timeline", "tracks": [{"kind": "visible", "keys": [{"visible": 0}]}]})",
         path + ": tracks[0].keys[0]: 'visible' must be true or false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto loaded = loadText(dir, c.text);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message, c.expected);
    }
    // A file that cannot be opened gets its own message, distinct from one whose content is wrong.
    EXPECT_EQ(loadTimeline(dir / "missing.otimeline").error().message,
              "cannot open " + (dir / "missing.otimeline").string());
}

TEST(TimelineFile, RefusedWritesLeaveTheOldFile)
{
    test::TempDir dir;
    const auto file = dir / "cut.otimeline";
    ASSERT_TRUE(saveTimeline(everyKind(), file));
    const std::string before = test::readFileBytes(file);

    TimelineAsset broken = everyKind();
    // JSON has no way to write infinity, so the save must fail, and the message must name the key.
    broken.tracks[0].keys[0].position.y = std::numeric_limits<float>::infinity();
    const auto infinite = saveTimeline(broken, file);
    ASSERT_FALSE(infinite);
    EXPECT_EQ(infinite.error().message,
              "could not write " + file.string() + ": tracks[0].keys[0] holds a number that is not finite");

    TimelineAsset badText = everyKind();
    // These two bytes are not valid UTF-8, so the name cannot be stored as JSON text.
    badText.tracks[0].target = "\xff\xfe";
    const auto utf8 = saveTimeline(badText, file);
    ASSERT_FALSE(utf8);
    // rfind with position 0 tests for a prefix. Only the start of the message is compared, leaving
    // the reason after it open.
    EXPECT_EQ(utf8.error().message.rfind("could not write " + file.string() + ": ", 0), 0u);
    // One comparison covers both refused saves, since neither may have changed the file.
    EXPECT_EQ(test::readFileBytes(file), before);

    // A sound key's position is not stored, so it may be anything.
    TimelineAsset soundOnly = everyKind();
    soundOnly.tracks[3].keys[0].position.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(saveTimeline(soundOnly, file));

    // The target's parent is the regular file written above, so no directory can be created there.
    // Again only the beginning of the message is fixed.
    EXPECT_EQ(saveTimeline(everyKind(), file / "inside")
                  .error()
                  .message.rfind("could not write " + (file / "inside").string() + ": cannot create directory '", 0),
              0u);
}

} // namespace
} // namespace orvane::timeline_tests
