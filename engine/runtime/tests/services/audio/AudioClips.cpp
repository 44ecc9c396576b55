/*
 * Supplies the tests' sound and clock. A sine is written to disk with libsndfile, a scene entity
 * names that file, and a world opened without a device turns the two into samples. Time passes in
 * such a world only as frames are mixed, so tests control it exactly and need no sleeping.
 */
#include "services/audio/AudioClips.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

namespace orvane::audio_tests {

void writeTone(const std::filesystem::path& file, const Tone& tone)
{
    SF_INFO info{};
    info.samplerate = tone.sampleRate;
    info.channels = tone.channels;
    info.format =
        tone.format == ClipFormat::Ogg ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    SNDFILE* handle = sf_open(file.c_str(), SFM_WRITE, &info);
    // ASSERT leaves only this void function; the calling test is marked failed but runs on without
    // the clip.
    ASSERT_NE(handle, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<std::size_t>(tone.seconds * tone.sampleRate);
    std::vector<float> samples(frames * static_cast<std::size_t>(tone.channels));
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double phase = 2.0 * std::numbers::pi * 440.0 * static_cast<double>(frame) / tone.sampleRate;
        const auto value = static_cast<float>(tone.amplitude * std::sin(phase));
        for (int channel = 0; channel < tone.channels; ++channel) {
            // Samples are interleaved, so frame 3 of a stereo tone fills indices 6 and 7 with the
            // same value.
            samples[frame * static_cast<std::size_t>(tone.channels) + static_cast<std::size_t>(channel)] = value;
        }
    }
    EXPECT_EQ(sf_writef_float(handle, samples.data(), static_cast<sf_count_t>(frames)),
              static_cast<sf_count_t>(frames));
    sf_close(handle);
}

AudioSourceComponent& addSource(Scene& scene, Entity& entity, std::string_view clip, const glm::vec3& position)
{
    entity = scene.createEntity("source");
    scene.registry().get<TransformComponent>(entity).position = position;
    scene.updateWorldTransforms();
    AudioSourceComponent source;
    source.audioClip = std::string(clip);
    source.spatial = false;
    source.playOnStart = false;
    return scene.registry().emplace<AudioSourceComponent>(entity, source);
}

std::unique_ptr<AudioWorld> AudioProject::offlineWorld()
{
    auto world = AudioWorld::create(scene, {folder.path(), false});
    EXPECT_TRUE(world.has_value()) << (world ? "" : world.error().message);
    return world ? std::move(*world) : nullptr;
}

float runSteps(AudioWorld& world, double seconds)
{
    constexpr unsigned kStepFrames = AudioWorld::kOfflineSampleRate / 60;
    // Rounding keeps a product just below a whole number from losing a step: 5.5 s gives 330
    // steps, each 800 frames at 48000 Hz.
    const auto steps = static_cast<int>(std::lround(seconds * 60.0));
    float peak = 0.0f;
    for (int i = 0; i < steps; ++i) {
        world.update();
        peak = std::max(peak, world.mix(kStepFrames));
    }
    return peak;
}

} // namespace orvane::audio_tests
