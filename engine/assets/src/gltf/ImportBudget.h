#pragma once

// How much memory one import may fill. glTF lets a few bytes of JSON ask for
// billions of elements (an accessor without a buffer view reads as zeros; many
// primitives may share one accessor), so every allocation sized by the file is
// charged here first. The allowance grows with the data actually read: real
// models stay far below it, a small file cannot exhaust memory.

#include <cstddef>
#include <cstdint>
#include <new>

namespace orvane::gltf {

class ImportBudget {
public:
    // Bytes read from the model, its buffers and its image files.
    void addInput(std::size_t bytes) { input_ += bytes; }

    // Reserves `count` elements of `elementSize` bytes. Beyond the allowance it
    // throws std::bad_alloc, like the allocation it stands in for; the import
    // turns that into its out-of-memory error.
    void charge(std::uint64_t count, std::uint64_t elementSize)
    {
        const std::uint64_t limit = kBaseAllowance + kInputFactor * input_;
        if (elementSize != 0 && count > (limit - used_) / elementSize) {
            throw std::bad_alloc();
        }
        used_ += count * elementSize;
    }

private:
    static constexpr std::uint64_t kBaseAllowance = std::uint64_t{256} << 20;
    static constexpr std::uint64_t kInputFactor = 16;

    std::uint64_t input_ = 0;
    std::uint64_t used_ = 0;
};

} // namespace orvane::gltf
