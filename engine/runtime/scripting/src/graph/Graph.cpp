/*
 * Turns a JSON document into the graph of variables, nodes and links that GraphInstance runs.
 * Nodes are read before links, because links name their ends by id and a map built from the nodes
 * turns those ids into positions in the node list; from then on, links and event lists hold
 * positions only. Unusable entries are skipped and the rest still loads, so parsing fails only
 * when the document is not an object. Loading from a file adds the key under which instances of
 * the graph are traced.
 */
#include <orvane/script/Graph.h>

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/script/GraphTrace.h>
#include <orvane/script/NodeCatalogue.h>

namespace orvane::visual {

namespace {

// Members of the wrong JSON type count as absent: files come from anywhere. Ids are
// whole numbers; a fraction truncates, anything beyond int saturates.
constexpr JsonWholeRule kGraphIdRule{.fractions = true,
                                     .outOfRange = JsonOutOfRange::Clamp,
                                     .lowest = std::numeric_limits<std::int32_t>::min(),
                                     .highest = std::numeric_limits<std::int32_t>::max()};

std::string graphText(JsonObjectReader& read, const char* key)
{
    std::string text;
    read.text(key, text, JsonMismatch::Keep);
    return text;
}

// The fallback is stored first and survives when the member is absent or mistyped. Under the rule
// above 3.7 reads as 3, and 5000000000 as 2147483647.
int graphId(JsonObjectReader& read, const char* key, int absent)
{
    std::int32_t id = absent;
    read.whole(key, id, kGraphIdRule, JsonMismatch::Keep);
    return id;
}

void warn(std::vector<std::string>* warnings, std::string text)
{
    if (warnings != nullptr) {
        warnings->push_back(std::move(text));
    }
}

} // namespace

// Returns positions in nodes, in document order, which is also the order in which GraphInstance
// fires them.
std::vector<int> Graph::events(std::string_view id) const
{
    std::vector<int> found;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].def->event && nodes[i].def->id == id) {
            found.push_back(static_cast<int>(i));
        }
    }
    return found;
}

Result<std::shared_ptr<const Graph>> Graph::parse(const nlohmann::json& document, std::vector<std::string>* warnings)
{
    if (!document.is_object()) {
        return makeError("a visual script must be a JSON object");
    }
    auto graph = std::make_shared<Graph>();

    JsonObjectReader read(document);
    if (const nlohmann::json* variables = read.array("variables", JsonMismatch::Keep)) {
        for (const nlohmann::json& element : *variables) {
            JsonObjectReader variable(element);
            std::string name;
            // A variable without a usable name is dropped without a warning, since nothing could
            // refer to it.
            if (!variable.text("name", name, JsonMismatch::Keep)) {
                continue;
            }
            std::string typeName;
            const PinType type =
                variable.text("type", typeName, JsonMismatch::Keep) ? pinTypeFromName(typeName) : PinType::number;
            // An absent value is handed on as JSON null, so Value::fromJson picks the result for
            // the type.
            const nlohmann::json* value = variable.find("value");
            graph->variables_.push_back(
                GraphVariable{std::move(name), type, Value::fromJson(value != nullptr ? *value : nullptr, type)});
        }
    }

    std::unordered_map<int, int> indexOfId;
    if (const nlohmann::json* nodes = read.array("nodes", JsonMismatch::Keep)) {
        for (const nlohmann::json& element : *nodes) {
            if (!element.is_object()) {
                continue;
            }
            JsonObjectReader fields(element);
            // A missing node id reads as 0 but a missing link end as -1, so a link that lacks an
            // end does not attach itself to a node that lacks an id.
            const int id = graphId(fields, "id", 0);
            const std::string type = graphText(fields, "type");
            const NodeDef* def = findNode(type);
            // The node's links will not resolve either, so each of them adds a "missing node"
            // warning further down.
            if (def == nullptr) {
                warn(warnings, fmt::format("node {}: unknown type '{}'", id, type));
                continue;
            }
            // The first node with an id keeps it, and links to that id reach that node. Nodes of
            // unknown type were skipped above, so they do not use up an id.
            if (indexOfId.contains(id)) {
                warn(warnings, fmt::format("node {}: duplicate id", id));
                continue;
            }
            Node node;
            node.id = id;
            node.def = def;
            const nlohmann::json* inputs = fields.find("inputs");
            node.inputs.reserve(def->inputs.size());
            for (const PinDef& pin : def->inputs) {
                const nlohmann::json* stored = inputs != nullptr ? jsonMember(*inputs, pin.name) : nullptr;
                // Stored inputs are matched by pin name but kept in the definition's pin order, so
                // inputs has one value per pin and can be indexed by pin number.
                node.inputs.push_back(stored != nullptr ? Value::fromJson(*stored, pin.type) : defaultValue(pin));
            }
            // A source of -1 marks an unlinked pin, whose stored value is then used.
            node.sources.assign(def->inputs.size(), {-1, -1});
            node.targets.resize(def->outputs.size());
            // Taken before the push, the size is the new node's position. Skipped nodes leave no
            // gap: if the second of three is dropped, the third gets position 1.
            indexOfId.emplace(id, static_cast<int>(graph->nodes.size()));
            graph->nodes.push_back(std::move(node));
        }
    }

    if (const nlohmann::json* links = read.array("links", JsonMismatch::Keep)) {
        for (const nlohmann::json& element : *links) {
            if (!element.is_object()) {
                continue;
            }
            JsonObjectReader fields(element);
            const int fromId = graphId(fields, "from", -1);
            const int toId = graphId(fields, "to", -1);
            const auto from = indexOfId.find(fromId);
            const auto to = indexOfId.find(toId);
            if (from == indexOfId.end() || to == indexOfId.end()) {
                warn(warnings, "a link points to a missing node");
                continue;
            }
            // These references stay valid because no node is added once links are being read.
            Node& fromNode = graph->nodes[static_cast<std::size_t>(from->second)];
            Node& toNode = graph->nodes[static_cast<std::size_t>(to->second)];
            const int fromPin = fromNode.def->outputIndex(graphText(fields, "fromPin"));
            const int toPin = toNode.def->inputIndex(graphText(fields, "toPin"));
            if (fromPin < 0 || toPin < 0) {
                warn(warnings, fmt::format("link {} -> {}: unknown pin", fromId, toId));
                continue;
            }
            const bool fromExec = fromNode.def->outputs[static_cast<std::size_t>(fromPin)].type == PinType::exec;
            const bool toExec = toNode.def->inputs[static_cast<std::size_t>(toPin)].type == PinType::exec;
            // Only exec against data is refused; data pins of different types may be joined.
            if (fromExec != toExec) {
                warn(warnings, fmt::format("link {} -> {}: exec and data pins cannot be joined", fromId, toId));
                continue;
            }
            if (fromExec) {
                // An exec output may lead to several nodes, run in link order. Only the target
                // node is kept, not which of its pins the link entered.
                fromNode.targets[static_cast<std::size_t>(fromPin)].push_back(to->second);
            } else {
                // A data input has one source, so a later link to the same pin replaces the
                // earlier one.
                toNode.sources[static_cast<std::size_t>(toPin)] = {from->second, fromPin};
            }
        }
    }
    return graph;
}

Result<std::shared_ptr<const Graph>> Graph::load(const std::filesystem::path& file, std::vector<std::string>* warnings)
{
    const auto text = fs::readTextFile(file);
    if (!text) {
        return makeError("cannot open {}", file.string());
    }
    const auto document = parseJson(*text);
    if (!document) {
        return makeError("{} is not valid JSON", file.string());
    }
    auto parsed = parse(*document, warnings);
    if (!parsed) {
        return parsed;
    }
    // Casting const away is allowed because parse created the object as a non-const Graph, and
    // nobody else holds it yet.
    auto graph = std::const_pointer_cast<Graph>(std::move(*parsed));
    graph->source_ = trace::keyOf(file);
    return graph;
}

} // namespace orvane::visual
