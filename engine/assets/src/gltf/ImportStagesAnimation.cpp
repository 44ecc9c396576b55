/*
 * Copies skins and animations from the file into the imported model, translating file node numbers
 * through the table that importNodes returns, so that step must have run. The two treat an
 * unreached node differently: a skin keeps the joint as -1 to preserve the positions in its list,
 * while an animation drops the channel. Accessor data is read through the shared reader, and the
 * copies made here are charged to the budget before they are allocated.
 */
#include <algorithm>
#include <optional>

#include <glm/gtc/type_ptr.hpp>

#include "ImportStages.h"

namespace orvane::gltf {
namespace {

// Gives -1 both for an absent or out-of-range file node and for one the table marks as not
// reached, so callers need a single test for negative.
std::int32_t importedIndex(std::span<const std::int32_t> nodeTable, int fileNode)
{
    return fileNode >= 0 && static_cast<std::size_t>(fileNode) < nodeTable.size()
               ? nodeTable[static_cast<std::size_t>(fileNode)]
               : -1;
}

// Returns nothing for paths other than the three node transforms, such as "weights", and the
// caller then leaves the channel out.
std::optional<AnimationChannel::Path> channelPath(const std::string& path)
{
    if (path == "translation") {
        return AnimationChannel::Path::Translation;
    }
    if (path == "rotation") {
        return AnimationChannel::Path::Rotation;
    }
    if (path == "scale") {
        return AnimationChannel::Path::Scale;
    }
    return std::nullopt;
}

AnimationChannel::Interpolation interpolation(const std::string& name)
{
    if (name == "STEP") {
        return AnimationChannel::Interpolation::Step;
    }
    if (name == "CUBICSPLINE") {
        return AnimationChannel::Interpolation::CubicSpline;
    }
    // Linear is glTF's default, so a missing name ends up here, as does an unknown one.
    return AnimationChannel::Interpolation::Linear;
}

} // namespace

void importSkins(ImportContext& context, std::span<const std::int32_t> nodeTable)
{
    const auto& skins = context.gltf.skins;
    context.model.skins.reserve(skins.size());
    for (std::size_t s = 0; s < skins.size(); ++s) {
        const tinygltf::Skin& source = skins[s];
        ImportedSkin& skin = context.model.skins.emplace_back();
        skin.name = nameOr(source.name, "Skin", s);
        std::optional<Elements<float>> inverseBinds;
        if (source.inverseBindMatrices >= 0) {
            inverseBinds = context.reader.floats(source.inverseBindMatrices);
        }
        // Comes before the reserves so that an oversized joint list stops at the budget. A joint
        // costs 68 bytes, 4 for the index and 64 for the matrix, so 100 joints charge 6800.
        context.budget.charge(source.joints.size(), sizeof(std::int32_t) + sizeof(glm::mat4));
        skin.joints.reserve(source.joints.size());
        skin.inverseBindMatrices.reserve(source.joints.size());
        bool outsideScene = false;
        for (std::size_t j = 0; j < source.joints.size(); ++j) {
            const std::int32_t joint = importedIndex(nodeTable, source.joints[j]);
            outsideScene = outsideScene || joint < 0;
            // Pushed even when negative: vertices refer to joints by position in this list, and
            // the matrices run parallel to it, so leaving one out would shift all that follow.
            skin.joints.push_back(joint);
            // Starts as the identity, which is what remains when the skin has no matrices or fewer
            // than joints.
            glm::mat4& inverseBind = skin.inverseBindMatrices.emplace_back(1.0f);
            if (inverseBinds && j < inverseBinds->count) {
                inverseBinds->copyTo(j, glm::value_ptr(inverseBind), 16);
            }
        }
        // Warns once per skin, however many joints are affected.
        if (outsideScene) {
            context.warn("skin '{}': joints outside the scene", skin.name);
        }
    }
}

void importAnimations(ImportContext& context, std::span<const std::int32_t> nodeTable)
{
    const auto& animations = context.gltf.animations;
    for (std::size_t a = 0; a < animations.size(); ++a) {
        const tinygltf::Animation& source = animations[a];
        ImportedAnimation animation;
        animation.name = nameOr(source.name, "Animation", a);
        for (const tinygltf::AnimationChannel& channelSource : source.channels) {
            const std::int32_t node = importedIndex(nodeTable, channelSource.target_node);
            // Channels with no target in the imported scene, or with no sampler, are skipped
            // without a warning. The test also guards the sampler lookup below, since -1 passes
            // referencesAreValid.
            if (node < 0 || channelSource.sampler < 0) {
                continue;
            }
            const tinygltf::AnimationSampler& sampler =
                source.samplers[static_cast<std::size_t>(channelSource.sampler)];
            if (sampler.input < 0 || sampler.output < 0) {
                continue;
            }
            const auto path = channelPath(channelSource.target_path);
            if (!path) {
                context.warn("animation '{}': morph target weights are ignored", animation.name);
                continue;
            }
            AnimationChannel channel;
            channel.node = node;
            channel.path = *path;
            channel.interpolation = interpolation(sampler.interpolation);

            const Elements<float> times = context.reader.floats(sampler.input);
            // Every channel makes its own copy, so two channels that share a sampler are charged
            // twice.
            context.budget.charge(times.count, sizeof(float));
            channel.times.resize(times.count, 0.0f);
            for (std::size_t k = 0; k < times.count; ++k) {
                times.copyTo(k, &channel.times[k], 1);
            }
            const Elements<float> values = context.reader.floats(sampler.output);
            // Values are stored as vec4 whatever the path, so the charge is 16 bytes each.
            // Translation and scale fill three components and leave the last at 0; rotation fills
            // all four.
            context.budget.charge(values.count, sizeof(glm::vec4));
            channel.values.resize(values.count, glm::vec4(0.0f));
            const int components = channel.path == AnimationChannel::Path::Rotation ? 4 : 3;
            for (std::size_t k = 0; k < values.count; ++k) {
                values.copyTo(k, glm::value_ptr(channel.values[k]), components);
            }

            // A cubic spline stores an in-tangent, a value and an out-tangent for each key, so 5
            // keys need 15 values, where the other modes need 5.
            const std::size_t valuesPerKey =
                channel.interpolation == AnimationChannel::Interpolation::CubicSpline ? 3 : 1;
            // Refusing an empty time list here is also what makes `times.back()` below valid.
            if (channel.times.empty() || channel.values.size() != channel.times.size() * valuesPerKey) {
                context.warn("animation '{}': malformed channel skipped", animation.name);
                continue;
            }
            // The animation lasts as long as its longest channel: last keys at 1.5 and 2.0 give
            // 2.0. This must be read before the channel is moved away.
            animation.duration = std::max(animation.duration, channel.times.back());
            animation.channels.push_back(std::move(channel));
        }
        // An animation whose channels were all skipped is left out, so positions in the imported
        // list may differ from those in the file.
        if (!animation.channels.empty()) {
            context.model.animations.push_back(std::move(animation));
        }
    }
}

} // namespace orvane::gltf
