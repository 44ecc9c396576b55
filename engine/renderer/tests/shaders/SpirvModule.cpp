/*
 * Reads just enough of a SPIR-V binary to report its entry points, descriptor bindings, push
 * constant size and struct layouts. The constructor walks the instruction stream once and files
 * names, types, constants and decorations by result id, then resolves the variables, which need
 * those tables complete. structs() and sizeOf() work later from the same stored tables. A file
 * that cannot be opened or has a malformed header or instruction length throws std::runtime_error,
 * which fails the test that loads it.
 */
#include "SpirvModule.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace orvane::render::test {
namespace {

constexpr std::uint32_t kMagic = 0x07230203u;
constexpr std::size_t kHeaderWords = 5;

// Values are the opcode numbers of the SPIR-V standard. Type instructions not listed, such as
// runtime arrays, are never stored, so sizeOf() gives 0 for them.
enum Op : std::uint32_t {
    OpName = 5,
    OpMemberName = 6,
    OpEntryPoint = 15,
    OpTypeInt = 21,
    OpTypeFloat = 22,
    OpTypeVector = 23,
    OpTypeMatrix = 24,
    OpTypeArray = 28,
    OpTypeStruct = 30,
    OpTypePointer = 32,
    OpConstant = 43,
    OpVariable = 59,
    OpDecorate = 71,
    OpMemberDecorate = 72,
};

enum Decoration : std::uint32_t {
    ArrayStride = 6,
    Binding = 33,
    DescriptorSet = 34,
    Offset = 35,
};

constexpr std::uint32_t kPushConstantStorage = 9;

std::vector<std::uint32_t> readWords(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + file.string());
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The shortest acceptable file is the five-word header, 20 bytes.
    if (bytes.size() % 4 != 0 || bytes.size() < kHeaderWords * 4) {
        throw std::runtime_error(file.string() + " is not SPIR-V");
    }
    std::vector<std::uint32_t> words(bytes.size() / 4);
    // Copying into a word vector gives the words proper alignment. They are read in the host's
    // byte order, so a file of the other order fails the magic number check.
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(words.data()));
    if (words[0] != kMagic) {
        throw std::runtime_error(file.string() + " is not SPIR-V");
    }
    return words;
}

// A literal string starting at operand `first`: bytes packed four to a word, ended by a zero byte.
std::string literalString(const std::uint32_t* operands, std::size_t count, std::size_t first)
{
    std::string text;
    for (std::size_t i = first; i < count; ++i) {
        // The lowest byte comes first: "main" is the word 0x6E69616D followed by a zero word.
        // Stopping at the zero byte matters for entry points, whose interface ids follow the name.
        for (int shift = 0; shift < 32; shift += 8) {
            const char c = static_cast<char>((operands[i] >> shift) & 0xFFu);
            if (c == '\0') {
                return text;
            }
            text.push_back(c);
        }
    }
    return text;
}

} // namespace

SpirvModule::SpirvModule(const std::filesystem::path& file)
{
    const std::vector<std::uint32_t> words = readWords(file);
    std::map<std::uint32_t, std::uint32_t> sets;
    std::map<std::uint32_t, std::uint32_t> bindingNumbers;
    struct Variable {
        std::uint32_t id;
        std::uint32_t pointerType;
        std::uint32_t storage;
    };
    std::vector<Variable> variables;
    std::map<std::uint32_t, std::uint32_t> pointees; // pointer type -> pointed-to type

    for (std::size_t at = kHeaderWords; at < words.size();) {
        // The first word of an instruction holds its length in the upper half and the opcode in
        // the lower: 0x00050048 is five words of opcode 72, OpMemberDecorate. The length includes
        // this word.
        const std::uint32_t wordCount = words[at] >> 16;
        const std::uint32_t opcode = words[at] & 0xFFFFu;
        // A length of 0 would keep the loop at the same place for ever.
        if (wordCount == 0 || at + wordCount > words.size()) {
            throw std::runtime_error(file.string() + ": an instruction runs past the end");
        }
        const std::uint32_t* o = &words[at + 1];
        const std::size_t n = wordCount - 1;
        switch (opcode) {
        case OpName:
            names_[o[0]] = literalString(o, n, 1);
            break;
        case OpMemberName:
            memberNames_[o[0]][o[1]] = literalString(o, n, 2);
            break;
        case OpEntryPoint:
            entryPoints_.push_back({static_cast<ExecutionModel>(o[0]), literalString(o, n, 2)});
            break;
        case OpTypeInt:
        case OpTypeFloat:
        case OpTypeVector:
        case OpTypeMatrix:
        case OpTypeArray:
        case OpTypeStruct:
            // Stored as the opcode followed by the operands after the result id. In sizeOf(), t[1]
            // is therefore the bit width, the component type or the first member, and t[2] the
            // count or the id of the length.
            types_[o[0]] = std::vector<std::uint32_t>{opcode};
            types_[o[0]].insert(types_[o[0]].end(), o + 1, o + n);
            break;
        case OpTypePointer:
            pointees[o[0]] = o[2];
            break;
        case OpConstant:
            // Keyed by the result id, which comes after the type here. Only the first value word
            // is kept, enough for 32-bit array lengths.
            constants_[o[1]] = o[2];
            break;
        case OpVariable:
            variables.push_back({o[1], o[0], o[2]});
            break;
        case OpDecorate:
            if (o[1] == DescriptorSet) {
                sets[o[0]] = o[2];
            } else if (o[1] == Binding) {
                bindingNumbers[o[0]] = o[2];
            } else if (o[1] == ArrayStride) {
                arrayStrides_[o[0]] = o[2];
            }
            break;
        case OpMemberDecorate:
            if (o[2] == Offset) {
                memberOffsets_[o[0]][o[1]] = o[3];
            }
            break;
        default:
            break;
        }
        at += wordCount;
    }

    for (const Variable& v : variables) {
        // A variable's type is a pointer, so its block is one step further. Type 0 stands for
        // unknown, and sizeOf() returns 0 for it.
        const std::uint32_t type = pointees.count(v.pointerType) ? pointees.at(v.pointerType) : 0;
        if (v.storage == kPushConstantStorage) {
            pushConstantSize_ = sizeOf(type);
        }
        // Only variables with a descriptor set are bindings; stage inputs and outputs have none
        // and are passed over.
        if (sets.count(v.id)) {
            // A block declared without an instance name leaves the variable's name empty, so the
            // name of its type is reported instead.
            const std::string name = names_.count(v.id) && !names_.at(v.id).empty() ? names_.at(v.id) : names_[type];
            bindings_.push_back({name, sets.at(v.id), bindingNumbers.count(v.id) ? bindingNumbers.at(v.id) : 0});
        }
    }
}

std::vector<SpirvStruct> SpirvModule::structs(const std::string& name) const
{
    std::vector<SpirvStruct> result;
    for (const auto& [id, typeName] : names_) {
        const auto type = types_.find(id);
        const auto offsets = memberOffsets_.find(id);
        // Copies of a record in a function's variables are types of their own, without a layout.
        if (typeName != name || type == types_.end() || type->second[0] != OpTypeStruct ||
            offsets == memberOffsets_.end()) {
            continue;
        }
        SpirvStruct found;
        found.size = sizeOf(id);
        const auto members = memberNames_.find(id);
        for (const auto& [member, offset] : offsets->second) {
            const bool named = members != memberNames_.end() && members->second.count(member);
            // An unnamed member is listed under its index, so it still shows up in a comparison
            // with expected names.
            found.offsets[named ? members->second.at(member) : std::to_string(member)] = offset;
        }
        result.push_back(std::move(found));
    }
    return result;
}

std::uint32_t SpirvModule::sizeOf(std::uint32_t type) const
{
    const auto found = types_.find(type);
    if (found == types_.end()) {
        return 0;
    }
    const std::vector<std::uint32_t>& t = found->second;
    switch (t[0]) {
    case OpTypeInt:
    case OpTypeFloat:
        return t[1] / 8;
    case OpTypeVector:
    case OpTypeMatrix:
        // A matrix is its column count times the size of a column: four columns of 16 bytes make
        // 64.
        return t[2] * sizeOf(t[1]);
    case OpTypeArray: {
        // The length is the id of a constant, not a number. The stride wins over the element size
        // because it includes padding between elements.
        const std::uint32_t length = constants_.count(t[2]) ? constants_.at(t[2]) : 0;
        return length * (arrayStrides_.count(type) ? arrayStrides_.at(type) : sizeOf(t[1]));
    }
    case OpTypeStruct: {
        std::uint32_t end = 0;
        const auto offsets = memberOffsets_.find(type);
        for (std::size_t member = 1; member < t.size(); ++member) {
            const std::uint32_t offset = offsets == memberOffsets_.end() || !offsets->second.count(member - 1)
                                             ? 0
                                             : offsets->second.at(static_cast<std::uint32_t>(member - 1));
            // Takes the furthest end, so member order does not matter. In the frame block, sixteen
            // lights of 64 bytes at offset 2096 end at 3120.
            end = std::max(end, offset + sizeOf(t[member]));
        }
        return end;
    }
    default:
        return 0;
    }
}

} // namespace orvane::render::test
