/*
 * Walks the parsed document list by list and tests every stored index against the size of the list
 * it points into, plus the lengths of transform and colour arrays. The entry point checks buffer
 * views itself, then chains one helper per area and stops at the first that fails. No helper
 * follows an index it tests, so the helpers depend on no order among themselves. The result is a
 * bare yes or no, without naming the offending element.
 */
#include "GltfReferences.h"

#include <cstddef>
#include <vector>

namespace orvane::gltf {
namespace {

// For a list of 3, indices 0 to 2 pass while -1 and 3 fail; an empty list admits no index. The
// sign is tested before the cast, which would turn a negative number into a huge one.
template <typename List>
bool isIndexInto(int index, const List& list)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

// -1 stands for an absent reference.
template <typename List>
bool isOptionalIndexInto(int index, const List& list)
{
    // An absent reference passes even when the list is empty. Other negative numbers, such as -2,
    // fall through to the range test and fail.
    return index == -1 || isIndexInto(index, list);
}

// The length must equal one of `sizes` exactly. Listing 0 lets the array be left out, so {0, 3}
// accepts an empty array or a full vector but not two numbers.
bool hasSize(const std::vector<double>& values, std::initializer_list<std::size_t> sizes)
{
    for (const std::size_t size : sizes) {
        if (values.size() == size) {
            return true;
        }
    }
    return false;
}

bool accessorsValid(const tinygltf::Model& model)
{
    for (const tinygltf::Accessor& accessor : model.accessors) {
        // An accessor may lack a view, in which case its elements read as zeros.
        if (!isOptionalIndexInto(accessor.bufferView, model.bufferViews)) {
            return false;
        }
        // A sparse part has no such default: both its index list and its replacement values need a
        // real view. The two fields mean something only when isSparse is set, hence the test in
        // front.
        if (accessor.sparse.isSparse && (!isIndexInto(accessor.sparse.indices.bufferView, model.bufferViews) ||
                                         !isIndexInto(accessor.sparse.values.bufferView, model.bufferViews))) {
            return false;
        }
    }
    return true;
}

bool meshesValid(const tinygltf::Model& model)
{
    for (const tinygltf::Mesh& mesh : model.meshes) {
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            // Without indices a primitive draws its vertices in order, and without a material it
            // takes the default one, so -1 is fine for both.
            if (!isOptionalIndexInto(primitive.indices, model.accessors) ||
                !isOptionalIndexInto(primitive.material, model.materials)) {
                return false;
            }
            // An attribute that is listed must have an accessor; leaving one out is done by not
            // naming it, so -1 fails here.
            for (const auto& [name, accessor] : primitive.attributes) {
                if (!isIndexInto(accessor, model.accessors)) {
                    return false;
                }
            }
            // Each morph target is its own map from attribute name to accessor, held to the same
            // rule as the base attributes.
            for (const auto& target : primitive.targets) {
                for (const auto& [name, accessor] : target) {
                    if (!isIndexInto(accessor, model.accessors)) {
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

bool nodesAndScenesValid(const tinygltf::Model& model)
{
    for (const tinygltf::Node& node : model.nodes) {
        if (!isOptionalIndexInto(node.mesh, model.meshes) || !isOptionalIndexInto(node.skin, model.skins) ||
            !isOptionalIndexInto(node.camera, model.cameras)) {
            return false;
        }
        for (const int child : node.children) {
            if (!isIndexInto(child, model.nodes)) {
                return false;
            }
        }
        // The transform parts may each be missing, but a partial one would be read past its end by
        // code that takes 3, 4 or 16 numbers.
        if (!hasSize(node.translation, {0, 3}) || !hasSize(node.rotation, {0, 4}) || !hasSize(node.scale, {0, 3}) ||
            !hasSize(node.matrix, {0, 16})) {
            return false;
        }
    }
    for (const tinygltf::Scene& scene : model.scenes) {
        for (const int root : scene.nodes) {
            if (!isIndexInto(root, model.nodes)) {
                return false;
            }
        }
    }
    return isOptionalIndexInto(model.defaultScene, model.scenes);
}

bool skinsAndAnimationsValid(const tinygltf::Model& model)
{
    for (const tinygltf::Skin& skin : model.skins) {
        if (!isOptionalIndexInto(skin.inverseBindMatrices, model.accessors) ||
            !isOptionalIndexInto(skin.skeleton, model.nodes)) {
            return false;
        }
        // Joints are a plain list with no notion of an absent entry, so -1 fails, unlike the
        // optional skeleton root above.
        for (const int joint : skin.joints) {
            if (!isIndexInto(joint, model.nodes)) {
                return false;
            }
        }
    }
    for (const tinygltf::Animation& animation : model.animations) {
        for (const tinygltf::AnimationChannel& channel : animation.channels) {
            // A channel's sampler counts within its own animation, not across the file. Missing
            // samplers, targets and accessors pass here, and importAnimations skips such channels.
            if (!isOptionalIndexInto(channel.sampler, animation.samplers) ||
                !isOptionalIndexInto(channel.target_node, model.nodes)) {
                return false;
            }
        }
        for (const tinygltf::AnimationSampler& sampler : animation.samplers) {
            if (!isOptionalIndexInto(sampler.input, model.accessors) ||
                !isOptionalIndexInto(sampler.output, model.accessors)) {
                return false;
            }
        }
    }
    return true;
}

// Takes the whole Document, unlike the other helpers, because images are counted in
// document.images and not in the glTF model.
bool materialsValid(const Document& document)
{
    const tinygltf::Model& model = document.model;
    for (const tinygltf::Texture& texture : model.textures) {
        if (!isOptionalIndexInto(texture.source, document.images) ||
            !isOptionalIndexInto(texture.sampler, model.samplers)) {
            return false;
        }
    }
    for (const tinygltf::Material& material : model.materials) {
        const tinygltf::PbrMetallicRoughness& pbr = material.pbrMetallicRoughness;
        for (const int texture :
             {pbr.baseColorTexture.index, pbr.metallicRoughnessTexture.index, material.normalTexture.index,
              material.occlusionTexture.index, material.emissiveTexture.index}) {
            if (!isOptionalIndexInto(texture, model.textures)) {
                return false;
            }
        }
        // The base colour must hold all four numbers, with no empty form accepted, whereas the
        // emissive colour may be left empty.
        if (!hasSize(pbr.baseColorFactor, {4}) || !hasSize(material.emissiveFactor, {0, 3})) {
            return false;
        }
    }
    for (const ImageEntry& image : document.images) {
        if (!isOptionalIndexInto(image.bufferView, model.bufferViews)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool referencesAreValid(const Document& document)
{
    const tinygltf::Model& model = document.model;
    // Views are matched against document.buffers, the same list whose byte lengths checkViews
    // later looks up by this index.
    for (const tinygltf::BufferView& view : model.bufferViews) {
        if (!isIndexInto(view.buffer, document.buffers)) {
            return false;
        }
    }
    return accessorsValid(model) && meshesValid(model) && nodesAndScenesValid(model) &&
           skinsAndAnimationsValid(model) && materialsValid(document);
}

} // namespace orvane::gltf
