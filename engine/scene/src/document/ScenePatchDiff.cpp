// ScenePatch::between: the patch from one indexed scene state to another.

#include <orvane/scene/ScenePatch.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <orvane/core/JsonText.h>
#include <orvane/scene/SceneIndex.h>

namespace orvane {
namespace {

using Json = nlohmann::json;

// The JSON library's equality, except that 0.0 and -0.0 differ, so that a sign
// change reaches the target document, and NaN equals NaN. Iterative; one stack
// serves every comparison of a patch.
class JsonEquality {
public:
    bool operator()(const Json& a, const Json& b)
    {
        // An earlier comparison that ended in a difference can leave pairs behind.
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
                    // Pairs wait on the vector instead of the call stack, so deeply nested
                    // documents need no recursion.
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
        // Signs are compared because 0.0 == -0.0 holds, and NaN is asked for separately because it
        // never equals itself. Other pairs use the library's rule, by which the integer 1 equals
        // 1.0.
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
    // Starts as null and becomes an object at the first assignment. From {a: 1, b: 2} to {a: 1, b:
    // 3, c: 4} the result is {b: 3, c: 4}. When `before` is no object, all members of `after` are
    // taken.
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
// and need no record. `previous` holds each identifier of `after` with its entry in
// `before`; the result flags the entries of `after` that moved among their siblings.
std::vector<bool> reorderedSiblings(const SceneIndex& after, std::span<const SceneIndex::Entry* const> previous)
{
    std::vector<bool> reordered(previous.size(), false);
    const std::span<const SceneIndex::Record> records = after.records();
    // These buffers are declared outside the loop so that their memory serves one parent after
    // another.
    std::vector<std::uint32_t> kept;
    std::vector<std::uint64_t> positions;
    std::vector<std::ptrdiff_t> tails;
    std::vector<std::ptrdiff_t> predecessor;
    std::vector<bool> onChain;
    for (const std::string_view parent : after.parents()) {
        kept.clear();
        positions.clear();
        for (const std::uint32_t child : after.children(parent)) {
            const std::uint32_t entry = records[child].entry;
            const SceneIndex::Entry* old = previous[entry];
            // Children that are new or came from another parent stay out: they get a record
            // anyway. The gaps they leave do no harm, as old positions are only compared for
            // order.
            if (old != nullptr && old->parent == parent) {
                kept.push_back(entry);
                positions.push_back(old->position);
            }
        }
        // Patience sorting: tails[k] ends the best increasing chain of length k + 1.
        tails.clear();
        predecessor.assign(kept.size(), -1);
        for (std::size_t i = 0; i < kept.size(); ++i) {
            // For old positions 2, 0, 1 the first child starts a chain, the second replaces it as
            // the better end of length 1, and the third extends that to length 2. Walking back
            // from the last tail marks the second and third child, so the first alone is flagged
            // as moved.
            const auto slot = std::lower_bound(tails.begin(), tails.end(), positions[i],
                                               [&](std::ptrdiff_t tail, std::uint64_t position) {
                                                   return positions[static_cast<std::size_t>(tail)] < position;
                                               });
            const auto k = slot - tails.begin();
            if (k > 0) {
                // Links to the end of the chain one shorter, as a place in `kept`; -1 marks the
                // start of a chain.
                predecessor[i] = tails[static_cast<std::size_t>(k - 1)];
            }
            if (slot == tails.end()) {
                tails.push_back(static_cast<std::ptrdiff_t>(i));
            } else {
                *slot = static_cast<std::ptrdiff_t>(i);
            }
        }
        onChain.assign(kept.size(), false);
        // The last tail ends a longest chain; the links lead back through its members. With no
        // kept children the loop does not run.
        for (std::ptrdiff_t i = tails.empty() ? -1 : tails.back(); i >= 0;
             i = predecessor[static_cast<std::size_t>(i)]) {
            onChain[static_cast<std::size_t>(i)] = true;
        }
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (!onChain[i]) {
                reordered[kept[i]] = true;
            }
        }
    }
    return reordered;
}

// The reference leads into the record or to a lasting empty string, so it holds as long as the
// record does. A missing name and one that is no text both count as empty.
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

// Compares components by key. One present on both sides contributes just its differing fields, a
// new one all its fields plus its key in `added`, and one gone from the later record its key in
// `removed`.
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
                // Stored even when the component has no fields, as applying a patch walks the
                // changed components and uses `added` merely as permission to create one.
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

// Finds removals first, then writes a full record for each new entity and a partial one for each
// changed entity, in the document order of `after`. Applying relies on that order, since each
// index counts on the earlier siblings being in place already.
ScenePatch ScenePatch::between(const SceneIndex& before, const SceneIndex& after)
{
    // Each identifier of `after` is looked up in `before` once.
    const std::span<const SceneIndex::Entry> afterEntries = after.entries();
    const std::span<const SceneIndex::Entry> beforeEntries = before.entries();
    std::vector<const SceneIndex::Entry*> previous(afterEntries.size());
    std::vector<bool> stays(beforeEntries.size(), false);
    for (std::size_t i = 0; i < afterEntries.size(); ++i) {
        previous[i] = before.find(afterEntries[i].uuid);
        if (previous[i] != nullptr) {
            // The pointer leads into the entries of `before`, so subtracting their start gives the
            // entry number.
            stays[static_cast<std::size_t>(previous[i] - beforeEntries.data())] = true;
        }
    }

    ScenePatch patch;
    for (const SceneIndex::Record& record : before.records()) {
        if (!stays[record.entry]) {
            // Identifiers that are no valid uuid cannot be named in the removal list and are
            // skipped.
            if (const auto uuid = Uuid::parse(record.uuid)) {
                patch.removals.push_back(*uuid);
            }
        }
    }

    const std::vector<bool> reordered = reorderedSiblings(after, previous);
    JsonEquality equal;
    for (const SceneIndex::Record& entity : after.records()) {
        const SceneIndex::Entry& now = afterEntries[entity.entry];
        const Json& afterRecord = *now.record;
        if (!afterRecord.is_object()) {
            continue;
        }
        const SceneIndex::Entry* was = previous[entity.entry];
        if (was == nullptr) {
            // Copies the whole record, with its parent, name and components, and adds the two
            // members that applying needs to recognise and place it.
            Json record = afterRecord;
            record["full"] = true;
            record["index"] = now.position;
            patch.upserts.push_back(std::move(record));
            continue;
        }

        const Json& beforeRecord = *was->record;
        // The order under one parent is not part of a record's own JSON, so a reordered entity can
        // have equal records and still need a patch.
        const bool moved = was->parent != now.parent || reordered[entity.entry];
        // Most entities are unchanged: one walk over both records settles them.
        const bool same = equal(beforeRecord, afterRecord);
        if (same && !moved) {
            continue;
        }
        const std::string& name = nameOf(afterRecord);
        // When the records are equal the names need no comparison.
        const bool renamed = !same && name != nameOf(beforeRecord);
        ComponentChanges changes;
        if (!same) {
            changes = diffComponents(beforeRecord, afterRecord, equal);
        }
        // Records can differ in ways a patch does not carry: one without "parent" and one with a
        // null parent both stand for a root, so nothing is written.
        if (!renamed && !moved && changes.changed.is_null() && changes.removed.is_null()) {
            continue;
        }

        Json record = Json::object();
        record["uuid"] = std::string(entity.uuid);
        if (renamed) {
            record["name"] = name;
        }
        if (moved) {
            Json move = Json::object();
            // The index uses empty text for no parent; the null written here makes resolveParent
            // choose the root level.
            move["parent"] = now.parent.empty() ? Json(nullptr) : Json(std::string(now.parent));
            // The position among all siblings in `after`, not just among the moved ones.
            move["index"] = now.position;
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

    // Holds the changed members alone, and the patch has no environment when there are none.
    Json environment = objectDiff(before.environment(), after.environment(), equal);
    if (!environment.is_null()) {
        patch.environment = std::move(environment);
    }
    if (before.name() != after.name()) {
        patch.name = std::string(after.name());
    }
    return patch;
}

} // namespace orvane
