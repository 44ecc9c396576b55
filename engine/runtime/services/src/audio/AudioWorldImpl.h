#pragma once

// The records behind AudioWorld. OpenAL has no mixer groups, so the buses are ours:
// each source's gain is its volume times the gains of its bus and the master bus,
// and changing a bus re-gains the sources on it.

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

#include <orvane/runtime/AudioWorld.h>
#include <orvane/scene/AudioComponents.h>
#include <orvane/scene/ComponentStorage.h>
#include <orvane/scene/SceneComponents.h>

#include "audio/AlEngine.h"
#include "audio/ClipCache.h"
#include "audio/Voice.h"

namespace orvane {

class Scene;

struct AudioWorld::Impl {
    static constexpr std::size_t kBusCount = 6; // master, then the five source buses

    Impl(Scene& scene, std::filesystem::path root, bool openDevice);
    ~Impl();

    // `worlds`: the cached world matrices while the scene says they are current, else
    // null (positions then come from the parent chains).
    using Worlds = ComponentStorage<WorldTransformComponent>;
    bool createVoice(Entity entity, const AudioSourceComponent& source, const Worlds* worlds);
    void apply(Entity entity, audio::Voice& voice, const AudioSourceComponent& source, const Worlds* worlds);
    glm::vec3 worldPosition(Entity entity, const Worlds* worlds) const;
    void applyBus(int index);
    // Volume x bus x master bus, 0 while muted; the bare volume for a bus value
    // outside the enumeration (such a source plays straight to the output).
    float gainOf(AudioBus bus, float volume) const;
    void refillStreams();

    Scene& scene;
    std::filesystem::path root;
    bool openDevice = true;
    std::unique_ptr<audio::AlEngine> engine;
    audio::ClipCache clips; // after the engine, before the voices: released between them
    std::unordered_map<Entity, std::unique_ptr<audio::Voice>> voices;
    std::unordered_set<std::string> warned; // clip texts already reported
    // Clips whose file failed to open, with the file's modification time then
    // (none: it did not exist): not tried again until the time changes.
    std::unordered_map<std::string, std::optional<std::filesystem::file_time_type>> failed;
    std::array<float, kBusCount> volumes{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::array<bool, kBusCount> muted{};
    std::vector<float> mixBuffer; // interleaved stereo of the last mix
};

} // namespace orvane
