#pragma once

// Sound sources. A plain record; each member is named after its field key, and its
// initialiser is the default a newly added component has.

#include <cstdint>
#include <string>

namespace orvane {

// The mixer bus a source plays on.
enum class AudioBus : std::int32_t {
    Music = 0,
    SFX = 1,
    UI = 2,
    Voice = 3,
    Ambience = 4,
};

struct AudioSourceComponent {
    std::string audioClip; // sound file
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnStart = true;
    bool spatial = true;
    float minDistance = 1.0f;
    float maxDistance = 50.0f;
    AudioBus bus = AudioBus::SFX;
};

} // namespace orvane
