#include <orvane/script/Graph.h>

#include <unordered_map>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonText.h>
#include <orvane/script/GraphTrace.h>
#include <orvane/script/NodeCatalogue.h>

namespace orvane::visual {

namespace {

// Members of the wrong JSON type count as absent: files come from anywhere.
std::string graphText(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* member = jsonMember(object, key);
    return member != nullptr && member->is_string() ? member->get<std::string>() : std::string();
}

// Ids are whole numbers; a fraction truncates, anything beyond int saturates.
int graphId(const nlohmann::json& object, const char* key, int absent)
{
    const nlohmann::json* member = jsonMember(object, key);
    if (member == nullptr || !member->is_number()) {
        return absent;
    }
    if (member->is_number_unsigned()) {
        const auto value = member->get<std::uint64_t>();
        return value > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(value);
    }
    const std::int64_t value = member->is_number_integer() ? member->get<std::int64_t>()
                                                           : saturatingInt64(member->get<double>());
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int>(value);
}

const nlohmann::json* graphArray(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* member = jsonMember(object, key);
    return member != nullptr && member->is_array() ? member : nullptr;
}

void warn(std::vector<std::string>* warnings, std::string text)
{
    if (warnings != nullptr) {
        warnings->push_back(std::move(text));
    }
}

} // namespace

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

    if (const nlohmann::json* variables = graphArray(document, "variables")) {
        for (const nlohmann::json& element : *variables) {
            const nlohmann::json* name = jsonMember(element, "name");
            if (name == nullptr || !name->is_string()) {
                continue;
            }
            const nlohmann::json* typeName = jsonMember(element, "type");
            const PinType type = typeName == nullptr || !typeName->is_string()
                                     ? PinType::number
                                     : pinTypeFromName(typeName->get<std::string>());
            const nlohmann::json* value = jsonMember(element, "value");
            graph->variables_.push_back(
                GraphVariable{name->get<std::string>(), type, Value::fromJson(value != nullptr ? *value : nullptr, type)});
        }
    }

    std::unordered_map<int, int> indexOfId;
    if (const nlohmann::json* nodes = graphArray(document, "nodes")) {
        for (const nlohmann::json& element : *nodes) {
            if (!element.is_object()) {
                continue;
            }
            const int id = graphId(element, "id", 0);
            const std::string type = graphText(element, "type");
            const NodeDef* def = findNode(type);
            if (def == nullptr) {
                warn(warnings, fmt::format("node {}: unknown type '{}'", id, type));
                continue;
            }
            if (indexOfId.contains(id)) {
                warn(warnings, fmt::format("node {}: duplicate id", id));
                continue;
            }
            Node node;
            node.id = id;
            node.def = def;
            const nlohmann::json* inputs = jsonMember(element, "inputs");
            node.inputs.reserve(def->inputs.size());
            for (const PinDef& pin : def->inputs) {
                const nlohmann::json* stored = inputs != nullptr ? jsonMember(*inputs, pin.name) : nullptr;
                node.inputs.push_back(stored != nullptr ? Value::fromJson(*stored, pin.type) : defaultValue(pin));
            }
            node.sources.assign(def->inputs.size(), {-1, -1});
            node.targets.resize(def->outputs.size());
            indexOfId.emplace(id, static_cast<int>(graph->nodes.size()));
            graph->nodes.push_back(std::move(node));
        }
    }

    if (const nlohmann::json* links = graphArray(document, "links")) {
        for (const nlohmann::json& element : *links) {
            if (!element.is_object()) {
                continue;
            }
            const int fromId = graphId(element, "from", -1);
            const int toId = graphId(element, "to", -1);
            const auto from = indexOfId.find(fromId);
            const auto to = indexOfId.find(toId);
            if (from == indexOfId.end() || to == indexOfId.end()) {
                warn(warnings, "a link points to a missing node");
                continue;
            }
            Node& fromNode = graph->nodes[static_cast<std::size_t>(from->second)];
            Node& toNode = graph->nodes[static_cast<std::size_t>(to->second)];
            const int fromPin = fromNode.def->outputIndex(graphText(element, "fromPin"));
            const int toPin = toNode.def->inputIndex(graphText(element, "toPin"));
            if (fromPin < 0 || toPin < 0) {
                warn(warnings, fmt::format("link {} -> {}: unknown pin", fromId, toId));
                continue;
            }
            const bool fromExec = fromNode.def->outputs[static_cast<std::size_t>(fromPin)].type == PinType::exec;
            const bool toExec = toNode.def->inputs[static_cast<std::size_t>(toPin)].type == PinType::exec;
            if (fromExec != toExec) {
                warn(warnings, fmt::format("link {} -> {}: exec and data pins cannot be joined", fromId, toId));
                continue;
            }
            if (fromExec) {
                fromNode.targets[static_cast<std::size_t>(fromPin)].push_back(to->second);
            } else {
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
    auto graph = std::const_pointer_cast<Graph>(std::move(*parsed));
    graph->source_ = trace::keyOf(file);
    return graph;
}

} // namespace orvane::visual
