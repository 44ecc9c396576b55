/*
 * Builds mesh records from the glTF meshes: one record per distinct material of a mesh, with the
 * primitives of that material merged into one vertex and index list. readPrimitive appends a
 * primitive at a time and, if its indices are bad, cuts the lists back to what was there before.
 * importMeshes does the grouping, adds tangents and bounds, and orders the records. Because a file
 * mesh can own several records, model.meshGroups keeps the way from a file mesh to its records.
 */
#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "ImportStages.h"

namespace orvane::gltf {
namespace {

// Accessor indices of one primitive, with -1 for an attribute it lacks; the readers below test for
// that.
struct Attributes {
    int position = -1;
    int normal = -1;
    int tangent = -1;
    int texcoord = -1;
    int joints = -1;
    int weights = -1;
};

Attributes findAttributes(const tinygltf::Primitive& primitive)
{
    Attributes found;
    const auto take = [&](const char* name, int& slot) {
        if (const auto it = primitive.attributes.find(name); it != primitive.attributes.end()) {
            slot = it->second;
        }
    };
    take("POSITION", found.position);
    take("NORMAL", found.normal);
    take("TANGENT", found.tangent);
    take("TEXCOORD_0", found.texcoord);
    take("JOINTS_0", found.joints);
    take("WEIGHTS_0", found.weights);
    return found;
}

// Keeps the skin either empty or exactly as long as the vertices. Once one primitive of the record
// is skinned, later ones without a skin get default entries too. With 100 vertices before, 20 new
// ones and no skin yet, 120 entries are charged and created.
void readSkin(ImportContext& context, const Attributes& attributes, std::size_t base, std::size_t n, MeshData& data)
{
    // Joints without weights, or weights without joints, count as not skinned.
    const bool skinned = attributes.joints >= 0 && attributes.weights >= 0;
    if (!skinned && data.skin.empty()) {
        return;
    }
    // Earlier vertices of the record without influences get the default one,
    // so the skin stays parallel to the vertices.
    context.budget.charge(base + n - data.skin.size(), sizeof(SkinVertex));
    data.skin.resize(base);
    data.skin.resize(base + n);
    if (!skinned) {
        return;
    }
    const Elements<std::uint32_t> joints = context.reader.uints(attributes.joints);
    const Elements<float> weights = context.reader.floats(attributes.weights);
    // If the joints or weights run short, the remaining vertices keep the default entry made by
    // the resize.
    const std::size_t count = std::min({n, joints.count, weights.count});
    for (std::size_t i = 0; i < count; ++i) {
        SkinVertex& vertex = data.skin[base + i];
        std::uint32_t joint[4] = {0, 0, 0, 0};
        joints.copyTo(i, joint, 4);
        vertex.joints = glm::u16vec4(static_cast<std::uint16_t>(joint[0]), static_cast<std::uint16_t>(joint[1]),
                                     static_cast<std::uint16_t>(joint[2]), static_cast<std::uint16_t>(joint[3]));
        glm::vec4 weight(0.0f);
        weights.copyTo(i, glm::value_ptr(weight), 4);
        // Scales the weights to add up to 1: (2, 1, 1, 0) becomes (0.5, 0.25, 0.25, 0). A sum that
        // is not positive would make the division meaningless, so the first joint then takes the
        // full weight.
        const float sum = weight[1] + weight[0] + weight[2] + weight[3];
        vertex.weights = sum > 0.0f ? weight / sum : glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    }
}

// Appends the primitive's indices, offset by `base`; false at the first index
// that is not below `n` (the caller then drops what was appended).
bool readIndices(ImportContext& context, const tinygltf::Primitive& primitive, std::size_t base, std::size_t n,
                 std::vector<std::uint32_t>& indices)
{
    const std::size_t start = indices.size();
    // Without an index accessor the vertices are taken in order: 3 vertices at base 10 give 10,
    // 11, 12.
    if (primitive.indices < 0) {
        context.budget.charge(n, sizeof(std::uint32_t));
        indices.resize(start + n);
        for (std::size_t i = 0; i < n; ++i) {
            indices[start + i] = static_cast<std::uint32_t>(base + i);
        }
        return true;
    }
    const std::size_t count = context.reader.count(primitive.indices);
    context.budget.charge(count, sizeof(std::uint32_t));
    indices.resize(start + count);
    context.reader.uintsInto(primitive.indices, indices.data() + start);
    for (std::size_t i = start; i < indices.size(); ++i) {
        // The file counts from the primitive's own first vertex, so the value is tested before the
        // base is added. With n = 4 and base = 10, index 3 becomes 13 and index 4 is refused. By
        // then the entries before it are already shifted and those after it are not, so the
        // appended range is unusable as a whole.
        if (indices[i] >= n) {
            return false;
        }
        indices[i] += static_cast<std::uint32_t>(base);
    }
    return true;
}

// Adds to the normals already there, so they must start at zero, and leaves them unnormalised for
// the caller. The indices must be valid positions in the given span.
void addFaceNormals(std::span<Vertex> vertices, std::span<const std::uint32_t> triangles)
{
    for (std::size_t k = 0; k + 2 < triangles.size(); k += 3) {
        Vertex& a = vertices[triangles[k]];
        Vertex& b = vertices[triangles[k + 1]];
        Vertex& c = vertices[triangles[k + 2]];
        // Unnormalised: larger faces weigh more in the smooth vertex normal.
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        a.normal += face;
        b.normal += face;
        c.normal += face;
    }
}

// Appends one primitive to the record. allHaveTangents is only ever cleared here, so a single
// primitive without tangents decides for the whole record.
void readPrimitive(ImportContext& context, const tinygltf::Primitive& primitive, const std::string& name,
                   MeshData& data, bool& allHaveTangents)
{
    if (primitive.mode != TINYGLTF_MODE_TRIANGLES) {
        context.warn("mesh '{}': skipped non-triangle primitive", name);
        return;
    }
    const Attributes attributes = findAttributes(primitive);
    if (attributes.position < 0 || context.reader.count(attributes.position) == 0) {
        context.warn("mesh '{}': primitive without positions skipped", name);
        return;
    }
    if (attributes.tangent < 0) {
        allHaveTangents = false;
    }
    if (!primitive.targets.empty()) {
        context.warn("mesh '{}': morph targets are ignored", name);
    }

    const std::size_t base = data.vertices.size();
    const std::size_t n = context.reader.count(attributes.position);
    context.budget.charge(n, sizeof(Vertex));
    data.vertices.resize(base + n);
    // The span points into the vertex storage. It stays valid because the vertices are not resized
    // again except on the failure path, which returns without using it.
    const std::span<Vertex> added(data.vertices.data() + base, n);
    for (Vertex& vertex : added) {
        vertex.normal = glm::vec3(0.0f); // summed from faces or read below
    }
    // Straight into the vertices: 3 floats of the position, 3 of the normal ...
    constexpr std::size_t kVertexStride = sizeof(Vertex) / sizeof(float);
    // Writes one member of each new vertex by stepping a whole vertex at a time, which needs the
    // size of Vertex to be a multiple of a float's. An absent attribute leaves the member as it
    // is.
    const auto readInto = [&](int accessor, float* first, int components) {
        if (accessor >= 0) {
            context.reader.floatsInto(accessor, n, first, kVertexStride, components);
        }
    };
    readInto(attributes.position, glm::value_ptr(added[0].position), 3);
    readInto(attributes.normal, glm::value_ptr(added[0].normal), 3);
    readInto(attributes.texcoord, glm::value_ptr(added[0].uv), 2);
    readInto(attributes.tangent, glm::value_ptr(added[0].tangent), 4);
    readSkin(context, attributes, base, n, data);

    const std::size_t indexStart = data.indices.size();
    if (!readIndices(context, primitive, base, n, data.indices)) {
        context.warn("mesh '{}': out-of-range index dropped primitive", name);
        data.vertices.resize(base);
        // An empty skin means the record is not skinned; resizing it to the base would fill it
        // with entries.
        if (!data.skin.empty()) {
            data.skin.resize(base);
        }
        data.indices.resize(indexStart);
        return;
    }
    // Drops an incomplete last triangle, so 8 new indices become 6. A leftover would shift the
    // corners of each triangle that a later primitive appends.
    data.indices.resize(indexStart + (data.indices.size() - indexStart) / 3 * 3);

    if (attributes.normal < 0) {
        // The indices already include the base, so they go with the full vertex list, but only
        // this primitive's triangles are passed.
        addFaceNormals(data.vertices, std::span(data.indices).subspan(indexStart));
    }
    for (Vertex& vertex : added) {
        const float length = glm::length(vertex.normal);
        // Covers normals from the file as well as summed ones. A vertex in no triangle, or only in
        // triangles without area, has a length near zero and gets the up direction instead of a
        // division by zero.
        vertex.normal = length > 1e-12f ? vertex.normal / length : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}

} // namespace

// Each file mesh gets at least one record, even when it has no primitives or they were skipped,
// because the record order depends on it.
void importMeshes(ImportContext& context)
{
    const auto& meshes = context.gltf.meshes;
    ImportedModel& model = context.model;
    model.meshes.reserve(meshes.size());
    model.meshGroups.resize(meshes.size());
    // Records of a mesh's second and later materials go after every mesh's
    // first record, so that record i is file mesh i.
    std::vector<ImportedMesh> laterGroups;
    // Runs parallel to laterGroups and holds the file mesh each waiting record belongs to.
    std::vector<std::size_t> laterGroupMesh;

    for (std::size_t m = 0; m < meshes.size(); ++m) {
        const tinygltf::Mesh& mesh = meshes[m];
        const std::string meshName = nameOr(mesh.name, "Mesh", m);

        // Distinct materials in order of first use, with the primitives of each.
        std::vector<int> materials;
        std::vector<std::vector<std::size_t>> primitivesOf;
        std::unordered_map<int, std::size_t> groupOf;
        for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
            const int material = mesh.primitives[p].material;
            // A material seen for the first time gets the next slot. Primitives with materials 5,
            // 2, 5 give the materials 5 and 2, with primitives 0 and 2 in the first group and 1 in
            // the second.
            const auto [slot, added] = groupOf.try_emplace(material, materials.size());
            if (added) {
                materials.push_back(material);
                primitivesOf.emplace_back();
            }
            primitivesOf[slot->second].push_back(p);
        }
        // A mesh without primitives gets one empty record without a material to hold its place.
        if (materials.empty()) {
            materials.push_back(-1);
            primitivesOf.emplace_back();
        }

        for (std::size_t g = 0; g < materials.size(); ++g) {
            ImportedMesh record;
            // The first record keeps the plain mesh name and later ones are numbered: "Wall", then
            // "Wall (1)".
            record.name = g == 0 ? meshName : fmt::format("{} ({})", meshName, g);
            record.material = materials[g];
            bool allHaveTangents = true;
            for (const std::size_t p : primitivesOf[g]) {
                readPrimitive(context, mesh.primitives[p], record.name, record.data, allHaveTangents);
            }
            // Runs once the group's primitives are merged, on the record as a whole, including
            // primitives that brought their own tangents.
            if (!mesh.primitives.empty() && !allHaveTangents) {
                generateTangents(record.data);
            }
            record.data.bounds = computeBounds(record.data.vertices);
            if (g == 0) {
                model.meshGroups[m].push_back(static_cast<std::int32_t>(model.meshes.size()));
                model.meshes.push_back(std::move(record));
            } else {
                laterGroups.push_back(std::move(record));
                laterGroupMesh.push_back(m);
            }
        }
    }
    // If mesh 0 has two materials and mesh 1 has one, the records are mesh 0 first, mesh 1 first,
    // mesh 0 second. The groups are then {0, 2} for mesh 0 and {1} for mesh 1.
    for (std::size_t k = 0; k < laterGroups.size(); ++k) {
        model.meshGroups[laterGroupMesh[k]].push_back(static_cast<std::int32_t>(model.meshes.size()));
        model.meshes.push_back(std::move(laterGroups[k]));
    }
}

} // namespace orvane::gltf
