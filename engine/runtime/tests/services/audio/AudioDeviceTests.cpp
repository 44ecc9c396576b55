#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>
#include <orvane/test/LogCapture.h>

#include "services/audio/AudioClips.h"

namespace orvane::audio_tests {
namespace {

// Waits (up to a minute, for a loaded machine) until the device thread has moved the
// cursor past `after`.
bool cursorPasses(AudioWorld& world, Entity entity, float after)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (world.cursorSeconds(entity) > after) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The test program runs with OpenAL's null output standing in for a sound card.
TEST(AudioDevice, PlaysPausesAndResumesOnTheOutputDevice)
{
    AudioProject project;
    writeTone(project.folder / "tone.wav", {.seconds = 10.0});
    Entity entity = nullEntity;
    addSource(project.scene, entity, "tone.wav").playOnStart = true;
    test::LogCapture log;
    auto created = AudioWorld::create(project.scene, {project.folder.path(), true});
    ASSERT_TRUE(created.has_value()) << created.error().message;
    AudioWorld& world = **created;
    EXPECT_TRUE(world.usesDevice());
    ASSERT_EQ(log.texts(LogLevel::Info).size(), 1u);
    EXPECT_TRUE(log.texts(LogLevel::Info)[0].starts_with("audio engine started ("));
    EXPECT_EQ(log.texts(LogLevel::Info)[0].find("no device"), std::string::npos);

    world.update();
    EXPECT_EQ(world.mix(480), 0.0f); // the device owns the mix
    ASSERT_TRUE(cursorPasses(world, entity, 0.0f));

    world.setPaused(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const float pausedAt = world.cursorSeconds(entity);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(world.cursorSeconds(entity), pausedAt);
    EXPECT_TRUE(world.isPlaying(entity));

    world.setPaused(false);
    EXPECT_TRUE(cursorPasses(world, entity, pausedAt));
}

} // namespace
} // namespace orvane::audio_tests
