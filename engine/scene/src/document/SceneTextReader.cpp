/*
 * Fills a scene straight from JSON text through the nlohmann SAX interface, holding one entity
 * record at a time instead of the whole document. The text is parsed twice: the first pass gathers
 * the header members, from which readSceneHeader clears and sets up the scene, and the second
 * builds each element of "entities" and hands it to readSceneEntity. SceneTextEvents follows the
 * nesting depth and switches between skipping values and capturing them; its state belongs to one
 * pass, so each pass gets a new object. Text in memory and files differ just in how the parser is
 * fed.
 */
#include "document/SceneTextReader.h"

#include <array>
#include <istream>
#include <streambuf>
#include <utility>

#include <orvane/core/FileReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/scene/Scene.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orvane::document {
namespace {

using Json = nlohmann::json;

// A file's bytes for the parser, read in pieces from the start; a failed read ends
// the text and is kept.
class FilePieces : public std::streambuf {
public:
    // Keeps a reference, so the reader must outlive this buffer.
    explicit FilePieces(const fs::FileReader& reader) : reader_(reader) {}

    const std::optional<Error>& readError() const { return readError_; }

protected:
    // Called when the buffer is used up, and fetches up to 64 KiB from `offset_`. The parser sees
    // a failed read as a plain end of text, so readError() must be asked afterwards to tell the
    // two apart.
    int_type underflow() override
    {
        const auto read = reader_.read(offset_, buffer_);
        if (!read) {
            readError_ = read.error();
            return traits_type::eof();
        }
        if (*read == 0) {
            return traits_type::eof();
        }
        offset_ += *read;
        setg(buffer_.data(), buffer_.data(), buffer_.data() + *read);
        // to_int_type keeps a byte such as 0xFF from being taken for eof, which a plain conversion
        // of a signed char could do.
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    const fs::FileReader& reader_;
    std::uint64_t offset_ = 0;
    std::array<char, 64 * 1024> buffer_{};
    std::optional<Error> readError_;
};

SceneTextError notJson()
{
    return {SceneTextError::Kind::NotJson, Error{"scene file is not valid JSON"}};
}

// The two passes over the text that `parse` runs the parser on (false: the parse
// stopped, on bad text or at the events' word).
template <typename Parse>
SceneTextResult readPasses(Scene& scene, Parse&& parse)
{
    // The writer puts "entities" ahead of "format" and "environment", so the header needs a pass
    // of its own before any entity can be created.
    SceneTextEvents header(scene, SceneTextEvents::Pass::Header, 0);
    if (!parse(header)) {
        return std::unexpected(notJson());
    }
    if (auto read = readSceneHeader(scene, header.header()); !read) {
        return std::unexpected(SceneTextError{SceneTextError::Kind::Document, std::move(read.error())});
    }
    // The number from the first pass picks the last "entities" member when the key is repeated, as
    // a whole document would keep the later one.
    SceneTextEvents entities(scene, SceneTextEvents::Pass::Entities, header.entitiesMembers());
    if (!parse(entities)) {
        // The parser returns false both for bad text and for a refused record; the stored error
        // tells which it was.
        if (entities.recordError()) {
            return std::unexpected(SceneTextError{SceneTextError::Kind::Document, *entities.recordError()});
        }
        return std::unexpected(notJson());
    }
    scene.updateWorldTransforms();
    return {};
}

// The records were built and dropped one by one between the scene's own
// allocations; the pages they leave free go back to the system.
void releaseFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace

// Unlike loadInto, a failure does not clear the scene, which may hold the header and the entities
// read before it. Callers are expected to drop it.
SceneTextResult readSceneText(Scene& scene, std::string_view text)
{
    SceneTextResult result = readPasses(scene, [&](SceneTextEvents& events) {
        return Json::sax_parse(text, &events, Json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/false);
    });
    // Runs after readPasses has returned, when both event objects and what they held are already
    // freed.
    releaseFreedMemory();
    return result;
}

SceneTextResult readSceneFile(Scene& scene, const std::filesystem::path& file)
{
    auto reader = fs::FileReader::open(file);
    if (!reader) {
        return std::unexpected(SceneTextError{SceneTextError::Kind::Unreadable, std::move(reader.error())});
    }
    std::optional<Error> readError;
    SceneTextResult result = readPasses(scene, [&](SceneTextEvents& events) {
        // A new buffer for each pass starts again at offset 0.
        FilePieces pieces(*reader);
        std::istream stream(&pieces);
        const bool parsed =
            Json::sax_parse(stream, &events, Json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/false);
        readError = pieces.readError();
        // A read that fails after the closing brace would look like a proper end, so a parse
        // counts only without a read error.
        return parsed && !readError;
    });
    releaseFreedMemory();
    // Takes precedence over the result, which would call the cut-off text invalid JSON.
    if (readError) {
        return std::unexpected(SceneTextError{SceneTextError::Kind::Unreadable, std::move(*readError)});
    }
    return result;
}

// The header pass is given 0 because beginMember compares this number in the entities pass alone.
SceneTextEvents::SceneTextEvents(Scene& scene, Pass pass, std::size_t entitiesMember)
    : scene_(scene),
      pass_(pass),
      entitiesMember_(entitiesMember)
{
}

// Values outside what a pass keeps (most of the text) are never built.
bool SceneTextEvents::null()
{
    return !keeps() || scalar(Json());
}
bool SceneTextEvents::boolean(bool value)
{
    return !keeps() || scalar(Json(value));
}
bool SceneTextEvents::number_integer(Json::number_integer_t value)
{
    return !keeps() || scalar(Json(value));
}
bool SceneTextEvents::number_unsigned(Json::number_unsigned_t value)
{
    return !keeps() || scalar(Json(value));
}

bool SceneTextEvents::number_float(Json::number_float_t value, const std::string&)
{
    return !keeps() || scalar(Json(value));
}

bool SceneTextEvents::string(std::string& value)
{
    return !keeps() || scalar(Json(std::move(value)));
}
bool SceneTextEvents::binary(Json::binary_t& value)
{
    return !keeps() || scalar(Json(std::move(value)));
}

// True for a value inside a capture, for the value of a top-level key (depth 1), and for a direct
// element of the chosen "entities" array (depth 2). Other scalars are passed over and parsing goes
// on.
bool SceneTextEvents::keeps() const
{
    return capturing_ || (depth_ == 1 && atMember_) || (depth_ == 2 && inEntities_);
}
bool SceneTextEvents::start_object(std::size_t)
{
    return open(true);
}
bool SceneTextEvents::end_object()
{
    return close();
}
bool SceneTextEvents::start_array(std::size_t)
{
    return open(false);
}
bool SceneTextEvents::end_array()
{
    return close();
}

// Returning false stops the parse. The parser's details are dropped, since notJson() has one fixed
// message.
bool SceneTextEvents::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
{
    return false;
}

bool SceneTextEvents::key(std::string& name)
{
    if (capturing_) {
        // One variable is enough for all levels, because a key's value starts before another key
        // can arrive. In {"a":{"b":1}}, place() uses "a" when the inner object opens, before "b"
        // overwrites it.
        capturedKey_ = std::move(name);
    } else if (depth_ == 1) {
        member_ = std::move(name);
        atMember_ = true;
    }
    return true;
}

// A value inside what is being built goes where the whole document would hold it:
// appended to an array, or under its key (a key given twice keeps the later value).
Json* SceneTextEvents::place(Json value)
{
    // `open_` points at the containers from the captured value down to the current one. The
    // pointers hold because a parent gains nothing while its child is open; appending to it then
    // could move the child.
    Json& parent = *open_.back();
    if (parent.is_array()) {
        parent.push_back(std::move(value));
        return &parent.back();
    }
    Json& slot = parent[capturedKey_];
    slot = std::move(value);
    return &slot;
}

bool SceneTextEvents::scalar(Json value)
{
    if (capturing_) {
        place(std::move(value));
        return true;
    }
    if (depth_ == 1 && atMember_) {
        atMember_ = false;
        if (!beginMember(value.type())) {
            return true;
        }
    }
    // A scalar is a whole capture by itself, such as the header's "version". A bare number within
    // "entities" also comes here, and readSceneEntity refuses it.
    captured_ = std::move(value);
    capturing_ = true;
    return finishCapture();
}

bool SceneTextEvents::open(bool object)
{
    // The whole document would be refused beyond this depth (parseJson).
    if (++depth_ > kMaxJsonDepth) {
        return false;
    }
    if (capturing_) {
        // The container is placed empty and then filled where it lies, so closing it copies
        // nothing.
        open_.push_back(place(object ? Json::object() : Json::array()));
        return true;
    }
    // `depth_` already counts the container being opened. In {"entities":[{}]} the document is 1,
    // the array 2 and the record 3.
    const bool member = depth_ == 2 && atMember_;
    if (member) {
        atMember_ = false;
    }
    if ((member && beginMember(object ? Json::value_t::object : Json::value_t::array)) ||
        (depth_ == 3 && inEntities_)) {
        captured_ = object ? Json::object() : Json::array();
        open_.assign(1, &captured_);
        capturing_ = true;
        // The depth outside the captured value. For a record opened at 3 this is 2, which close()
        // reaches after its decrement when the record itself ends, not one of its inner
        // containers.
        captureDepth_ = depth_ - 1;
    }
    return true;
}

bool SceneTextEvents::close()
{
    --depth_;
    if (capturing_) {
        open_.pop_back();
        return depth_ == captureDepth_ ? finishCapture() : true;
    }
    // Back at depth 1 a top-level member has ended, so later members are not taken for entity
    // records.
    if (depth_ == 1) {
        inEntities_ = false;
    }
    return true;
}

// Tells whether the value of the top-level key should be captured whole. "entities" is not: the
// header pass notes its type, and the entities pass opens it for record-by-record capture.
bool SceneTextEvents::beginMember(Json::value_t kind)
{
    if (member_ == "entities") {
        ++entitiesSeen_;
        if (pass_ == Pass::Header) {
            // An empty array stands in for the records and satisfies readSceneHeader; null makes
            // it refuse the scene. A repeated key overwrites the earlier entry.
            header_["entities"] = kind == Json::value_t::array ? Json::array() : Json();
        } else {
            // With two "entities" members and `entitiesMember_` at 2, the first is skipped and the
            // second read.
            inEntities_ = entitiesSeen_ == entitiesMember_ && kind == Json::value_t::array;
        }
        return false;
    }
    return pass_ == Pass::Header &&
           (member_ == "format" || member_ == "version" || member_ == "name" || member_ == "environment");
}

bool SceneTextEvents::finishCapture()
{
    capturing_ = false;
    open_.clear();
    if (pass_ == Pass::Header) {
        header_[member_] = std::move(captured_);
        return true;
    }
    // Moves the record out so that it is freed on return, before the next is built, and
    // `captured_` starts again as null.
    const Json record = std::exchange(captured_, Json());
    if (auto read = readSceneEntity(scene_, record); !read) {
        // Kept for readPasses, as the false below just stops the parser and carries no reason.
        recordError_ = std::move(read.error());
        return false;
    }
    return true;
}

} // namespace orvane::document
