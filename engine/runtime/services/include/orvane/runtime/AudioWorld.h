#pragma once

// The sounds of one running scene. Every entity with an AudioSourceComponent gets a
// voice that plays its clip (a file below the project folder) through one of five
// buses under the master bus, placed in 3D at the entity when the source is spatial;
// `update` keeps the voices in step with the components once per simulation step.
// A source's gain is volume x its bus x the master bus (0 while either is muted);
// the master volume scales the whole output on top of that.
//
// Without an output device (Options::openDevice false) the world renders offline,
// stereo float at 48 kHz, and `mix` reads the result; with one it plays to the
// system's default output and `mix` reads nothing.
//
// Failures stay local: `create` fails with "audio unavailable: {}" when no engine
// opens; a clip outside the project or one that cannot be read is reported once and
// its source stays silent. Nothing throws. Not thread-safe: one thread (the one that
// owns the simulation) makes every call; the device's own thread only reads the mix.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <orvane/core/Error.h>
#include <orvane/runtime/Export.h>
#include <orvane/scene/Entity.h>

namespace orvane {

class Scene;

class ORVANE_RUNTIME_API AudioWorld {
public:
    struct Options {
        std::filesystem::path root; // project folder; clip references resolve below it
        bool openDevice = true;     // false: render offline, read with mix()
    };

    // Clips whose files are larger than this are streamed instead of decoded whole.
    static constexpr std::uintmax_t kDecodeLimitBytes = 2u * 1024u * 1024u;
    static constexpr unsigned kOfflineSampleRate = 48000;

    // The scene must outlive the world.
    static std::expected<std::unique_ptr<AudioWorld>, Error> create(Scene& scene, const Options& options);
    ~AudioWorld();
    AudioWorld(const AudioWorld&) = delete;
    AudioWorld& operator=(const AudioWorld&) = delete;

    // Whether at least one entity carries an AudioSourceComponent.
    static bool sceneHasAudio(const Scene& scene);

    // Bus index of a name, case-insensitive: master 0, music 1, sfx 2, ui 3, voice 4,
    // ambience 5; -1 for anything else.
    static int busIndex(std::string_view name);

    // Brings voices in step with the scene: drops voices of entities that are gone or
    // lost their source, makes voices for new sources, re-makes those whose clip or
    // bus changed, applies every field and refills streams. A spatial source sits at
    // its cached world matrix while the scene's are current (as right after the
    // simulation step's passes), else where its parent chain puts it now.
    void update();

    // Starts the entity's voice from the beginning (after an update, so a source added
    // this step counts); false without a voice.
    bool play(Entity entity);
    // Halts the voice where it is; false without a voice.
    bool stop(Entity entity);
    bool isPlaying(Entity entity) const;
    // Playback position in seconds; 0 without a voice.
    float cursorSeconds(Entity entity) const;

    void setListener(const glm::vec3& position, const glm::vec3& direction, const glm::vec3& up);
    // Places the listener at the camera of this view matrix, facing where it looks.
    void setListenerFromView(const glm::mat4& view);

    // Output volume, clamped to 0..1; independent of the master bus.
    void setMasterVolume(float volume);
    // Pauses or resumes the output device; nothing without one.
    void setPaused(bool paused);

    // Unknown names: -1 / false and no change. Volumes are clamped to 0..4.
    float busVolume(std::string_view name) const;
    bool setBusVolume(std::string_view name, float volume);
    bool busMuted(std::string_view name) const;
    bool setBusMuted(std::string_view name, bool muted);

    // Renders `frames` frames offline and returns the largest absolute sample; 0 on a
    // device engine or when nothing was rendered. Streams are refilled as it goes.
    float mix(unsigned frames);

    std::size_t voiceCount() const;
    bool usesDevice() const;

    struct Impl;

private:
    explicit AudioWorld(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace orvane
