// importGltf on arbitrary bytes, text or binary: it must return an error or a
// model whose indices point into its own lists, and never crash, hang, read
// outside its input or allocate far beyond what the input allows. The model's
// folder does not exist, so no run reads a file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <orvane/assets/GltfImport.h>

namespace {

template <typename List>
bool isNoneOrIndexInto(std::int32_t index, const List& list)
{
    return index == -1 || (index >= 0 && static_cast<std::size_t>(index) < list.size());
}

bool consistent(const orvane::ImportedModel& model)
{
    for (const orvane::ImportedMesh& mesh : model.meshes) {
        if (!isNoneOrIndexInto(mesh.material, model.materials) ||
            (!mesh.data.skin.empty() && mesh.data.skin.size() != mesh.data.vertices.size()) ||
            mesh.data.indices.size() % 3 != 0) {
            return false;
        }
        for (const std::uint32_t index : mesh.data.indices) {
            if (index >= mesh.data.vertices.size()) {
                return false;
            }
        }
    }
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const orvane::ImportedNode& node = model.nodes[i];
        if (node.parent >= static_cast<std::int32_t>(i) || !isNoneOrIndexInto(node.mesh, model.meshGroups) ||
            !isNoneOrIndexInto(node.skin, model.skins)) {
            return false;
        }
    }
    for (const orvane::ImportedAnimation& animation : model.animations) {
        for (const orvane::AnimationChannel& channel : animation.channels) {
            const std::size_t perKey =
                channel.interpolation == orvane::AnimationChannel::Interpolation::CubicSpline ? 3 : 1;
            if (channel.times.empty() || channel.values.size() != channel.times.size() * perKey ||
                !isNoneOrIndexInto(channel.node, model.nodes) || channel.node < 0) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto model =
        orvane::importGltf(std::vector<std::uint8_t>(data, data + size), "/nonexistent/orvane-fuzz/model.gltf");
    if (model && !consistent(*model)) {
        std::abort();
    }
    return 0;
}
