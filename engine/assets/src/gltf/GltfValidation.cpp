/*
 * Checks that the byte ranges, element layouts and node tree described by a document hold
 * together. It indexes views, buffers, accessors and nodes directly, so referencesAreValid must
 * have accepted the document beforehand. Ranges are proved from the outside in: views within
 * buffers, then accessors within views, then sparse indices by value. Each helper returns a Check,
 * and validateDocument turns the first one that isn't Passed into an error text.
 */
#include "GltfValidation.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "GltfAccessors.h"

namespace orvane::gltf {
namespace {

// TooShort means a described range runs past the bytes that hold it; Invalid means the description
// itself breaks a rule. They end in different error texts.
enum class Check { Passed, TooShort, Invalid };

// Whether `count` elements of `size` bytes, `stride` bytes apart, starting at
// `offset`, end within `length` bytes; free of overflow for any input.
bool fits(std::uint64_t offset, std::uint64_t count, std::uint64_t stride, std::uint64_t size, std::uint64_t length)
{
    // No elements need no bytes, but the offset itself must still lie within the data or at its
    // end.
    if (count == 0) {
        return offset <= length;
    }
    // Comparing before subtracting keeps `length - offset` and the room below from wrapping.
    if (offset > length || size > length - offset) {
        return false;
    }
    // Room is what remains for the starts of later elements once one fits. With offset 4, count 3,
    // stride 12, size 12 and length 40 it is 24, and 2 <= 24 / 12 passes: the last element ends
    // exactly at 40. Stride 0 puts all elements in one place, so the first fitting is enough, and
    // the division is avoided.
    const std::uint64_t room = length - offset - size;
    return stride == 0 ? true : count - 1 <= room / stride;
}

Check checkViews(const Document& document)
{
    for (const tinygltf::BufferView& view : document.model.bufferViews) {
        // A stride of 0 means none was given and the elements are packed tightly.
        if (view.byteStride != 0 && (view.byteStride < 4 || view.byteStride > 252)) {
            return Check::Invalid;
        }
        const std::uint64_t bufferLength = document.buffers[static_cast<std::size_t>(view.buffer)].byteLength;
        // The view is treated as a single element of byteLength bytes.
        if (!fits(view.byteOffset, 1, 0, view.byteLength, bufferLength)) {
            return Check::TooShort;
        }
    }
    return Check::Passed;
}

Check checkSparse(const tinygltf::Model& model, const tinygltf::Accessor& accessor, std::span<const BufferData> buffers)
{
    const auto& sparse = accessor.sparse;
    const std::size_t indexSize = componentSize(sparse.indices.componentType);
    // Count and offsets are signed, so negatives are refused before the casts to unsigned turn
    // them into huge numbers. An element can be replaced at most once, which bounds the count by
    // the accessor's own. Signed and float component types can't serve as indices.
    if (sparse.count < 1 || static_cast<std::uint64_t>(sparse.count) > accessor.count ||
        sparse.indices.byteOffset < 0 || sparse.values.byteOffset < 0 || indexSize == 0 ||
        sparse.indices.componentType == TINYGLTF_COMPONENT_TYPE_BYTE ||
        sparse.indices.componentType == TINYGLTF_COMPONENT_TYPE_SHORT ||
        sparse.indices.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        return Check::Invalid;
    }
    const tinygltf::BufferView& indexView = model.bufferViews[static_cast<std::size_t>(sparse.indices.bufferView)];
    const tinygltf::BufferView& valueView = model.bufferViews[static_cast<std::size_t>(sparse.values.bufferView)];
    const std::size_t valueSize = elementSize(accessor);
    const auto count = static_cast<std::uint64_t>(sparse.count);
    // Sparse indices and values are read tightly packed, so each list's stride is its element
    // size.
    if (!fits(static_cast<std::uint64_t>(sparse.indices.byteOffset), count, indexSize, indexSize,
              indexView.byteLength) ||
        !fits(static_cast<std::uint64_t>(sparse.values.byteOffset), count, valueSize, valueSize,
              valueView.byteLength)) {
        return Check::TooShort;
    }
    // Every substituted element must exist.
    const BufferData& indexBuffer = buffers[static_cast<std::size_t>(indexView.buffer)];
    // Index values can be inspected only when the buffer's bytes are present; otherwise only the
    // ranges above have been checked.
    if (indexBuffer.loaded()) {
        // Stays in bounds because checkViews has placed the view inside its buffer and fits() has
        // placed the list inside the view.
        const std::uint8_t* at = indexBuffer.bytes().data() + indexView.byteOffset + sparse.indices.byteOffset;
        for (std::uint64_t j = 0; j < count; ++j, at += indexSize) {
            std::uint32_t index = 0;
            if (indexSize == 1) {
                index = *at;
            } else if (indexSize == 2) {
                std::uint16_t value;
                // Copied rather than read through a cast pointer, since nothing here ensures that
                // the offset is aligned for the type.
                std::memcpy(&value, at, sizeof value);
                index = value;
            } else {
                std::memcpy(&index, at, sizeof index);
            }
            // Replacing element 10 of a 10-element accessor would write past its end; 9 is the
            // highest index allowed.
            if (index >= accessor.count) {
                return Check::Invalid;
            }
        }
    }
    return Check::Passed;
}

Check checkAccessors(const tinygltf::Model& model, std::span<const BufferData> buffers)
{
    for (const tinygltf::Accessor& accessor : model.accessors) {
        const std::size_t size = elementSize(accessor);
        // A size of 0 marks a component or element type that can't be read.
        if (componentSize(accessor.componentType) == 0 || size == 0) {
            return Check::Invalid;
        }
        if (accessor.bufferView >= 0) {
            const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
            // A stride below the element size would make neighbouring elements overlap.
            if (view.byteStride != 0 && view.byteStride < size) {
                return Check::Invalid;
            }
            const std::uint64_t stride = view.byteStride != 0 ? view.byteStride : size;
            if (!fits(accessor.byteOffset, accessor.count, stride, size, view.byteLength)) {
                return Check::TooShort;
            }
        }
        // Also done for accessors without a view, where the sparse values replace zeros.
        if (accessor.sparse.isSparse) {
            if (const Check sparse = checkSparse(model, accessor, buffers); sparse != Check::Passed) {
                return sparse;
            }
        }
    }
    return Check::Passed;
}

Check checkPrimitives(const tinygltf::Model& model)
{
    for (const tinygltf::Mesh& mesh : model.meshes) {
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            if (primitive.indices >= 0 &&
                model.accessors[static_cast<std::size_t>(primitive.indices)].type != TINYGLTF_TYPE_SCALAR) {
                return Check::Invalid;
            }
            // Null until the first attribute has been seen. It points into model.accessors, which
            // doesn't change during the loop.
            const std::size_t* firstCount = nullptr;
            for (const auto& [name, accessor] : primitive.attributes) {
                const std::size_t& count = model.accessors[static_cast<std::size_t>(accessor)].count;
                if (firstCount != nullptr && count != *firstCount) {
                    return Check::Invalid;
                }
                firstCount = &count;
            }
        }
    }
    return Check::Passed;
}

// Each node has at most one parent, and following parents always ends at a root.
Check checkHierarchy(const tinygltf::Model& model)
{
    const std::size_t count = model.nodes.size();
    std::vector<int> parent(count, -1);
    for (std::size_t i = 0; i < count; ++i) {
        for (const int child : model.nodes[i].children) {
            int& slot = parent[static_cast<std::size_t>(child)];
            // The slot is already taken when a second parent claims the child, and also when one
            // parent lists it twice. A node that is its own child is caught by the second test.
            if (slot != -1 || static_cast<std::size_t>(child) == i) {
                return Check::Invalid;
            }
            slot = static_cast<int>(i);
        }
    }
    // OnPath marks nodes of the climb in progress, Done those whose climb has ended at a root.
    // Each node is entered once, so long chains aren't walked again from every descendant.
    enum : std::uint8_t { Unseen, OnPath, Done };
    std::vector<std::uint8_t> state(count, Unseen);
    std::vector<int> path;
    for (std::size_t start = 0; start < count; ++start) {
        int node = static_cast<int>(start);
        while (node != -1 && state[static_cast<std::size_t>(node)] == Unseen) {
            state[static_cast<std::size_t>(node)] = OnPath;
            path.push_back(node);
            node = parent[static_cast<std::size_t>(node)];
        }
        // Meeting a node of the current climb means a loop. If 0 has child 1, 1 has child 2 and 2
        // has child 0, the climb from 0 visits 2, then 1, then 0 again. Stopping at a Done node or
        // at -1 is fine.
        if (node != -1 && state[static_cast<std::size_t>(node)] == OnPath) {
            return Check::Invalid;
        }
        for (const int visited : path) {
            state[static_cast<std::size_t>(visited)] = Done;
        }
        path.clear();
    }
    return Check::Passed;
}

} // namespace

// `buffers` must be in the same order as document.buffers, because a view's buffer index is used
// for both.
Result<void> validateDocument(const Document& document, std::span<const BufferData> buffers)
{
    const tinygltf::Model& model = document.model;
    // In this order: accessors are checked against views already known to fit.
    Check check = checkViews(document);
    if (check == Check::Passed) {
        check = checkAccessors(model, buffers);
    }
    if (check == Check::Passed) {
        check = checkPrimitives(model);
    }
    if (check == Check::Passed) {
        check = checkHierarchy(model);
    }
    switch (check) {
    case Check::Passed:
        return {};
    case Check::TooShort:
        return makeError("{}", statusText(Status::DataTooShort));
    case Check::Invalid:
        break;
    }
    return makeError("{}", statusText(Status::InvalidGltf));
}

} // namespace orvane::gltf
