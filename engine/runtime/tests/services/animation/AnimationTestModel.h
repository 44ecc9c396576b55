#pragma once

// A two-node glTF model written by the tests: "root" with its child "bone", and two
// linear translation clips on the bone: "move" (x from 0 to 2 over 2 s) and "lift"
// (y from 0 to 4 over 1 s). Small enough to reason about every sampled value.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <orvane/test/Files.h>

namespace orvane::runtime_tests {

inline void writeAnimationTestModel(const std::filesystem::path& folder, const std::string& name = "rig")
{
    const std::vector<float> data = {
        0.0f, 2.0f,                         // move: times
        0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, // move: values
        0.0f, 1.0f,                         // lift: times
        0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, // lift: values
    };
    std::string bytes(data.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), data.data(), bytes.size());
    test::writeFileBytes(folder / (name + ".bin"), bytes);
    test::writeFileBytes(folder / (name + ".gltf"), R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "root", "children": [1]}, {"name": "bone", "translation": [0, 0, 7]}],
  "buffers": [{"uri": ")" + name + R"(.bin", "byteLength": 64}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 32}, {"buffer": 0, "byteOffset": 32, "byteLength": 32}],
  "accessors": [
    {"bufferView": 0, "byteOffset": 0, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [2]},
    {"bufferView": 0, "byteOffset": 8, "componentType": 5126, "count": 2, "type": "VEC3"},
    {"bufferView": 1, "byteOffset": 0, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [1]},
    {"bufferView": 1, "byteOffset": 8, "componentType": 5126, "count": 2, "type": "VEC3"}
  ],
  "animations": [
    {"name": "move", "samplers": [{"input": 0, "output": 1}], "channels": [{"sampler": 0, "target": {"node": 1, "path": "translation"}}]},
    {"name": "lift", "samplers": [{"input": 2, "output": 3}], "channels": [{"sampler": 0, "target": {"node": 1, "path": "translation"}}]}
  ]
})");
}

} // namespace orvane::runtime_tests
