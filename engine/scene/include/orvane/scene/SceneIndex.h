#pragma once

// A flat, keyed view of one scene document that makes two states of a scene cheap
// to compare (ScenePatch::between). Per identifier it holds the entity's first
// record as the document holds it, its parent and its place among its siblings;
// besides that every indexed record in document order, the scene's name and its
// environment block.
//
// The index copies nothing: identifiers, parents, the name and the records are views
// of the document's own values, found through one flat table keyed by identifier.
// Built from a document the caller keeps (an lvalue), the index refers into it, and
// the document must outlive the index unchanged; built from a temporary or moved
// document, or from a scene, the index keeps that document itself. Copies of an
// index share what they refer to.
//
// Identifiers are kept as the texts the document carries and never parsed: two
// spellings of one identifier are two keys. Order lives in records() (document
// order: parents before children) and in each parent's children (the empty text
// stands for the roots).
//
// Building an index never throws. Documents come from files and peers, so
// fromDocument refuses one that is not an object or whose "name" is not text (the
// JSON library's type error as the message) instead of indexing it as empty, which
// would compare as "every entity removed"; any other odd shape (no "entities",
// records without a text "uuid", a non-object "environment") gives an index with
// what could be read. A built index is immutable; reading it is thread-safe.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include <orvane/core/Error.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

class ORVANE_SCENE_API SceneIndex {
public:
    // One record of "entities" that is an object with a text "uuid".
    struct Record {
        std::string_view uuid;
        // The record's own "parent" text; empty for a root and for a parent that is
        // absent or not text.
        std::string_view parent;
        std::uint32_t entry = 0; // its identifier's place in entries()
    };

    // One identifier.
    struct Entry {
        std::string_view uuid;
        const nlohmann::json* record = nullptr; // the first record with the identifier
        std::string_view parent;                // the last record's parent text
        // Zero-based place of the identifier's first record among the children of
        // that parent (or the roots).
        std::uint64_t position = 0;
    };

    // The index of an empty document: no records, no name, an empty environment.
    SceneIndex();

    // Skips records that are not objects or lack a text "uuid"; fails for a document
    // that is not an object or whose "name" is present and not text.
    static Result<SceneIndex> fromDocument(const nlohmann::json& document);
    static Result<SceneIndex> fromDocument(nlohmann::json&& document);
    // The index of SceneSerializer::toJson(scene), whose documents are always well
    // formed.
    static SceneIndex fromScene(const Scene& scene);

    // Every indexed record in document order, repeated identifiers included.
    std::span<const Record> records() const;
    // One entry per identifier, in the order of first appearance.
    std::span<const Entry> entries() const;
    // The identifier's entry; null for one the index does not hold.
    const Entry* find(std::string_view uuid) const;

    // Every parent text that some record names (the empty text for the roots), in
    // the order of first appearance.
    std::span<const std::string_view> parents() const;
    // The records whose parent text is `parent`, in document order, as places in
    // records(); empty for a text no record names.
    std::span<const std::uint32_t> children(std::string_view parent) const;
    // The identifier's Entry::position; 0 for one the index does not hold.
    std::uint64_t positionOf(std::string_view uuid) const;

    // The document's "name" when it is text, else empty.
    std::string_view name() const;
    // The document's "environment" when it is an object, else an empty object.
    const nlohmann::json& environment() const;

private:
    struct Impl;
    explicit SceneIndex(std::shared_ptr<const Impl> impl);

    std::shared_ptr<const Impl> impl_;
};

} // namespace orvane
