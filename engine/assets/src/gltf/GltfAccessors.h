#pragma once

// Decodes accessors: every component type, normalised integers, strides, matrix
// column padding and sparse substitution. Expects a validated document, so every
// element it reads lies inside its buffer. An accessor without a buffer view (or
// over a buffer without bytes) reads as zeros. Every decoded array is charged to
// the import's budget first.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "GltfFiles.h"
#include "ImportBudget.h"
#include "TinyGltf.h"

namespace orvane::gltf {

// Bytes of one component, 0 for a component type glTF does not allow.
std::size_t componentSize(int componentType);

// Components of one element (1 for SCALAR … 16 for MAT4), 0 for an unknown type.
int componentCount(int type);

// Bytes of one tightly packed element; matrix columns start on 4-byte boundaries.
std::size_t elementSize(const tinygltf::Accessor& accessor);

template <typename T>
struct Elements {
    std::vector<T> values; // count · components, element after element
    std::size_t count = 0;
    int components = 0;

    // Element i into out[0 … n): written only when it has at most n components,
    // the rest of out stays as it was.
    void copyTo(std::size_t i, T* out, int n) const
    {
        if (components > n) {
            return;
        }
        const T* element = values.data() + i * static_cast<std::size_t>(components);
        for (int k = 0; k < components; ++k) {
            out[k] = element[k];
        }
    }
};

class AccessorReader {
public:
    AccessorReader(const tinygltf::Model& model, std::span<const BufferData> buffers, ImportBudget& budget)
        : model_(model),
          buffers_(buffers),
          budget_(budget)
    {
    }

    // Normalised integers become [0, 1] or [-1, 1]; others keep their value.
    Elements<float> floats(int accessor) const;

    // Integers as they are (indices, joints), floats truncated; negative and
    // too large values become 0xFFFFFFFF.
    Elements<std::uint32_t> uints(int accessor) const;

    // Decodes straight into the caller's array, without a copy in between: element i
    // (i below `count` and the accessor's count) as floats to out + i · outStride.
    // False, and nothing written, when an element has more than `components`.
    bool floatsInto(int accessor, std::size_t count, float* out, std::size_t outStride, int components) const;

    // Every element of a scalar accessor, to out[0 … count(accessor)).
    void uintsInto(int accessor, std::uint32_t* out) const;

    std::size_t count(int accessor) const { return model_.accessors[static_cast<std::size_t>(accessor)].count; }

private:
    template <typename Out>
    Elements<Out> decode(int accessor) const;
    template <typename Out>
    void decodeInto(int accessor, std::size_t count, Out* out, std::size_t outStride) const;

    const tinygltf::Model& model_;
    std::span<const BufferData> buffers_;
    ImportBudget& budget_;
};

} // namespace orvane::gltf
