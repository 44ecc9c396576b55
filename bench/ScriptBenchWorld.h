#pragma once

// The engine table the scripting benchmarks hand to our hosts: entity positions
// behind the transform slots, so ours and the plain peers read and write the same
// floats. Entity e is positions[e].

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <orvane/script/EngineApi.h>

struct ScriptBenchWorld {
    std::vector<std::array<float, 3>> positions;
    orvane::script::EngineApi api{};

    explicit ScriptBenchWorld(std::size_t count) : positions(count)
    {
        api.version = orvane::script::kEngineApiVersion;
        api.user = this;
        api.log = [](void*, int, const char*) {};
        api.getTransform = [](void* user, std::uint64_t e, int which, float* out) {
            auto& world = *static_cast<ScriptBenchWorld*>(user);
            if (e >= world.positions.size() || which != 0) {
                return 0;
            }
            std::copy(world.positions[e].begin(), world.positions[e].end(), out);
            return 1;
        };
        api.setTransform = [](void* user, std::uint64_t e, int which, const float* in) {
            auto& world = *static_cast<ScriptBenchWorld*>(user);
            if (e >= world.positions.size() || which != 0) {
                return 0;
            }
            std::copy(in, in + 3, world.positions[e].begin());
            return 1;
        };
    }
};
