/*
 * Exercises the life of a voice: how it is created, started, stopped, streamed, replaced and
 * dropped as the scene changes. Tests edit source components, call update() to let the world catch
 * up with them, and call mix() to move time forward. Since the offline world runs at 48000 Hz, a
 * cursor position follows from the frames mixed: 24000 frames are half a second. Clips are files
 * in a temporary project folder, so each test has its own scene and files.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>
#include <orvane/test/LogCapture.h>

#include "services/audio/AudioClips.h"

namespace orvane::audio_tests {
namespace {

// Counts messages, not occurrences: a message holding the text twice still adds one. This lets the
// caller tell one warning from the same warning repeated on each update.
std::size_t warnings(const test::LogCapture& log, std::string_view text)
{
    std::size_t found = 0;
    for (const std::string& message : log.texts(LogLevel::Warn)) {
        found += message.find(text) != std::string::npos ? 1 : 0;
    }
    return found;
}

TEST(AudioVoices, BusNamesAndClamps)
{
    for (const std::string_view name : {"Music", "MUSIC", "music"}) {
        EXPECT_EQ(AudioWorld::busIndex(name), 1) << name;
    }
    EXPECT_EQ(AudioWorld::busIndex("master"), 0);
    EXPECT_EQ(AudioWorld::busIndex("Ambience"), 5);
    AudioProject project;
    auto world = project.offlineWorld();
    // Near misses on a real name: one letter short, one too many, nothing at all, and a trailing
    // space. Only case may differ from the real name. The volume query answers -1, which cannot be
    // mistaken for a real volume because set values are clamped to 0 through 4.
    for (const std::string_view unknown : {"musi", "musics", "", "sfx "}) {
        EXPECT_EQ(AudioWorld::busIndex(unknown), -1) << unknown;
        EXPECT_EQ(world->busVolume(unknown), -1.0f);
        EXPECT_FALSE(world->busMuted(unknown));
        EXPECT_FALSE(world->setBusVolume(unknown, 0.5f));
        EXPECT_FALSE(world->setBusMuted(unknown, true));
    }
    // Out-of-range volumes are accepted and clamped, so the setter still returns true: 7 becomes 4
    // and -1 becomes 0. False is kept for unknown names.
    EXPECT_TRUE(world->setBusVolume("sfx", 7.0f));
    EXPECT_EQ(world->busVolume("sfx"), 4.0f);
    EXPECT_TRUE(world->setBusVolume("Sfx", -1.0f));
    EXPECT_EQ(world->busVolume("sfx"), 0.0f);
    EXPECT_TRUE(world->setBusMuted("UI", true));
    EXPECT_TRUE(world->busMuted("ui"));
    // Muting is stored apart from the volume, so unmuting has the old level to return to.
    EXPECT_EQ(world->busVolume("ui"), 1.0f);
}

TEST(AudioVoices, PlayRestartsStopKeepsTheCursorAndTheEndStops)
{
    AudioProject project;
    writeTone(project.folder / "one.wav", {.seconds = 1.0});
    Entity entity = nullEntity;
    addSource(project.scene, entity, "one.wav");
    auto world = project.offlineWorld();
    world->update();
    EXPECT_EQ(world->voiceCount(), 1u);
    EXPECT_FALSE(world->isPlaying(entity)); // no play on start

    ASSERT_TRUE(world->play(entity));
    EXPECT_TRUE(world->isPlaying(entity));
    world->mix(24000);
    EXPECT_NEAR(world->cursorSeconds(entity), 0.5f, 0.03f);

    EXPECT_TRUE(world->stop(entity));
    EXPECT_FALSE(world->isPlaying(entity));
    EXPECT_EQ(world->mix(4800), 0.0f);
    EXPECT_NEAR(world->cursorSeconds(entity), 0.5f, 0.03f);
    world->update(); // a stopped voice is not started again
    EXPECT_FALSE(world->isPlaying(entity));

    // Playing again starts from the beginning, although the stopped cursor stood at 0.5 s.
    ASSERT_TRUE(world->play(entity));
    EXPECT_NEAR(world->cursorSeconds(entity), 0.0f, 0.001f);
    // 52800 frames are 1.1 s, enough to run past the end of the 1 s clip. The voice must report
    // its end without an update in between.
    EXPECT_GT(world->mix(48000 + 4800), 0.0f);
    EXPECT_FALSE(world->isPlaying(entity));

    // Looping wraps instead.
    project.scene.registry().get<AudioSourceComponent>(entity).loop = true;
    // The loop flag was changed on the component with no update since, so play() itself has to
    // pick it up. 72000 frames are 1.5 s, which wraps the 1 s clip to 0.5 s.
    ASSERT_TRUE(world->play(entity));
    world->mix(72000);
    EXPECT_TRUE(world->isPlaying(entity));
    EXPECT_NEAR(world->cursorSeconds(entity), 0.5f, 0.03f);
}

TEST(AudioVoices, LongClipsStreamThroughAndLoop)
{
    AudioProject project;
    // 6 s of stereo float: over the decode limit.
    writeTone(project.folder / "long.wav", {.seconds = 6.0, .channels = 2});
    // Guards the premise: the samples take 6 * 48000 * 2 * 4 = 2304000 bytes. If the limit were
    // raised above that, the rest would no longer test streaming, so the test stops here.
    ASSERT_GT(std::filesystem::file_size(project.folder / "long.wav"), AudioWorld::kDecodeLimitBytes);
    Entity entity = nullEntity;
    addSource(project.scene, entity, "long.wav").playOnStart = true;
    auto world = project.offlineWorld();

    EXPECT_GT(runSteps(*world, 5.5), 0.1f);
    EXPECT_TRUE(world->isPlaying(entity));
    EXPECT_NEAR(world->cursorSeconds(entity), 5.5f, 0.05f);
    EXPECT_GT(runSteps(*world, 0.4), 0.1f); // the last half second is there too
    // Brings the total to 6.4 s, past the end of the 6 s clip, so a stream that does not loop has
    // to stop by itself.
    runSteps(*world, 0.5);
    EXPECT_FALSE(world->isPlaying(entity));

    // A long mix without updates refills as it goes.
    project.scene.registry().get<AudioSourceComponent>(entity).loop = true;
    ASSERT_TRUE(world->play(entity));
    // One call covers 7 s, longer than the clip, so the stream wraps once and the cursor ends at 7
    // - 6 = 1 s.
    EXPECT_GT(world->mix(48000 * 7), 0.1f);
    EXPECT_TRUE(world->isPlaying(entity));
    EXPECT_NEAR(world->cursorSeconds(entity), 1.0f, 0.05f);
    EXPECT_GT(world->mix(4800), 0.1f);

    EXPECT_TRUE(world->stop(entity));
    const float stoppedAt = world->cursorSeconds(entity);
    // Updates go on after the stop; they must neither restart the stream nor move its cursor.
    runSteps(*world, 0.5);
    EXPECT_FALSE(world->isPlaying(entity));
    EXPECT_NEAR(world->cursorSeconds(entity), stoppedAt, 0.001f);
}

TEST(AudioVoices, VoicesFollowEntitiesAndTheirSources)
{
    AudioProject project;
    writeTone(project.folder / "a.wav", {.seconds = 2.0});
    writeTone(project.folder / "b.wav", {.seconds = 2.0});
    Entity first = nullEntity;
    Entity second = nullEntity;
    Entity third = nullEntity;
    addSource(project.scene, first, "a.wav").playOnStart = true;
    addSource(project.scene, second, "a.wav");
    addSource(project.scene, third, "a.wav");
    auto world = project.offlineWorld();
    world->update();
    EXPECT_EQ(world->voiceCount(), 3u);
    // Moves the first voice half a second in, so that the cursor of 0 checked after the clip
    // change proves a new voice.
    world->mix(24000);

    // A new clip is a new voice that decides afresh whether to play on start.
    project.scene.registry().get<AudioSourceComponent>(first).audioClip = "b.wav";
    world->update();
    EXPECT_TRUE(world->isPlaying(first));
    EXPECT_NEAR(world->cursorSeconds(first), 0.0f, 0.001f);
    // So is a new bus.
    world->play(second);
    world->mix(24000);
    project.scene.registry().get<AudioSourceComponent>(second).bus = AudioBus::Music;
    world->update();
    // The second source was started by hand and has play on start off, so its replacement voice
    // stays silent.
    EXPECT_FALSE(world->isPlaying(second));

    // Two ways to lose a source: the whole entity goes, or only its component. One update drops
    // both voices, leaving the third.
    project.scene.destroyEntity(first);
    project.scene.registry().remove<AudioSourceComponent>(second);
    world->update();
    EXPECT_EQ(world->voiceCount(), 1u);
    EXPECT_FALSE(world->play(first));
    EXPECT_FALSE(world->play(second));
    EXPECT_EQ(world->cursorSeconds(second), 0.0f);

    // A source added this step plays at once.
    Entity late = nullEntity;
    addSource(project.scene, late, "b.wav");
    // No update has run since the source was added, so play() has to create the voice itself.
    EXPECT_TRUE(world->play(late));
    EXPECT_EQ(world->voiceCount(), 2u);
}

TEST(AudioVoices, BadClipsWarnOnceAndStaySilent)
{
    AudioProject project;
    test::LogCapture log;
    // A climb out of the folder, an absolute path, and a path that goes down one level but up two,
    // which ends outside as well.
    const std::vector<std::string> outside{"../escape.wav", "/abs.wav", "a/../../up.wav"};
    std::vector<Entity> entities;
    for (const std::string& clip : outside) {
        addSource(project.scene, entities.emplace_back(), clip).playOnStart = true;
    }
    Entity empty = nullEntity;
    // An empty clip name counts as no clip: it gets no voice and adds nothing to the warning total
    // below.
    addSource(project.scene, empty, "");
    Entity missing = nullEntity;
    addSource(project.scene, missing, "missing.wav").playOnStart = true;
    Entity garbage = nullEntity;
    addSource(project.scene, garbage, "garbage.wav");
    std::ofstream(project.folder / "garbage.wav") << "RIFF not really a wave file";
    // Six channels: more than a voice can place.
    writeTone(project.folder / "surround.wav", {.channels = 6});
    Entity surround = nullEntity;
    addSource(project.scene, surround, "surround.wav");

    auto world = project.offlineWorld();
    // Repeated updates meet the same bad clips again, which is what shows that each is reported
    // once and not per step.
    for (int i = 0; i < 5; ++i) {
        world->update();
    }
    EXPECT_EQ(world->voiceCount(), 0u);
    EXPECT_EQ(world->mix(4800), 0.0f);
    for (const std::string& clip : outside) {
        EXPECT_EQ(warnings(log, "clip '" + clip + "' must be inside the project"), 1u) << clip;
    }
    EXPECT_EQ(warnings(log, "cannot play 'missing.wav': "), 1u);
    EXPECT_EQ(warnings(log, "cannot play 'garbage.wav': "), 1u);
    EXPECT_EQ(warnings(log, "cannot play 'surround.wav': unsupported channel count 6"), 1u);
    // The exact total, 3 outside paths plus missing, garbage and surround, rules out any further
    // warning, such as one for the empty clip.
    EXPECT_EQ(log.texts(LogLevel::Warn).size(), outside.size() + 3);

    // Once the file appears the source plays, without a new warning.
    writeTone(project.folder / "missing.wav", {});
    // A failed clip is not given up for good: this update tries the file again, and play on start
    // still applies to it.
    world->update();
    EXPECT_EQ(world->voiceCount(), 1u);
    EXPECT_TRUE(world->isPlaying(missing));
    EXPECT_EQ(log.texts(LogLevel::Warn).size(), outside.size() + 3);
}

} // namespace
} // namespace orvane::audio_tests
