#pragma once

// Animation of imported models and timelines: animators, skins, model nodes and
// timeline players. Plain records; each member is named after its field key, and
// its initialiser is the default a newly added component has.

#include <cstdint>
#include <string>

namespace orvane {

struct AnimatorComponent {
    std::string model; // model file, also the asset library's model key
    std::string clip;  // empty: the model's first animation
    float speed = 1.0f;
    bool loop = true;
    bool playOnStart = true;
    std::string controller; // animator controller file (".oanim"); empty for none
};

struct SkinComponent {
    std::int32_t skin = -1; // skin index into the model; -1 for none
};

struct ModelNodeComponent {
    std::int32_t node = -1; // node index into the model; -1 for none
};

struct TimelineComponent {
    std::string timeline; // timeline file
    bool playOnStart = true;
    bool loop = false;
    float speed = 1.0f;
};

} // namespace orvane
