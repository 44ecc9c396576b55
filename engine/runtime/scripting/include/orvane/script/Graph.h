#pragma once

// A parsed visual script (".ograph"): its variables, its nodes with their stored
// input values, and the links between them, resolved into indexes. Immutable after
// parsing and shared by every instance that runs it.
//
// Graph files come from other people's projects, so parsing takes any document:
// members of the wrong JSON type count as absent, bad nodes and links are left out
// with a warning, and only a document that is not JSON or not an object fails.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <orvane/core/Error.h>
#include <orvane/script/Export.h>
#include <orvane/script/Value.h>

namespace orvane::visual {

struct NodeDef;

struct GraphVariable {
    std::string name;
    PinType type = PinType::number;
    Value value; // initial value
};

class ORVANE_SCRIPT_API Graph {
public:
    struct Node {
        int id = 0; // as in the file
        const NodeDef* def = nullptr;
        std::vector<Value> inputs; // per input pin: the file's value or the pin default
        // Per input pin, the (node index, output pin) it reads; (-1, -1) unlinked.
        std::vector<std::pair<int, int>> sources;
        // Per output pin, the node indexes an exec output runs, in link order.
        std::vector<std::vector<int>> targets;
    };

    // Node indexes are positions here (file order of the accepted nodes).
    std::vector<Node> nodes;

    const std::string& source() const { return source_; }
    const std::vector<GraphVariable>& variables() const { return variables_; }
    // Indexes, ascending, of the event nodes of that type id.
    std::vector<int> events(std::string_view id) const;

    // Fails only when the document is not an object ("a visual script must be a
    // JSON object"). Warnings, in the order found, go to `warnings` when not null.
    static Result<std::shared_ptr<const Graph>> parse(const nlohmann::json& document,
                                                      std::vector<std::string>* warnings);
    // Reads and parses a file ("cannot open {}", "{} is not valid JSON"); the graph's
    // source is the file's trace key.
    static Result<std::shared_ptr<const Graph>> load(const std::filesystem::path& file,
                                                     std::vector<std::string>* warnings);

private:
    std::string source_;
    std::vector<GraphVariable> variables_;
};

} // namespace orvane::visual
