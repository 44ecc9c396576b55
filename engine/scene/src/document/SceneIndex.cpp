/*
 * Builds lookup tables over a scene document: from identifiers to entries, from parents to their
 * child records, and from entities to their positions among siblings. One pass numbers parents and
 * identifiers and collects the records, a second corrects positions when an identifier repeats,
 * and a last one groups the records by parent. The query methods then read the finished tables
 * through a shared pointer to constant data. Text views and record pointers lead into the JSON
 * document, so it must outlive the index, unless the index was made from a moved document or a
 * scene and keeps its own.
 */
#include <orvane/scene/SceneIndex.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/scene/SceneSerializer.h>

#include "TextKeyTable.h"

namespace orvane {
namespace {

using Json = nlohmann::json;

// One object for the whole program, so an index can keep its address when a document has no
// environment.
const Json& emptyObject()
{
    static const Json empty = Json::object();
    return empty;
}

// The view points into the JSON string, and the value must be a string, or get_ref throws.
std::string_view textOf(const Json& value)
{
    return value.get_ref<const std::string&>();
}

} // namespace

// Parents and identifiers are numbered in order of first appearance; those numbers index the
// vectors beside each table.
struct SceneIndex::Impl {
    Json owned; // the document, when the index keeps it
    std::string_view name;
    const Json* environment = &emptyObject();
    std::vector<Record> records;
    std::vector<Entry> entries;
    TextKeyTable entryNumbers;
    std::vector<std::string_view> parents;
    TextKeyTable parentNumbers;
    // The records of parent p are children[childStart[p]] up to children[childStart[p + 1]].
    std::vector<std::uint32_t> childStart;
    std::vector<std::uint32_t> children;

    // The document must be an object whose "name", when present, is text.
    void build(const Json& document);

private:
    void placeRepeatedIdentifiers(const std::vector<std::uint32_t>& parentOfRecord,
                                  const std::vector<std::uint32_t>& parentOfEntry);
    void listChildren(const std::vector<std::uint32_t>& parentOfRecord, std::vector<std::uint32_t> childCount);
};

void SceneIndex::Impl::build(const Json& document)
{
    if (const auto found = document.find("name"); found != document.end()) {
        name = textOf(*found);
    }
    if (const auto found = document.find("environment"); found != document.end() && found->is_object()) {
        environment = &*found;
    }
    const auto entities = document.find("entities");
    if (entities == document.end() || !entities->is_array()) {
        // Keeps childStart one longer than parents, as listChildren does, even when there are no
        // records.
        childStart.push_back(0);
        return;
    }
    // Numbers are 32-bit; no document held in memory comes near.
    const std::size_t count = std::min<std::size_t>(entities->size(), std::numeric_limits<std::uint32_t>::max() - 1);
    records.reserve(count);
    entries.reserve(count);
    entryNumbers.reserve(count);
    std::vector<std::uint32_t> parentOfRecord;
    parentOfRecord.reserve(count);
    std::vector<std::uint32_t> parentOfEntry; // the parent of each identifier's last record
    parentOfEntry.reserve(count);
    std::vector<std::uint32_t> childCount;
    bool repeated = false;
    // Siblings usually follow each other, so the last parent is checked first.
    std::string_view lastParent;
    // Marks that no parent has been seen yet. Comparing text alone would not do: a first record
    // without a parent has the empty text that lastParent starts with, and would never get a
    // number.
    std::uint32_t lastParentNumber = TextKeyTable::kAbsent;

    for (const Json& record : *entities) {
        if (records.size() == count) {
            break;
        }
        // Records that are no object or have no uuid text are left out, so record numbers can
        // differ from places in the document's array.
        if (!record.is_object()) {
            continue;
        }
        const auto uuid = record.find("uuid");
        if (uuid == record.end() || !uuid->is_string()) {
            continue;
        }
        const std::string_view id = textOf(*uuid);
        std::string_view parent;
        if (const auto found = record.find("parent"); found != record.end() && found->is_string()) {
            parent = textOf(*found);
        }
        if (lastParentNumber == TextKeyTable::kAbsent || parent != lastParent) {
            const auto next = static_cast<std::uint32_t>(parents.size());
            // Returns the number already given to this text, or the offered one when the text is
            // new; equality with next therefore means that the parallel vectors must grow.
            lastParentNumber = parentNumbers.findOrAdd(parent, next);
            if (lastParentNumber == next) {
                parents.push_back(parent);
                childCount.push_back(0);
            }
            lastParent = parent;
        }
        // The count so far is the record's place among its siblings, starting at 0.
        const std::uint32_t place = childCount[lastParentNumber]++;

        const auto next = static_cast<std::uint32_t>(entries.size());
        const std::uint32_t entry = entryNumbers.findOrAdd(id, next);
        if (entry == next) {
            entries.push_back({id, &record, parent, place});
            parentOfEntry.push_back(lastParentNumber);
        } else {
            repeated = true;
            // The entry keeps its first record but takes the parent named last; its position is
            // then stale and is recomputed after the loop.
            entries[entry].parent = parent;
            parentOfEntry[entry] = lastParentNumber;
        }
        records.push_back({id, parent, entry});
        parentOfRecord.push_back(lastParentNumber);
    }
    if (repeated) {
        placeRepeatedIdentifiers(parentOfRecord, parentOfEntry);
    }
    listChildren(parentOfRecord, std::move(childCount));
}

// An identifier whose records name different parents takes its place from its
// first record under the last parent named.
void SceneIndex::Impl::placeRepeatedIdentifiers(const std::vector<std::uint32_t>& parentOfRecord,
                                                const std::vector<std::uint32_t>& parentOfEntry)
{
    // Counts places afresh in document order. With records X under P, Y under Q and X under Q, X
    // got position 0 under P at first. Its last parent is Q, where Y takes place 0 and the second
    // X place 1, so its position becomes 1.
    std::vector<std::uint32_t> childCount(parents.size(), 0);
    std::vector<bool> placed(entries.size(), false);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::uint32_t parent = parentOfRecord[i];
        const std::uint32_t place = childCount[parent]++;
        const std::uint32_t entry = records[i].entry;
        if (!placed[entry] && parentOfEntry[entry] == parent) {
            entries[entry].position = place;
            placed[entry] = true;
        }
    }
}

// Groups the records by parent, keeping document order within each parent.
void SceneIndex::Impl::listChildren(const std::vector<std::uint32_t>& parentOfRecord,
                                    std::vector<std::uint32_t> childCount)
{
    // A counting sort in two passes. With two parents and counts {2, 3}, childStart becomes {0, 2,
    // 5} and childCount turns into the write places {0, 2}. Records whose parent numbers are 0, 1,
    // 1, 0, 1 then give children {0, 3, 1, 2, 4}.
    childStart.resize(parents.size() + 1);
    std::uint32_t start = 0;
    for (std::size_t p = 0; p < parents.size(); ++p) {
        childStart[p] = start;
        start += childCount[p];
        childCount[p] = childStart[p]; // from here on: where the parent's next child goes
    }
    childStart.back() = start;
    children.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        children[childCount[parentOfRecord[i]]++] = static_cast<std::uint32_t>(i);
    }
}

namespace {

// The JSON library's own typed lookup decides, so the message is its type error
// ("cannot use value() with array", "type must be string, but is number").
Result<void> checkDocument(const Json& document)
{
    try {
        // Called for its exceptions; the value is dropped. Passing it guarantees what build
        // expects: an object whose name, when present, is a string.
        static_cast<void>(document.value("name", std::string()));
    } catch (const Json::exception& error) {
        return makeError("{}", error.what());
    }
    return {};
}

} // namespace

SceneIndex::SceneIndex() : SceneIndex(nullptr) {}

SceneIndex::SceneIndex(std::shared_ptr<const Impl> impl) : impl_(std::move(impl))
{
    // Default-made indexes share one empty table set, so impl_ is never null after construction
    // and the queries need no check.
    if (impl_ == nullptr) {
        static const auto empty = [] {
            auto index = std::make_shared<Impl>();
            index->childStart.push_back(0);
            return index;
        }();
        impl_ = empty;
    }
}

// Keeps no copy: the caller's document must stay alive and unchanged as long as the index or a
// copy of it is used.
Result<SceneIndex> SceneIndex::fromDocument(const Json& document)
{
    if (auto checked = checkDocument(document); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    auto impl = std::make_shared<Impl>();
    impl->build(document);
    return SceneIndex(std::move(impl));
}

Result<SceneIndex> SceneIndex::fromDocument(Json&& document)
{
    if (auto checked = checkDocument(document); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    auto impl = std::make_shared<Impl>();
    impl->owned = std::move(document);
    // Built from the member after the move, so that views and pointers lead into the document the
    // index owns.
    impl->build(impl->owned);
    return SceneIndex(std::move(impl));
}

SceneIndex SceneIndex::fromScene(const Scene& scene)
{
    auto impl = std::make_shared<Impl>();
    impl->owned = SceneSerializer::toJson(scene);
    impl->build(impl->owned);
    return SceneIndex(std::move(impl));
}

std::span<const SceneIndex::Record> SceneIndex::records() const
{
    return impl_->records;
}

std::span<const SceneIndex::Entry> SceneIndex::entries() const
{
    return impl_->entries;
}

// The pointer leads into the vector behind entries(), so its distance from the start of that span
// is the entry number.
const SceneIndex::Entry* SceneIndex::find(std::string_view uuid) const
{
    const std::uint32_t entry = impl_->entryNumbers.find(uuid);
    return entry != TextKeyTable::kAbsent ? &impl_->entries[entry] : nullptr;
}

std::span<const std::string_view> SceneIndex::parents() const
{
    return impl_->parents;
}

// Returns numbers into records(), in document order. Entities without a parent are listed under
// the empty text, and an unknown parent gives an empty span.
std::span<const std::uint32_t> SceneIndex::children(std::string_view parent) const
{
    const std::uint32_t number = impl_->parentNumbers.find(parent);
    if (number == TextKeyTable::kAbsent) {
        return {};
    }
    const std::span<const std::uint32_t> all = impl_->children;
    return all.subspan(impl_->childStart[number], impl_->childStart[number + 1] - impl_->childStart[number]);
}

// An unknown identifier gives 0, the same as a first sibling; use find to tell them apart.
std::uint64_t SceneIndex::positionOf(std::string_view uuid) const
{
    const Entry* entry = find(uuid);
    return entry != nullptr ? entry->position : 0;
}

std::string_view SceneIndex::name() const
{
    return impl_->name;
}

const Json& SceneIndex::environment() const
{
    return *impl_->environment;
}

} // namespace orvane
