#pragma once

// The ".ograph" document as the graph editor reads and writes it, without a scene:
// the panel mirrors a Document into canvas items and builds one back from them, and
// tests and the fuzz target call these functions directly.
//
// Graph files come from other people's projects, so reading takes any JSON value:
// members of the wrong type count as absent, ids are read the way the runtime reads
// them (a fraction truncates, a large value saturates), and entries the editor cannot
// keep are dropped, counted in Drops and logged on "Editor" so the caller can tell the
// user before a save removes them. Numbers that are not finite never reach a written
// document. Text from outside (a file, the clipboard) is parsed with bounds on its
// size and nesting that writing shares, so whatever was read can be written again;
// writing fails with an error rather than writing something else. Nothing here throws
// for bad input. Plain functions; any thread.

#include <cstdint>
#include <climits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/core/Error.h>
#include <orvane/panels/Export.h>
#include <orvane/script/NodeCatalogue.h>

namespace orvane::editor::graphdoc {

inline constexpr std::uint32_t kCommentColor = 0x4f8cff;

// The longest graph text read from a file or the clipboard: a 10,000-node graph is
// about 1 MB; a canvas of far more nodes than fit here could not be edited anyway.
inline constexpr std::size_t kMaxGraphTextBytes = std::size_t{16} << 20;

struct Node {
    int id = 0;
    const visual::NodeDef* def = nullptr; // never null in a Document
    double x = 0.0;
    double y = 0.0;
    nlohmann::json inputs = nlohmann::json::object(); // literal values by pin name
};

struct Link {
    int from = 0;
    std::string fromPin;
    int to = 0;
    std::string toPin;

    bool operator==(const Link&) const = default;
};

struct Comment {
    double x = 0.0;
    double y = 0.0;
    double w = 300.0;
    double h = 200.0;
    std::string text;
    std::uint32_t rgb = kCommentColor;
};

// One row of the variables table: the name as typed, the type chooser's text (one of
// "number", "bool", "vec3", "string") and the value cell's text.
struct Variable {
    std::string name;
    std::string type = "number";
    std::string text;

    bool operator==(const Variable&) const = default;
};

struct Document {
    std::vector<Variable> variables;
    std::map<int, Node> nodes; // by id
    std::vector<Link> links;   // in creation order
    std::vector<Comment> comments;
};

// What reading left out.
struct Drops {
    int unknownTypes = 0; // node types missing from the catalogue
    int badIds = 0;       // node entries that are not objects or have an id below 1
    int repeatedIds = 0;
    int badLinks = 0; // links with missing, self-joined or incompatible pins, or not objects

    int total() const { return unknownTypes + badIds + repeatedIds + badLinks; }
};

// An id member ("id", "from", "to") read the way the runtime reads it: a fraction
// truncates, a value beyond an int saturates; 0 when absent or of another type.
ORVANE_PANELS_API int readId(const nlohmann::json& object, const char* key);

// Whether an output of type `from` may feed an input of type `to`.
ORVANE_PANELS_API bool compatible(visual::PinType from, visual::PinType to);

ORVANE_PANELS_API bool isReroute(const visual::NodeDef& def);
// The first pin of that name on the outputs (or inputs); null when none.
ORVANE_PANELS_API const visual::PinDef* findPin(const visual::NodeDef& def, std::string_view name, bool output);

// What adding `link` to `links` does: refused (a missing node or pin, a self link,
// incompatible types), already there, or added after removing the links it replaces
// (the other links into the same data input), whose indexes are listed ascending.
enum class LinkOutcome : std::uint8_t { Refused, Exists, Added };
struct LinkPlan {
    LinkOutcome outcome = LinkOutcome::Refused;
    std::vector<std::size_t> replaced;
};
ORVANE_PANELS_API LinkPlan planLink(const std::vector<Link>& links, const Link& link, const visual::NodeDef* fromDef,
                                    const visual::NodeDef* toDef);

// The literal an input holds until the user sets one; exec inputs have none (null).
ORVANE_PANELS_API nlohmann::json defaultLiteral(const visual::PinDef& pin);
// Makes `literals` an object and gives every data input of a non-reroute node its
// default literal when it has no entry. Entries already there stay.
ORVANE_PANELS_API void fillDefaultLiterals(const visual::NodeDef& def, nlohmann::json& literals);

// Graph text from outside as JSON. Errors: "the text is too large (<n> bytes, at
// most <max>)", and parseJson's for text that is not JSON or nests too deep.
ORVANE_PANELS_API Result<nlohmann::json> parseText(std::string_view text);

// Reads any JSON value (a non-object reads as an empty document).
ORVANE_PANELS_API Document read(const nlohmann::json& document, Drops* drops = nullptr);
ORVANE_PANELS_API nlohmann::json write(const Document& document);
// The file's bytes: 2-space indentation, UTF-8, a final line feed. Fails only for a
// document nested deeper than parseText accepts, which nothing read here can be.
ORVANE_PANELS_API Result<std::string> fileText(const nlohmann::json& document);
// One line, for undo snapshots and the clipboard: equal texts exactly when the
// documents are equal. Fails as fileText does.
ORVANE_PANELS_API Result<std::string> compactText(const nlohmann::json& document);

// A position or size as written: the nearest whole number, halves away from zero,
// never -0.
ORVANE_PANELS_API double roundCoordinate(double value);

// The trimmed name, empty when blank.
ORVANE_PANELS_API std::string trimmedName(std::string_view name);
// A variable's value cell read by its type text ("number" for anything unknown).
ORVANE_PANELS_API nlohmann::json variableValue(std::string_view type, std::string_view text);
// The text a value cell shows for a stored value read by the file's type text.
ORVANE_PANELS_API std::string variableText(std::string_view type, const nlohmann::json& value);
// The type chooser's entry for a type text: itself when it is one of the four, else "number".
ORVANE_PANELS_API std::string chooserType(std::string_view type);

// "x, y, z" with at most 6 significant digits per component, of a literal read as a vector.
ORVANE_PANELS_API std::string vec3Text(const nlohmann::json& literal);
// Three comma-separated numbers as a vector literal; [0, 0, 0] when the text does not
// hold three finite numbers.
ORVANE_PANELS_API nlohmann::json vec3Literal(std::string_view text);

// "#rrggbb", lower case.
ORVANE_PANELS_API std::string colorName(std::uint32_t rgb);
// A comment colour written "#rrggbb" or "#rgb"; the default frame colour for anything else.
ORVANE_PANELS_API std::uint32_t parseColor(std::string_view text);

// A new node id: `next` while it fits an int (then advanced), otherwise the lowest id
// that `used` (a map keyed by id) does not hold.
template <typename Map>
int allocateId(std::int64_t& next, const Map& used)
{
    if (next >= 1 && next <= std::int64_t{INT32_MAX}) {
        return static_cast<int>(next++);
    }
    int candidate = 1;
    for (const auto& entry : used) {
        if (entry.first > candidate) {
            break;
        }
        if (entry.first == candidate && candidate < INT32_MAX) {
            ++candidate;
        }
    }
    return candidate;
}

} // namespace orvane::editor::graphdoc
