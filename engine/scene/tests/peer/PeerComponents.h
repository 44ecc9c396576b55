#pragma once

// Components and functions of a second shared library, built with hidden
// visibility like every engine library, to prove that both sides of a library
// boundary find the same storage for a component type.

#include <string>

#include <orvane/scene/Registry.h>
#include <orvane/scene/SparseSet.h>

#include "PeerExport.h"

namespace orvane::peer {

struct Health {
    int points = 100;
};

struct Label {
    std::string text;
};

// Emplaces and reads on the peer library's side of the boundary.
ORVANE_PEER_API void giveHealth(Registry& registry, Entity entity, int points);
ORVANE_PEER_API int healthOf(const Registry& registry, Entity entity);
ORVANE_PEER_API const std::string* labelOf(const Registry& registry, Entity entity);
ORVANE_PEER_API const SparseSet* labelStorage(const Registry& registry);

} // namespace orvane::peer
