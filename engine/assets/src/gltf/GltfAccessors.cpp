/*
 * Turns the raw bytes behind a glTF accessor into flat arrays of floats or 32-bit unsigned
 * integers. The reader methods differ in where the output goes: decode allocates an array after
 * charging the budget, while floatsInto and uintsInto write to the caller's memory; they all go
 * through decodeInto. That one lays down the base values, or zeros where there are no bytes, and
 * then overwrites single elements from the sparse lists. The component type is picked by a switch
 * outside the inner loops, which are templates on it. Indices and byte ranges are not checked
 * here, so validation must come before decoding.
 */
#include "GltfAccessors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <type_traits>

namespace orvane::gltf {
namespace {

constexpr std::uint32_t kNoIndex = std::numeric_limits<std::uint32_t>::max();

// Matrices: the number of rows per column; vectors and scalars: 0.
int matrixRows(int type)
{
    switch (type) {
    case TINYGLTF_TYPE_MAT2:
        return 2;
    case TINYGLTF_TYPE_MAT3:
        return 3;
    case TINYGLTF_TYPE_MAT4:
        return 4;
    default:
        return 0;
    }
}

// Byte offset of every component inside one element.
struct ComponentOffsets {
    std::array<std::size_t, 16> offsets{};
    int count = 0;
};

// Vector components are packed one after the other; matrices are stored column by column, and each
// column starts on a 4-byte boundary. A MAT3 of bytes therefore has the offsets 0, 1, 2, 4, 5, 6,
// 8, 9, 10. An unknown type has count 0, so loops over the layout do nothing.
ComponentOffsets componentOffsets(const tinygltf::Accessor& accessor)
{
    ComponentOffsets result;
    result.count = componentCount(accessor.type);
    const std::size_t size = componentSize(accessor.componentType);
    const int rows = matrixRows(accessor.type);
    // Rounds a column up to the next multiple of 4: three 2-byte rows take 6 bytes, and (6 + 3) /
    // 4 * 4 gives 8. Columns of 4-byte components gain no padding.
    const std::size_t columnStride = rows == 0 ? 0 : (static_cast<std::size_t>(rows) * size + 3) / 4 * 4;
    for (int k = 0; k < result.count; ++k) {
        result.offsets[static_cast<std::size_t>(k)] =
            rows == 0 ? static_cast<std::size_t>(k) * size
                      : static_cast<std::size_t>(k / rows) * columnStride + static_cast<std::size_t>(k % rows) * size;
    }
    return result;
}

// `normalized` matters for integer components read as floats and is ignored in the other
// combinations: float components pass through unscaled, and index output keeps the integer value.
template <typename Out, typename Component>
Out convert(Component value, bool normalized)
{
    if constexpr (std::is_same_v<Out, float>) {
        if constexpr (std::is_same_v<Component, float>) {
            return value;
        } else {
            if (!normalized) {
                return static_cast<float>(value);
            }
            // glTF's mapping: unsigned c / max, signed max(c / max, -1).
            constexpr float maxValue = static_cast<float>(std::numeric_limits<Component>::max());
            // Signed types have one more negative value than positive ones: for a signed byte,
            // -128 / 127 is about -1.008 and is clamped to -1, while 127 gives exactly 1. Unsigned
            // values are not affected by the clamp.
            return std::max(static_cast<float>(value) / maxValue, -1.0f);
        }
    } else {
        // Values no index can take become the largest one, which is out of
        // range for every vertex list.
        if constexpr (std::is_same_v<Component, float>) {
            // The range is tested first because casting a float outside it is undefined. NaN fails
            // both comparisons and so becomes kNoIndex as well. The limit is 2^32, which a float
            // holds exactly; 4294967295 would round up to it.
            return value >= 0.0f && value < 4294967296.0f ? static_cast<std::uint32_t>(value) : kNoIndex;
        } else {
            return value >= 0 ? static_cast<std::uint32_t>(value) : kNoIndex;
        }
    }
}

// Element i goes to out + i · outStride; its components one after the other.
template <typename Out, typename Component>
void decodeRun(const std::uint8_t* first, std::size_t stride, std::size_t count, const ComponentOffsets& layout,
               bool normalized, Out* out, std::size_t outStride)
{
    const auto components = static_cast<std::size_t>(layout.count);
    // Tightly packed floats into a tightly packed array need no conversion at all.
    if constexpr (std::is_same_v<Out, float> && std::is_same_v<Component, float>) {
        // Both strides must be free of gaps, for instance 12 bytes in and 3 floats out for a VEC3;
        // otherwise the copy would carry padding along or overwrite what lies between the caller's
        // elements. Float matrices qualify too, since their columns have no padding.
        if (stride == components * sizeof(float) && outStride == components) {
            std::memcpy(out, first, count * stride);
            return;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* element = first + i * stride;
        Out* target = out + i * outStride;
        for (std::size_t k = 0; k < components; ++k) {
            Component value;
            // Copied rather than read through a cast pointer, because `first` and the stride need
            // not be aligned for Component.
            std::memcpy(&value, element + layout.offsets[k], sizeof value);
            target[k] = convert<Out>(value, normalized);
        }
    }
}

// Maps the runtime component type to an instance of decodeRun, so the switch runs once per call
// and not once per component.
template <typename Out>
void decodeElements(int componentType, const std::uint8_t* first, std::size_t stride, std::size_t count,
                    const ComponentOffsets& layout, bool normalized, Out* out, std::size_t outStride)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
        decodeRun<Out, std::int8_t>(first, stride, count, layout, normalized, out, outStride);
        break;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        decodeRun<Out, std::uint8_t>(first, stride, count, layout, normalized, out, outStride);
        break;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
        decodeRun<Out, std::int16_t>(first, stride, count, layout, normalized, out, outStride);
        break;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        decodeRun<Out, std::uint16_t>(first, stride, count, layout, normalized, out, outStride);
        break;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        decodeRun<Out, std::uint32_t>(first, stride, count, layout, normalized, out, outStride);
        break;
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        decodeRun<Out, float>(first, stride, count, layout, normalized, out, outStride);
        break;
    default:
        break; // refused by validation
    }
}

std::uint32_t readIndexComponent(int componentType, const std::uint8_t* at)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return *at;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    // Takes every type other than the two above as a 4-byte index, so it relies on the index type
    // having been checked before.
    default: {
        std::uint32_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    }
}

} // namespace

std::size_t componentSize(int componentType)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return 4;
    default:
        return 0;
    }
}

int componentCount(int type)
{
    switch (type) {
    case TINYGLTF_TYPE_SCALAR:
        return 1;
    case TINYGLTF_TYPE_VEC2:
        return 2;
    case TINYGLTF_TYPE_VEC3:
        return 3;
    case TINYGLTF_TYPE_VEC4:
        return 4;
    case TINYGLTF_TYPE_MAT2:
        return 4;
    case TINYGLTF_TYPE_MAT3:
        return 9;
    case TINYGLTF_TYPE_MAT4:
        return 16;
    default:
        return 0;
    }
}

// The element ends where its last component ends, and matrices are then padded so that the next
// element starts on a column boundary. For a MAT3 of bytes the last offset is 10, the end 11 and
// the size 12.
std::size_t elementSize(const tinygltf::Accessor& accessor)
{
    const ComponentOffsets layout = componentOffsets(accessor);
    // Without this exit, count - 1 would be -1 and index far outside the offsets array.
    if (layout.count == 0) {
        return 0;
    }
    const std::size_t end =
        layout.offsets[static_cast<std::size_t>(layout.count - 1)] + componentSize(accessor.componentType);
    return matrixRows(accessor.type) == 0 ? end : (end + 3) / 4 * 4;
}

// Writes `components` values per element and leaves the rest of each outStride step alone, so
// attributes can be decoded into interleaved arrays. `out` needs room for the last element
// written, and outStride must be at least the component count or elements would overlap.
template <typename Out>
void AccessorReader::decodeInto(int index, std::size_t count, Out* out, std::size_t outStride) const
{
    const tinygltf::Accessor& accessor = model_.accessors[static_cast<std::size_t>(index)];
    // A caller may ask for more elements than the accessor has; those beyond its end keep what the
    // caller put there.
    count = std::min(count, accessor.count);
    if (count == 0) {
        return; // `out` may be the null data of an empty array
    }
    const ComponentOffsets layout = componentOffsets(accessor);
    const auto components = static_cast<std::size_t>(layout.count);
    const auto bytesOf = [&](int viewIndex) -> const std::uint8_t* {
        const tinygltf::BufferView& view = model_.bufferViews[static_cast<std::size_t>(viewIndex)];
        const BufferData& buffer = buffers_[static_cast<std::size_t>(view.buffer)];
        return buffer.loaded() ? buffer.bytes().data() + view.byteOffset : nullptr;
    };

    const std::uint8_t* view = accessor.bufferView >= 0 ? bytesOf(accessor.bufferView) : nullptr;
    if (view != nullptr) {
        const std::size_t declaredStride = model_.bufferViews[static_cast<std::size_t>(accessor.bufferView)].byteStride;
        // A byteStride of 0 means tightly packed in glTF. elementSize then supplies the step,
        // matrix padding included.
        const std::size_t stride = declaredStride != 0 ? declaredStride : elementSize(accessor);
        decodeElements(accessor.componentType, view + accessor.byteOffset, stride, count, layout, accessor.normalized,
                       out, outStride);
    } else {
        // These zeros are also the base for sparse accessors that have no buffer view of their
        // own, so they must be written before the substitution below.
        for (std::size_t i = 0; i < count; ++i) {
            std::fill_n(out + i * outStride, components, Out{});
        }
    }

    if (accessor.sparse.isSparse) {
        const std::uint8_t* indices = bytesOf(accessor.sparse.indices.bufferView);
        const std::uint8_t* values = bytesOf(accessor.sparse.values.bufferView);
        if (indices == nullptr || values == nullptr) {
            return;
        }
        indices += accessor.sparse.indices.byteOffset;
        values += accessor.sparse.values.byteOffset;
        const std::size_t indexSize = componentSize(accessor.sparse.indices.componentType);
        // Sparse values are read tightly packed; a byteStride on their buffer view is not
        // consulted.
        const std::size_t valueSize = elementSize(accessor);
        for (std::size_t j = 0; j < static_cast<std::size_t>(accessor.sparse.count); ++j) {
            const std::uint32_t target =
                readIndexComponent(accessor.sparse.indices.componentType, indices + j * indexSize);
            // `count` may be smaller than the accessor's own, so a valid index can still lie
            // outside the output: with 10 elements requested, a substitute for element 42 is
            // skipped. If an index occurs twice, the later value wins.
            if (target < count) {
                decodeElements(accessor.componentType, values + j * valueSize, valueSize, 1, layout,
                               accessor.normalized, out + target * outStride, outStride);
            }
        }
    }
}

template <typename Out>
Elements<Out> AccessorReader::decode(int index) const
{
    const tinygltf::Accessor& accessor = model_.accessors[static_cast<std::size_t>(index)];
    Elements<Out> result;
    result.count = accessor.count;
    result.components = componentCount(accessor.type);
    const auto components = static_cast<std::size_t>(result.components);
    // Charged before the allocation, as an accessor without a buffer view has no bytes that would
    // limit its count. 1000 VEC3 floats are charged as 1000 items of 12 bytes, and 3000 values are
    // then allocated.
    budget_.charge(result.count, components * sizeof(Out));
    result.values.resize(result.count * components);
    decodeInto(index, result.count, result.values.data(), components);
    return result;
}

Elements<float> AccessorReader::floats(int accessor) const
{
    return decode<float>(accessor);
}

Elements<std::uint32_t> AccessorReader::uints(int accessor) const
{
    return decode<std::uint32_t>(accessor);
}

bool AccessorReader::floatsInto(int accessor, std::size_t count, float* out, std::size_t outStride,
                                int components) const
{
    // A narrower accessor is accepted: a VEC3 read with `components` 4 writes three floats and
    // leaves the fourth slot as the caller set it, so defaults belong there before the call.
    if (componentCount(model_.accessors[static_cast<std::size_t>(accessor)].type) > components) {
        return false;
    }
    decodeInto(accessor, count, out, outStride);
    return true;
}

void AccessorReader::uintsInto(int accessor, std::uint32_t* out) const
{
    // The step of 1 is why the accessor must be scalar: a VEC2 would have each element overwrite
    // half of the one before and the last one run past the array.
    decodeInto(accessor, count(accessor), out, 1);
}

} // namespace orvane::gltf
