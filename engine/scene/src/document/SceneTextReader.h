#pragma once

// Reading a scene document from its JSON text without building the document whole:
// a large scene's document takes several times the memory of the scene it describes.
// A first pass checks the text and keeps only the small members ("format",
// "version", "name", "environment") and the type of "entities"; the document's
// header is read from them as from a whole document; a second pass hands the entity
// records over one at a time, each built on its own and dropped once read. Results,
// messages and warnings are those of reading the whole document: the same checks in
// the same order, a member given twice counting with its last value, and the first
// failing record stopping the reading.
//
// The text comes from memory or from a file read in pieces (both passes read the one
// open file). Not thread-safe; the scene must not be used elsewhere meanwhile.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/core/Error.h>
#include <orvane/scene/Fwd.h>

namespace orvane::document {

struct SceneTextError {
    enum class Kind {
        Unreadable, // the file could not be opened or read; the error is the file system's
        NotJson,    // the text is not JSON, or nests deeper than kMaxJsonDepth
        Document,   // the document's own error, as reading it whole gives it
    };
    Kind kind = Kind::Document;
    Error error;
};

using SceneTextResult = std::expected<void, SceneTextError>;

// Fills the scene (which should be new) from the text or the file, then hands the
// memory freed on the way back to the system.
SceneTextResult readSceneText(Scene& scene, std::string_view text);
SceneTextResult readSceneFile(Scene& scene, const std::filesystem::path& file);

// The two parts of reading a whole document (SceneSerializerReader.cpp), shared by
// both readers: the header (format and version checked, the scene cleared, named and
// given its environment, "entities" checked to be an array) and one entity record.
Result<void> readSceneHeader(Scene& scene, const nlohmann::json& document);
Result<void> readSceneEntity(Scene& scene, const nlohmann::json& record);

// The parser events of one pass (the JSON library's event interface). Used by the
// functions above; public for the parser's sake.
class SceneTextEvents {
public:
    using Json = nlohmann::json;

    enum class Pass { Header, Entities };

    SceneTextEvents(Scene& scene, Pass pass, std::size_t entitiesMember);

    bool null();
    bool boolean(bool value);
    bool number_integer(Json::number_integer_t value);
    bool number_unsigned(Json::number_unsigned_t value);
    bool number_float(Json::number_float_t value, const std::string& text);
    bool string(std::string& value);
    bool binary(Json::binary_t& value);
    bool start_object(std::size_t elements);
    bool key(std::string& name);
    bool end_object();
    bool start_array(std::size_t elements);
    bool end_array();
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error);

    // After the header pass: the small members, and "entities" (an empty array, or
    // null when it was no array) when the document has one; the number of "entities"
    // members, the last of which is the one a whole document keeps.
    const Json& header() const { return header_; }
    std::size_t entitiesMembers() const { return entitiesSeen_; }
    // After the entities pass: the first record's error, when one failed.
    const std::optional<Error>& recordError() const { return recordError_; }

private:
    // Whether the next value is one this pass builds or reads.
    bool keeps() const;
    // A value this pass keeps.
    bool scalar(Json value);
    bool open(bool object);
    bool close();
    Json* place(Json value);
    // A top-level member's value of this JSON type begins: true when this pass builds it.
    bool beginMember(Json::value_t kind);
    // The built value is complete: kept (header) or read as a record.
    bool finishCapture();

    Scene& scene_;
    Pass pass_;
    std::size_t entitiesMember_; // the "entities" member the second pass reads (counted from 1)
    std::size_t depth_ = 0;      // containers open
    bool atMember_ = false;      // the next value is a top-level member's
    bool inEntities_ = false;    // inside the "entities" array being read
    std::string member_;
    std::size_t entitiesSeen_ = 0;
    Json header_ = Json::object();
    // The value being built: a header member, or an entity record.
    bool capturing_ = false;
    std::size_t captureDepth_ = 0; // containers open outside it
    Json captured_;
    std::vector<Json*> open_; // its open containers, innermost last
    std::string capturedKey_;
    std::optional<Error> recordError_;
};

} // namespace orvane::document
