/*
 * Flattens the glTF node hierarchy into a list where parents come before their children, then
 * derives the model's bounds and recognises SketchUp exports. importNodes also returns a table
 * from file node to imported node. computeModelBounds depends on the parent-first order and on
 * mesh records that already have their bounds. detectSketchUpUnits reads imported node names and
 * changes imported materials, so it has to follow both of those stages.
 */
#include <algorithm>
#include <array>
#include <limits>

#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <glm/gtx/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "ImportStages.h"

namespace orvane::gltf {
namespace {

// Picks one scene, the default one or else the first; nodes reachable only from other scenes are
// not imported. The default scene and child indices must be in range.
std::vector<int> sceneRoots(const tinygltf::Model& gltf)
{
    if (gltf.defaultScene >= 0) {
        return gltf.scenes[static_cast<std::size_t>(gltf.defaultScene)].nodes;
    }
    if (!gltf.scenes.empty()) {
        return gltf.scenes.front().nodes;
    }
    // Without scenes, every node that is nobody's child is a root.
    std::vector<bool> isChild(gltf.nodes.size(), false);
    for (const tinygltf::Node& node : gltf.nodes) {
        for (const int child : node.children) {
            isChild[static_cast<std::size_t>(child)] = true;
        }
    }
    std::vector<int> roots;
    for (std::size_t i = 0; i < gltf.nodes.size(); ++i) {
        if (!isChild[i]) {
            roots.push_back(static_cast<int>(i));
        }
    }
    return roots;
}

// The parent is an index into the imported list, while mesh and skin keep the file's numbering. A
// nameless node borrows the name of its mesh if that has one.
ImportedNode makeNode(const tinygltf::Model& gltf, const tinygltf::Node& source, std::int32_t parent)
{
    ImportedNode node;
    if (!source.name.empty()) {
        node.name = source.name;
    } else if (source.mesh >= 0 && !gltf.meshes[static_cast<std::size_t>(source.mesh)].name.empty()) {
        node.name = gltf.meshes[static_cast<std::size_t>(source.mesh)].name;
    } else {
        node.name = "Node";
    }
    node.parent = parent;
    node.mesh = source.mesh;
    node.skin = source.skin;
    // A full matrix wins over separate translation, rotation and scale. glTF and glm both store
    // columns first, so the values are copied straight across. Skew and perspective are dropped,
    // as the node has no place for them.
    if (source.matrix.size() == 16) {
        glm::mat4 matrix;
        std::copy(source.matrix.begin(), source.matrix.end(), glm::value_ptr(matrix));
        glm::vec3 skew;
        glm::vec4 perspective;
        // A matrix that cannot be decomposed leaves the identity transform.
        glm::decompose(matrix, node.scale, node.rotation, node.translation, skew, perspective);
        return node;
    }
    // Each part that is absent or has the wrong length keeps the node's default.
    if (source.translation.size() == 3) {
        node.translation = glm::vec3(source.translation[0], source.translation[1], source.translation[2]);
    }
    if (source.rotation.size() == 4) {
        // glTF stores x, y, z, w but this constructor takes w first, so the file's (0, 0, 0, 1)
        // becomes quat(1, 0, 0, 0), the identity.
        node.rotation = glm::quat(static_cast<float>(source.rotation[3]), static_cast<float>(source.rotation[0]),
                                  static_cast<float>(source.rotation[1]), static_cast<float>(source.rotation[2]));
    }
    if (source.scale.size() == 3) {
        node.scale = glm::vec3(source.scale[0], source.scale[1], source.scale[2]);
    }
    return node;
}

glm::mat4 localMatrix(const ImportedNode& node)
{
    // Applied from right to left: scale, then rotation, then translation, the order glTF
    // prescribes.
    return glm::translate(glm::mat4(1.0f), node.translation) * glm::mat4_cast(node.rotation) *
           glm::scale(glm::mat4(1.0f), node.scale);
}

} // namespace

// Returns the imported index for each file node, or -1 for a node the chosen scene does not reach.
std::vector<std::int32_t> importNodes(ImportContext& context)
{
    const tinygltf::Model& gltf = context.gltf;
    std::vector<std::int32_t> nodeTable(gltf.nodes.size(), -1);
    // Depth first, children in order; an explicit stack, since the file decides
    // how deep the hierarchy goes. The hierarchy is a validated forest.
    struct Visit {
        int node;
        std::int32_t parent;
    };
    const std::vector<int> roots = sceneRoots(gltf);
    std::vector<Visit> pending;
    // Pushed in reverse because the last entry is popped first. With roots 0 and 3, and node 0
    // having children 1 and 2, the nodes come out as 0, 1, 2, 3.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
        pending.push_back({*root, -1});
    }
    std::vector<ImportedNode>& nodes = context.model.nodes;
    while (!pending.empty()) {
        // Taken as a copy, since the entry is popped at once and its place is reused by the pushes
        // below.
        const Visit visit = pending.back();
        pending.pop_back();
        const tinygltf::Node& source = gltf.nodes[static_cast<std::size_t>(visit.node)];
        // A node a scene lists twice is imported twice; the budget bounds that.
        context.budget.charge(1, sizeof(ImportedNode) + source.name.size());
        const auto index = static_cast<std::int32_t>(nodes.size());
        // For a node visited more than once, the table keeps the last import.
        nodeTable[static_cast<std::size_t>(visit.node)] = index;
        nodes.push_back(makeNode(gltf, source, visit.parent));
        for (auto child = source.children.rbegin(); child != source.children.rend(); ++child) {
            pending.push_back({*child, index});
        }
    }
    return nodeTable;
}

void computeModelBounds(ImportedModel& model)
{
    std::vector<glm::mat4> world(model.nodes.size());
    // Starts inside out, so the first point replaces both limits.
    glm::vec3 low(std::numeric_limits<float>::max());
    glm::vec3 high(-std::numeric_limits<float>::max());
    bool any = false;
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const ImportedNode& node = model.nodes[i];
        // Parents come first, so their world matrix is ready.
        world[i] =
            node.parent >= 0 ? world[static_cast<std::size_t>(node.parent)] * localMatrix(node) : localMatrix(node);
        // Tested only after the world matrix is stored, because children of a node without a mesh
        // still need it.
        if (node.mesh < 0 || static_cast<std::size_t>(node.mesh) >= model.meshGroups.size()) {
            continue;
        }
        for (const std::int32_t record : model.meshGroups[static_cast<std::size_t>(node.mesh)]) {
            if (record < 0 || static_cast<std::size_t>(record) >= model.meshes.size()) {
                continue;
            }
            const Aabb& box = model.meshes[static_cast<std::size_t>(record)].data.bounds;
            // The three bits of the corner choose max or min per axis: corner 5 is max x, min y,
            // max z. All eight are transformed because after a rotation any of them can be the
            // outermost.
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec4 point((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                                      (corner & 4) ? box.max.z : box.min.z, 1.0f);
                const glm::vec3 placed(world[i] * point);
                low = glm::min(low, placed);
                high = glm::max(high, placed);
                any = true;
            }
        }
    }
    // Without a placed mesh the inside-out limits must not be stored, so the bounds stay as they
    // were.
    if (any) {
        model.bounds = {low, high};
    }
}

// Either clue is enough: the generator text containing the word, or a node with exactly that name.
void detectSketchUpUnits(ImportContext& context)
{
    ImportedModel& model = context.model;
    const bool byGenerator = context.gltf.asset.generator.find("SketchUp") != std::string::npos;
    const bool byNode = std::any_of(model.nodes.begin(), model.nodes.end(),
                                    [](const ImportedNode& node) { return node.name == "SketchUp"; });
    if (!byGenerator && !byNode) {
        return;
    }
    // SketchUp works in inches and leaves back faces unpainted.
    model.unitScale = 0.0254f;
    context.warn("made with SketchUp: inches, scaled to metres (x 0.0254)");
    for (ImportedMaterial& material : model.materials) {
        material.doubleSided = true;
    }
}

} // namespace orvane::gltf
