#include <orvane/scene/SceneIndex.h>

#include <algorithm>
#include <type_traits>
#include <utility>

#include <orvane/scene/SceneSerializer.h>

namespace orvane {
namespace {

using Json = nlohmann::json;

// A value of a document that the caller no longer needs is moved; one of a const
// document is copied.
template <typename Value>
decltype(auto) take(Value& value)
{
    if constexpr (std::is_const_v<Value>) {
        return static_cast<const Json&>(value);
    } else {
        return std::move(value);
    }
}

// The document must be an object whose "name", when present, is text.
template <typename Document>
SceneIndex indexOf(Document& document)
{
    SceneIndex index;
    if (const auto name = document.find("name"); name != document.end()) {
        index.name = name->template get<std::string>();
    }
    if (const auto environment = document.find("environment");
        environment != document.end() && environment->is_object()) {
        index.environment = take(*environment);
    }
    const auto entities = document.find("entities");
    if (entities == document.end() || !entities->is_array()) {
        return index;
    }
    index.order.reserve(entities->size());
    for (auto& record : *entities) {
        if (!record.is_object()) {
            continue;
        }
        const auto uuid = record.find("uuid");
        if (uuid == record.end() || !uuid->is_string()) {
            continue;
        }
        std::string id = uuid->template get<std::string>();
        std::string parent;
        if (const auto found = record.find("parent"); found != record.end() && found->is_string()) {
            parent = found->template get<std::string>();
        }
        index.children[parent].push_back(id);
        index.parents[id] = std::move(parent);
        index.order.push_back(id);
        if (!index.records.contains(id)) {
            index.records.emplace(std::move(id), take(record));
        }
    }
    return index;
}

} // namespace

Result<SceneIndex> SceneIndex::fromDocument(const Json& document)
{
    // The JSON library's own typed lookup decides, so the message is its type error
    // ("cannot use value() with array", "type must be string, but is number").
    try {
        static_cast<void>(document.value("name", std::string()));
    } catch (const Json::exception& error) {
        return makeError("{}", error.what());
    }
    return indexOf(document);
}

SceneIndex SceneIndex::fromScene(const Scene& scene)
{
    Json document = SceneSerializer::toJson(scene);
    return indexOf(document);
}

std::uint64_t SceneIndex::positionOf(const std::string& uuid) const
{
    const auto parent = parents.find(uuid);
    if (parent == parents.end()) {
        return 0;
    }
    const auto siblings = children.find(parent->second);
    if (siblings == children.end()) {
        return 0;
    }
    const auto found = std::find(siblings->second.begin(), siblings->second.end(), uuid);
    return static_cast<std::uint64_t>(found - siblings->second.begin());
}

} // namespace orvane
