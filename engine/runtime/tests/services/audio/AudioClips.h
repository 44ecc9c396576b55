#pragma once

// Clips and scenes for the audio tests: tones written with libsndfile into a
// temporary project folder, an offline world over a scene, and small helpers.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include <orvane/runtime/AudioWorld.h>
#include <orvane/scene/AudioComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/TempDir.h>

namespace orvane::audio_tests {

enum class ClipFormat { WavFloat, Ogg };

struct Tone {
    double seconds = 1.0;
    int channels = 1;
    int sampleRate = 48000;
    float amplitude = 0.25f;
    ClipFormat format = ClipFormat::WavFloat;
};

// A 440 Hz sine tone; fails the calling test when the file cannot be written.
void writeTone(const std::filesystem::path& file, const Tone& tone);

// A source at `position` with the given clip; non-spatial and without play on start
// unless the caller changes the returned component.
AudioSourceComponent& addSource(Scene& scene, Entity& entity, std::string_view clip,
                                const glm::vec3& position = {0.0f, 0.0f, 0.0f});

// A scene and a project folder, and an offline world created on demand.
struct AudioProject {
    test::TempDir folder;
    Scene scene{"audio"};

    std::unique_ptr<AudioWorld> offlineWorld();
};

// Mixes `seconds` of sound the way the simulation drives it: an update, then one
// step's worth of frames; returns the peak over all of it.
float runSteps(AudioWorld& world, double seconds);

} // namespace orvane::audio_tests
