// ScenePatch::between: the patch from one indexed scene state to another.

#include <orvane/scene/ScenePatch.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <orvane/core/JsonText.h>
#include <orvane/scene/SceneIndex.h>

namespace orvane {
namespace {

using Json = nlohmann::json;

// SceneIndex::positionOf for every identifier at once, so that comparing two
// states stays linear however many siblings an entity has.
class Positions {
public:
    explicit Positions(const SceneIndex& index)
    {
        positions_.reserve(index.parents.size());
        for (const auto& [parent, list] : index.children) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                const auto entry = index.parents.find(list[i]);
                // An identifier listed twice keeps its first place in its last parent's list.
                if (entry != index.parents.end() && entry->second == parent) {
                    positions_.emplace(list[i], i);
                }
            }
        }
    }

    std::uint64_t of(std::string_view id) const
    {
        const auto found = positions_.find(id);
        return found != positions_.end() ? found->second : 0;
    }

private:
    std::unordered_map<std::string_view, std::uint64_t> positions_;
};

const std::string* parentText(const SceneIndex& index, const std::string& id)
{
    const auto found = index.parents.find(id);
    return found != index.parents.end() ? &found->second : nullptr;
}

// The JSON library's equality, except that 0.0 and -0.0 differ, so that a sign
// change reaches the target document, and NaN equals NaN. Iterative; one stack
// serves every comparison of a patch.
class JsonEquality {
public:
    bool operator()(const Json& a, const Json& b)
    {
        pending_.clear();
        pending_.emplace_back(&a, &b);
        while (!pending_.empty()) {
            const auto [x, y] = pending_.back();
            pending_.pop_back();
            if (x->is_array() && y->is_array()) {
                if (x->size() != y->size()) {
                    return false;
                }
                for (std::size_t i = 0; i < x->size(); ++i) {
                    pending_.emplace_back(&(*x)[i], &(*y)[i]);
                }
            } else if (x->is_object() && y->is_object()) {
                if (x->size() != y->size()) {
                    return false;
                }
                // Both maps iterate in key order.
                for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j) {
                    if (i.key() != j.key()) {
                        return false;
                    }
                    pending_.emplace_back(&i.value(), &j.value());
                }
            } else if (x->is_structured() || y->is_structured() || !sameScalar(*x, *y)) {
                return false;
            }
        }
        return true;
    }

private:
    static bool sameScalar(const Json& x, const Json& y)
    {
        if (x.is_number_float() && y.is_number_float()) {
            const double p = x.get<double>();
            const double q = y.get<double>();
            return (p == q && std::signbit(p) == std::signbit(q)) || (std::isnan(p) && std::isnan(q));
        }
        return x == y;
    }

    std::vector<std::pair<const Json*, const Json*>> pending_;
};

// The members of `after` whose values `before` lacks or holds differently, as an
// object; null when there are none, so that unchanged entities allocate nothing.
Json objectDiff(const Json& before, const Json& after, JsonEquality& equal)
{
    Json diff;
    if (!after.is_object()) {
        return diff;
    }
    for (const auto& [key, value] : after.items()) {
        if (before.is_object()) {
            const auto old = before.find(key);
            if (old != before.end() && equal(*old, value)) {
                continue;
            }
        }
        diff[key] = value;
    }
    return diff;
}

// Per parent, the children that kept it but changed order, as few as possible:
// the siblings on one longest chain of increasing old positions keep their places
// and need no record.
std::unordered_set<std::string_view> reorderedSiblings(const SceneIndex& before, const SceneIndex& after,
                                                       const Positions& beforePositions)
{
    std::unordered_set<std::string_view> reordered;
    std::vector<const std::string*> kept;
    std::vector<std::uint64_t> positions;
    std::vector<std::ptrdiff_t> tails;
    std::vector<std::ptrdiff_t> predecessor;
    for (const auto& [parent, list] : after.children) {
        kept.clear();
        positions.clear();
        for (const std::string& id : list) {
            const std::string* oldParent = parentText(before, id);
            if (oldParent != nullptr && *oldParent == parent) {
                kept.push_back(&id);
                positions.push_back(beforePositions.of(id));
            }
        }
        // Patience sorting: tails[k] ends the best increasing chain of length k + 1.
        tails.clear();
        predecessor.assign(kept.size(), -1);
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const auto slot = std::lower_bound(tails.begin(), tails.end(), positions[i],
                                               [&](std::ptrdiff_t tail, std::uint64_t position) {
                                                   return positions[static_cast<std::size_t>(tail)] < position;
                                               });
            const auto k = slot - tails.begin();
            if (k > 0) {
                predecessor[i] = tails[static_cast<std::size_t>(k - 1)];
            }
            if (slot == tails.end()) {
                tails.push_back(static_cast<std::ptrdiff_t>(i));
            } else {
                *slot = static_cast<std::ptrdiff_t>(i);
            }
        }
        std::vector<bool> onChain(kept.size(), false);
        for (std::ptrdiff_t i = tails.empty() ? -1 : tails.back(); i >= 0;
             i = predecessor[static_cast<std::size_t>(i)]) {
            onChain[static_cast<std::size_t>(i)] = true;
        }
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (!onChain[i]) {
                reordered.insert(*kept[i]);
            }
        }
    }
    return reordered;
}

const std::string& nameOf(const Json& record)
{
    static const std::string none;
    const Json* name = jsonMember(record, "name");
    return name != nullptr && name->is_string() ? name->get_ref<const std::string&>() : none;
}

// "components", "added" and "removed" of a partial record; each null when empty.
struct ComponentChanges {
    Json changed;
    Json added;
    Json removed;
};

ComponentChanges diffComponents(const Json& beforeRecord, const Json& afterRecord, JsonEquality& equal)
{
    static const Json none;
    const Json* found = jsonMember(afterRecord, "components");
    const Json& now = found != nullptr ? *found : none;
    found = jsonMember(beforeRecord, "components");
    const Json& was = found != nullptr ? *found : none;

    ComponentChanges changes;
    if (now.is_object()) {
        for (const auto& [key, fields] : now.items()) {
            const Json* old = jsonMember(was, key);
            if (old != nullptr) {
                Json diff = objectDiff(*old, fields, equal);
                if (!diff.is_null()) {
                    changes.changed[key] = std::move(diff);
                }
            } else {
                changes.changed[key] = fields;
                changes.added.push_back(key);
            }
        }
    }
    if (was.is_object()) {
        for (const auto& [key, fields] : was.items()) {
            if (jsonMember(now, key) == nullptr) {
                changes.removed.push_back(key);
            }
        }
    }
    return changes;
}

} // namespace

ScenePatch ScenePatch::between(const SceneIndex& before, const SceneIndex& after)
{
    ScenePatch patch;
    for (const std::string& id : before.order) {
        if (!after.records.contains(id)) {
            if (const auto uuid = Uuid::parse(id)) {
                patch.removals.push_back(*uuid);
            }
        }
    }

    const Positions beforePositions(before);
    const Positions afterPositions(after);
    const std::unordered_set<std::string_view> reordered = reorderedSiblings(before, after, beforePositions);
    JsonEquality equal;
    for (const std::string& id : after.order) {
        const auto afterRecord = after.records.find(id);
        if (afterRecord == after.records.end() || !afterRecord->second.is_object()) {
            continue;
        }
        const auto beforeRecord = before.records.find(id);
        if (beforeRecord == before.records.end()) {
            Json record = afterRecord->second;
            record["full"] = true;
            record["index"] = afterPositions.of(id);
            patch.upserts.push_back(std::move(record));
            continue;
        }

        const std::string& name = nameOf(afterRecord->second);
        const bool renamed = name != nameOf(beforeRecord->second);
        const std::string* oldParent = parentText(before, id);
        const std::string* newParent = parentText(after, id);
        static const std::string noParent;
        const std::string& newParentText = newParent != nullptr ? *newParent : noParent;
        const bool moved = (oldParent != nullptr ? *oldParent : noParent) != newParentText || reordered.contains(id);
        ComponentChanges changes = diffComponents(beforeRecord->second, afterRecord->second, equal);
        if (!renamed && !moved && changes.changed.is_null() && changes.removed.is_null()) {
            continue;
        }

        Json record = Json::object();
        record["uuid"] = id;
        if (renamed) {
            record["name"] = name;
        }
        if (moved) {
            Json move = Json::object();
            move["parent"] = newParentText.empty() ? Json(nullptr) : Json(newParentText);
            move["index"] = afterPositions.of(id);
            record["move"] = std::move(move);
        }
        if (!changes.changed.is_null()) {
            record["components"] = std::move(changes.changed);
        }
        if (!changes.added.is_null()) {
            record["added"] = std::move(changes.added);
        }
        if (!changes.removed.is_null()) {
            record["removed"] = std::move(changes.removed);
        }
        patch.upserts.push_back(std::move(record));
    }

    Json environment = objectDiff(before.environment, after.environment, equal);
    if (!environment.is_null()) {
        patch.environment = std::move(environment);
    }
    if (before.name != after.name) {
        patch.name = after.name;
    }
    return patch;
}

} // namespace orvane
