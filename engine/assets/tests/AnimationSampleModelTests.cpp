// Sampling the animations of real models: the poses must match what this test
// computes on its own from the keys in the file (JSON, base64 buffers and accessors
// read here, interpolated in double precision), at key times, between keys and
// outside the animated range.

#include <orvane/assets/AnimationSampling.h>
#include <orvane/assets/GltfImport.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/test/Files.h>

#include "gltf/GltfTestFiles.h"

namespace orvane {
namespace {

using Json = nlohmann::json;
using Key = std::array<double, 4>;

// Shifts six bits per character into an accumulator and emits a byte as soon as eight are waiting:
// for "TW" the values 19 and 22 make 1238 in 12 bits, and 1238 >> 4 gives 77, the letter M.
// Decoding ends at the first padding sign or other character outside the alphabet, and leftover
// bits short of a byte are dropped.
std::vector<std::uint8_t> decodeBase64(const std::string& text)
{
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* found = std::strchr(alphabet, c);
        // strchr also matches the string's terminator, so a zero character needs its own test or
        // it would count as digit 64.
        if (c == '=' || c == '\0' || found == nullptr) {
            break;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(found - alphabet);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // Bits already emitted stay in the accumulator; the cast drops them here, and later
            // shifts push them out at the top.
            out.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return out;
}

// The file's own view of its animations: buffers decoded and float accessors read.
class GltfFile {
public:
    explicit GltfFile(const std::filesystem::path& file) : json_(Json::parse(test::readFileBytes(file)))
    {
        for (const Json& buffer : json_["buffers"]) {
            const std::string uri = buffer["uri"];
            // The payload of a data URI starts after its first comma, so the model has to embed
            // its buffers.
            buffers_.push_back(decodeBase64(uri.substr(uri.find(',') + 1)));
        }
    }

    const Json& json() const { return json_; }

    // Returns one Key per element, with the components the type lacks left at 0, so callers can
    // compare four components whatever the type. The component type is not checked: the accessor
    // must hold 32-bit floats.
    std::vector<Key> floats(int accessorIndex) const
    {
        const Json& accessor = json_["accessors"][accessorIndex];
        const Json& view = json_["bufferViews"][accessor["bufferView"].get<int>()];
        const std::string type = accessor["type"];
        const int components = type == "SCALAR" ? 1 : type == "VEC3" ? 3 : 4;
        // Without a stride the elements are tightly packed, e.g. 12 bytes apart for VEC3.
        const std::size_t stride = view.value("byteStride", components * 4);
        const std::size_t start = view.value("byteOffset", 0) + accessor.value("byteOffset", 0);
        const std::vector<std::uint8_t>& bytes = buffers_[view["buffer"].get<int>()];
        std::vector<Key> keys(accessor["count"].get<std::size_t>(), Key{0, 0, 0, 0});
        for (std::size_t i = 0; i < keys.size(); ++i) {
            for (int c = 0; c < components; ++c) {
                float value = 0.0f;
                // Copied bytewise because the offset into the byte buffer need not be aligned for
                // a float.
                std::memcpy(&value, bytes.data() + start + i * stride + c * 4, 4);
                keys[i][c] = value;
            }
        }
        return keys;
    }

    // Imported node index of every file node: the importer lists the scene depth first.
    std::vector<int> importedIndices() const
    {
        // Nodes the scene does not reach keep -1. With root 2 and its children 0 and 1, node 2
        // gets index 0, node 0 gets 1 and node 1 gets 2.
        std::vector<int> indices(json_["nodes"].size(), -1);
        int next = 0;
        const std::function<void(int)> visit = [&](int node) {
            // The parent takes its number before its children are visited; numbering afterwards
            // would give another order than the importer's.
            indices[node] = next++;
            for (const Json& child : json_["nodes"][node].value("children", Json::array())) {
                visit(child.get<int>());
            }
        };
        const int scene = json_.value("scene", 0);
        for (const Json& root : json_["scenes"][scene]["nodes"]) {
            visit(root.get<int>());
        }
        return indices;
    }

private:
    Json json_;
    std::vector<std::vector<std::uint8_t>> buffers_;
};

// Linear keys at `time`: component-wise, or shortest-arc slerp normalised for rotations.
Key expectedAt(const std::vector<Key>& times, const std::vector<Key>& values, double time, bool rotation)
{
    // Outside the keys the end values hold. These two returns also bound the search below: past
    // them, time lies strictly before the last key.
    if (time <= times.front()[0]) {
        return values.front();
    }
    if (time >= times.back()[0]) {
        return values.back();
    }
    std::size_t i = 0;
    // Stops with times[i] <= time < times[i + 1], so the divisor below is above 0 even when key
    // times repeat. A time exactly on a key gives u = 0 from that key.
    while (times[i + 1][0] <= time) {
        ++i;
    }
    const double u = (time - times[i][0]) / (times[i + 1][0] - times[i][0]);
    Key a = values[i];
    Key b = values[i + 1];
    Key result{};
    if (!rotation) {
        for (int c = 0; c < 4; ++c) {
            result[c] = a[c] + (b[c] - a[c]) * u;
        }
        return result;
    }
    double dot = 0.0;
    for (int c = 0; c < 4; ++c) {
        dot += a[c] * b[c];
    }
    // b and -b are the same orientation; negating b when the dot product is negative picks the
    // shorter way round and keeps the sign of a.
    if (dot < 0.0) {
        for (double& c : b) {
            c = -c;
        }
        dot = -dot;
    }
    // Rounding can lift the dot product of two unit keys just above 1, where acos would return
    // NaN.
    const double theta = std::acos(std::min(dot, 1.0));
    // For a tiny angle both sines approach 0, so plain linear weights replace the quotient. At 90
    // degrees and u = 1/3 the weights are sin 60 = 0.866 and sin 30 = 0.5.
    const double wa = theta < 1e-6 ? 1.0 - u : std::sin((1.0 - u) * theta) / std::sin(theta);
    const double wb = theta < 1e-6 ? u : std::sin(u * theta) / std::sin(theta);
    double length = 0.0;
    for (int c = 0; c < 4; ++c) {
        result[c] = wa * a[c] + wb * b[c];
        length += result[c] * result[c];
    }
    for (double& c : result) {
        c /= std::sqrt(length);
    }
    return result;
}

// Imports each model, then samples its animation at many times and compares every channel's target
// with expectedAt on the file's own keys. Nodes without a channel must keep their rest pose.
TEST(AnimationSampleModels, PosesMatchTheKeysOfTheFile)
{
    const std::filesystem::path folder = test::sampleModelFolder();
    if (folder.empty() || !std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "glTF sample models not found: set ORVANE_TESTDATA_DIR (CMake cache variable) to the shared "
                        "test data folder";
    }
    for (const char* name : {"AnimatedTriangle", "BoxAnimated", "RiggedSimple", "SimpleSkin"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = folder / name / (std::string(name) + ".gltf");
        const auto model = importGltf(path);
        ASSERT_TRUE(model.has_value()) << model.error().message;
        ASSERT_EQ(model->animations.size(), 1u);
        const GltfFile file(path);
        const std::vector<int> imported = file.importedIndices();
        const Json& animation = file.json()["animations"][0];

        // Every key time, every midpoint and third between keys, and times outside.
        std::vector<double> times = {-1.0, 0.0, 100.0};
        // Times are pooled over all samplers, so a channel is also sampled at the key times of the
        // others.
        for (const Json& sampler : animation["samplers"]) {
            const std::vector<Key> keys = file.floats(sampler["input"].get<int>());
            for (std::size_t i = 0; i < keys.size(); ++i) {
                times.push_back(keys[i][0]);
                if (i + 1 < keys.size()) {
                    times.push_back((keys[i][0] + keys[i + 1][0]) * 0.5);
                    times.push_back(keys[i][0] + (keys[i + 1][0] - keys[i][0]) / 3.0);
                }
            }
        }

        std::vector<NodePose> rest;
        for (const ImportedNode& node : model->nodes) {
            rest.push_back({node.translation, node.rotation, node.scale});
        }
        for (const double time : times) {
            SCOPED_TRACE(time);
            // Each time starts from a fresh rest pose, so a value left by an earlier sample cannot
            // hide a missing write.
            std::vector<NodePose> poses = rest;
            sampleAnimation(model->animations[0], static_cast<float>(time), poses);
            std::vector<bool> animated(poses.size(), false);
            for (const Json& target : animation["channels"]) {
                const Json& sampler = animation["samplers"][target["sampler"].get<int>()];
                // expectedAt knows only linear keys; a model with another mode stops the test
                // here.
                ASSERT_EQ(sampler.value("interpolation", "LINEAR"), "LINEAR");
                const std::string path = target["target"]["path"];
                const int node = imported[target["target"]["node"].get<int>()];
                // Marks the whole node, even if only one part of it has a channel, so the rest
                // check below covers just the nodes without channels.
                animated[node] = true;
                // The time is rounded to float as in the sampleAnimation call; a third between
                // keys is often not exact in float, and both sides must use the same moment.
                const Key expected =
                    expectedAt(file.floats(sampler["input"].get<int>()), file.floats(sampler["output"].get<int>()),
                               static_cast<double>(static_cast<float>(time)), path == "rotation");
                const NodePose& pose = poses[node];
                // Same layout as GltfFile::floats: rotations as x, y, z, w and vectors padded with
                // 0.
                const Key actual =
                    path == "rotation"      ? Key{pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w}
                    : path == "translation" ? Key{pose.translation.x, pose.translation.y, pose.translation.z, 0.0}
                                            : Key{pose.scale.x, pose.scale.y, pose.scale.z, 0.0};
                // Rotations are compared with their sign, so the sampler must return the same one
                // of q and -q as expectedAt.
                for (int c = 0; c < 4; ++c) {
                    EXPECT_NEAR(actual[c], expected[c], 1e-5) << path << " of node " << node << ", component " << c;
                }
            }
            for (std::size_t node = 0; node < poses.size(); ++node) {
                if (!animated[node]) {
                    // Compared exactly, since these parts should not be written at all.
                    EXPECT_EQ(poses[node].translation, rest[node].translation);
                    EXPECT_EQ(poses[node].rotation, rest[node].rotation);
                    EXPECT_EQ(poses[node].scale, rest[node].scale);
                }
            }
        }
    }
}

} // namespace
} // namespace orvane
