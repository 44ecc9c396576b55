#pragma once

// What the renderer's tests read back from a compiled SPIR-V shader: its entry
// points, the descriptor set and binding of each resource variable, the byte size
// of its push-constant block and the member offsets of its structure types by name.
// Only the instructions that say these are decoded; the rest is skipped. Throws
// std::runtime_error on a file that is not SPIR-V or ends inside an instruction.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::render::test {

enum class ExecutionModel : std::uint32_t {
    Vertex = 0,
    Fragment = 4,
};

struct SpirvEntryPoint {
    ExecutionModel model{};
    std::string name;
};

// One structure type: its members' byte offsets by name and its size (the end of
// its last member).
struct SpirvStruct {
    std::map<std::string, std::uint32_t> offsets;
    std::uint32_t size = 0;
};

struct SpirvBinding {
    std::string variable; // the variable's name, or its type's when the variable has none
    std::uint32_t set = 0;
    std::uint32_t binding = 0;
};

class SpirvModule {
public:
    explicit SpirvModule(const std::filesystem::path& file);

    const std::vector<SpirvEntryPoint>& entryPoints() const { return entryPoints_; }
    // The variables with a descriptor set, in the order the module declares them.
    const std::vector<SpirvBinding>& bindings() const { return bindings_; }
    // Bytes of the push-constant block (the end of its last member); none without one.
    std::optional<std::uint32_t> pushConstantSize() const { return pushConstantSize_; }
    // The laid-out structure types of that name (one per layout the shader uses it
    // in: a record in a constant block and in a storage buffer are two types); none
    // when the shader does not use it.
    std::vector<SpirvStruct> structs(const std::string& name) const;

private:
    std::uint32_t sizeOf(std::uint32_t type) const;

    std::vector<SpirvEntryPoint> entryPoints_;
    std::vector<SpirvBinding> bindings_;
    std::optional<std::uint32_t> pushConstantSize_;
    std::map<std::uint32_t, std::string> names_;
    std::map<std::uint32_t, std::map<std::uint32_t, std::string>> memberNames_;
    std::map<std::uint32_t, std::map<std::uint32_t, std::uint32_t>> memberOffsets_;
    std::map<std::uint32_t, std::uint32_t> arrayStrides_;
    std::map<std::uint32_t, std::uint32_t> constants_;
    std::map<std::uint32_t, std::vector<std::uint32_t>> types_; // id -> opcode, then the operands after the id
};

} // namespace orvane::render::test
