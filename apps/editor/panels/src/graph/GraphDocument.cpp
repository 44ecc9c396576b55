/*
 * Converts between graph JSON and a Document, and holds the rules for links, literals and colours
 * that go with it. parseText turns text of bounded size into JSON and read turns that into a
 * Document; write goes the other way, and fileText or compactText gives the text. Nodes are read
 * before links, because a link is checked against the definitions of the nodes that were kept. An
 * unusable node or link entry is dropped, counted and logged while the rest is still read. No
 * state is kept between calls.
 */
#include "graph/GraphDocument.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/Log.h>
#include <orvane/script/Value.h>

namespace orvane::editor::graphdoc {

namespace {

using nlohmann::json;
using visual::PinType;

// The runtime's id rule, so the editor keeps exactly the nodes the game runs.
constexpr JsonWholeRule kEditorIdRule{.fractions = true,
                                      .outOfRange = JsonOutOfRange::Clamp,
                                      .lowest = std::numeric_limits<std::int32_t>::min(),
                                      .highest = std::numeric_limits<std::int32_t>::max()};

// `text` starts empty, so that is the result whenever the reader leaves it untouched.
std::string readGraphText(JsonObjectReader& fields, const char* key)
{
    std::string text;
    fields.text(key, text, JsonMismatch::Keep);
    return text;
}

// A finite number, or the fallback for anything else.
double readFiniteMember(const json& object, const char* key, double fallback)
{
    const std::optional<double> value = jsonNumberMember(object, key, fallback);
    return value && std::isfinite(*value) ? *value : fallback;
}

void readGraphVariables(const json* variables, Document& doc)
{
    if (variables == nullptr || !variables->is_array()) {
        return;
    }
    for (const json& element : *variables) {
        const std::optional<std::string_view> name = jsonTextMember(element, "name");
        // An entry needs a textual name, and one without it is skipped without being counted. An
        // empty name passes here but is left out again by write.
        if (!element.is_object() || !element.contains("name") || !name) {
            continue;
        }
        const std::string type = std::string(jsonTextMember(element, "type", "number").value_or("number"));
        const json* value = jsonMember(element, "value");
        // The text is made under the type the file states, before chooserType narrows it: a
        // variable of type "entity" is kept as a "number", but its value is read as an entity's.
        doc.variables.push_back(
            Variable{std::string(*name), chooserType(type), variableText(type, value != nullptr ? *value : json())});
    }
}

// Each dropped entry is counted once, under the first check it fails: a node with both an unknown
// type and a bad id counts as an unknown type.
void readGraphNodes(const json* nodes, Document& doc, Drops& drops)
{
    if (nodes == nullptr || !nodes->is_array()) {
        return;
    }
    for (const json& element : *nodes) {
        if (!element.is_object()) {
            ++drops.badIds;
            log::warn("Editor", "graph: a node entry is not an object; dropped");
            continue;
        }
        JsonObjectReader fields(element);
        const int id = readId(element, "id");
        const std::string type = readGraphText(fields, "type");
        const visual::NodeDef* def = visual::findNode(type);
        if (def == nullptr) {
            ++drops.unknownTypes;
            log::warn("Editor", "graph: node {} has the unknown type '{}'; dropped", id, type);
            continue;
        }
        if (id < 1) {
            ++drops.badIds;
            log::warn("Editor", "graph: a '{}' node has the invalid id {}; dropped", type, id);
            continue;
        }
        // The first node with an id wins, so links naming that id are checked against the first
        // one's pins.
        if (doc.nodes.contains(id)) {
            ++drops.repeatedIds;
            log::warn("Editor", "graph: node id {} is repeated; the later '{}' node is dropped", id, type);
            continue;
        }
        Node node{id, def, readFiniteMember(element, "x", 0.0), readFiniteMember(element, "y", 0.0), json::object()};
        if (const json* inputs = jsonMember(element, "inputs"); inputs != nullptr && inputs->is_object()) {
            node.inputs = *inputs;
        }
        // Only missing literals are filled in, so values from the file take precedence over the
        // defaults.
        fillDefaultLiterals(*def, node.inputs);
        doc.nodes.emplace(id, std::move(node));
    }
}

// The output pin of a link that joins an output and an input of compatible types on
// two different nodes; null for any other link.
const visual::PinDef* linkedOutput(const Link& link, const visual::NodeDef* fromDef, const visual::NodeDef* toDef)
{
    // A null definition stands for an end whose node is not there, which lets callers pass a
    // failed lookup straight in.
    if (fromDef == nullptr || toDef == nullptr || link.from == link.to) {
        return nullptr;
    }
    const visual::PinDef* out = findPin(*fromDef, link.fromPin, true);
    const visual::PinDef* in = findPin(*toDef, link.toPin, false);
    return out != nullptr && in != nullptr && compatible(out->type, in->type) ? out : nullptr;
}

// planLink's rules, with the links kept so far indexed instead of scanned for each
// new one, so reading stays linear in the number of links.
void readGraphLinks(const json* links, Document& doc, Drops& drops)
{
    if (links == nullptr || !links->is_array()) {
        return;
    }
    using Ends = std::tuple<int, std::string, int, std::string>;
    // Replaced links are emptied in place and not erased, so the indices stored in intoInput stay
    // valid.
    std::vector<std::optional<Link>> kept;
    std::set<Ends> present;
    std::map<std::pair<int, std::string>, std::vector<std::size_t>> intoInput;
    for (const json& element : *links) {
        if (!element.is_object()) {
            ++drops.badLinks;
            log::warn("Editor", "graph: a link entry is not an object; dropped");
            continue;
        }
        JsonObjectReader fields(element);
        Link link{readId(element, "from"), readGraphText(fields, "fromPin"), readId(element, "to"),
                  readGraphText(fields, "toPin")};
        const auto from = doc.nodes.find(link.from);
        const auto to = doc.nodes.find(link.to);
        const visual::PinDef* out = linkedOutput(link, from == doc.nodes.end() ? nullptr : from->second.def,
                                                 to == doc.nodes.end() ? nullptr : to->second.def);
        if (out == nullptr) {
            ++drops.badLinks;
            log::warn("Editor", "graph: the link {}.{} -> {}.{} joins no compatible pins; dropped", link.from,
                      link.fromPin, link.to, link.toPin);
            continue;
        }
        Ends ends{link.from, link.fromPin, link.to, link.toPin};
        // An exact repeat of a link still kept is skipped without being counted. A replaced link
        // is no longer in `present`, so it can return: for A, B, A into the same data input, B
        // replaces A, the second A replaces B, and only the last entry remains.
        if (present.contains(ends)) {
            continue;
        }
        std::vector<std::size_t>& feeding = intoInput[{link.to, link.toPin}];
        // Compatible ends are either both exec or neither, so the output's type decides for the
        // input too. An exec input may collect any number of links.
        if (out->type != PinType::exec) {
            // A data input holds one link: the new one replaces the others.
            for (const std::size_t index : feeding) {
                // The key is built from the kept link, so this has to run before the reset empties
                // it.
                present.erase(Ends{kept[index]->from, kept[index]->fromPin, kept[index]->to, kept[index]->toPin});
                kept[index].reset();
            }
            feeding.clear();
        }
        // The size is the index the link is about to get, so it must be taken before the link is
        // appended.
        feeding.push_back(kept.size());
        present.insert(std::move(ends));
        kept.emplace_back(std::move(link));
    }
    // The surviving links keep the order they have in the file.
    for (std::optional<Link>& link : kept) {
        if (link) {
            doc.links.push_back(std::move(*link));
        }
    }
}

void readGraphComments(const json* comments, Document& doc)
{
    if (comments == nullptr || !comments->is_array()) {
        return;
    }
    for (const json& element : *comments) {
        if (!element.is_object()) {
            continue;
        }
        // A frame entry with missing or mistyped members is still kept, with 300 x 200 as the
        // fallback size and the standard comment colour.
        Comment comment;
        comment.x = readFiniteMember(element, "x", 0.0);
        comment.y = readFiniteMember(element, "y", 0.0);
        comment.w = readFiniteMember(element, "w", 300.0);
        comment.h = readFiniteMember(element, "h", 200.0);
        comment.text = std::string(jsonTextMember(element, "text").value_or(""));
        comment.rgb = parseColor(jsonTextMember(element, "color").value_or(""));
        doc.comments.push_back(std::move(comment));
    }
}

std::string vectorComponentText(float component)
{
    // The g format keeps six significant digits and drops trailing zeros, so 2 gives "2" and the
    // float nearest 0.1 gives "0.1" without its rounding tail.
    return fmt::format("{:g}", static_cast<double>(component));
}

} // namespace

// The rule's bounds are those of a 32-bit int, so the cast loses nothing. Without a usable number
// the result is 0, which is below the smallest id a node may have and is rejected by
// readGraphNodes.
int readId(const json& object, const char* key)
{
    return static_cast<int>(jsonWholeMember(object, key, kEditorIdRule).value_or(0));
}

// Directional, so the argument order matters. Exec joins only exec, not even any. Every other type
// fits string and any, and any fits every type but exec. Beyond equal types, number and boolean
// convert to each other and to vec3, while vec3 to number is refused.
bool compatible(PinType from, PinType to)
{
    if (from == PinType::exec || to == PinType::exec) {
        return from == to;
    }
    if (from == to || to == PinType::string || to == PinType::any || from == PinType::any) {
        return true;
    }
    const bool fromScalar = from == PinType::number || from == PinType::boolean;
    return fromScalar && (to == PinType::number || to == PinType::boolean || to == PinType::vec3);
}

bool isReroute(const visual::NodeDef& def)
{
    return def.id == "flow.reroute" || def.id == "data.reroute";
}

// Returns a pointer to the definition's own pin, not a copy, or null when that side has no pin of
// this name. Inputs and outputs are searched separately, so the same name may occur on both.
const visual::PinDef* findPin(const visual::NodeDef& def, std::string_view name, bool output)
{
    const auto& pins = output ? def.outputs : def.inputs;
    const auto found = std::find_if(pins.begin(), pins.end(), [&](const visual::PinDef& p) { return p.name == name; });
    return found == pins.end() ? nullptr : &*found;
}

// Decides what adding a link would do without changing `links`. When the ends do not fit, the plan
// comes back as constructed. The indices in `replaced` are ascending and refer to the list as
// passed in, so a caller erasing them one by one must start from the back.
LinkPlan planLink(const std::vector<Link>& links, const Link& link, const visual::NodeDef* fromDef,
                  const visual::NodeDef* toDef)
{
    LinkPlan plan;
    const visual::PinDef* out = linkedOutput(link, fromDef, toDef);
    if (out == nullptr) {
        return plan;
    }
    // Checked before the replacements, since an identical link into a data input would otherwise
    // be listed as replacing itself.
    for (const Link& existing : links) {
        if (existing == link) {
            plan.outcome = LinkOutcome::Exists;
            return plan;
        }
    }
    if (out->type != PinType::exec) {
        for (std::size_t i = 0; i < links.size(); ++i) {
            if (links[i].to == link.to && links[i].toPin == link.toPin) {
                plan.replaced.push_back(i);
            }
        }
    }
    plan.outcome = LinkOutcome::Added;
    return plan;
}

// The JSON value an unlinked input starts with. Exec yields null, a boolean is true for any
// non-zero default number, an entity starts as an empty string, and a type without a case of its
// own, such as any, starts as 0.0.
json defaultLiteral(const visual::PinDef& pin)
{
    switch (pin.type) {
    case PinType::exec:
        return nullptr;
    case PinType::number:
        return pin.defaultNumber;
    case PinType::boolean:
        return pin.defaultNumber != 0.0;
    case PinType::vec3:
        return vec3Literal(pin.defaultText);
    case PinType::string:
        return std::string(pin.defaultText);
    case PinType::entity:
        return "";
    default:
        return 0.0;
    }
}

void fillDefaultLiterals(const visual::NodeDef& def, json& literals)
{
    // Anything that is not an object, null included, is replaced by an empty object, because
    // members can only be added to an object.
    if (!literals.is_object()) {
        literals = json::object();
    }
    // Reroute nodes get no default literals; any already in the object are left as they are.
    if (isReroute(def)) {
        return;
    }
    for (const visual::PinDef& pin : def.inputs) {
        if (pin.type != PinType::exec && !literals.contains(pin.name)) {
            literals[std::string(pin.name)] = defaultLiteral(pin);
        }
    }
}

Document read(const json& document, Drops* drops)
{
    Document doc;
    Drops counted;
    readGraphVariables(jsonMember(document, "variables"), doc);
    readGraphNodes(jsonMember(document, "nodes"), doc, counted);
    readGraphLinks(jsonMember(document, "links"), doc, counted);
    readGraphComments(jsonMember(document, "comments"), doc);
    // The counts replace what the caller's Drops held and are not added to it. A null pointer
    // means the caller does not want them.
    if (drops != nullptr) {
        *drops = counted;
    }
    return doc;
}

json write(const Document& doc)
{
    json variables = json::array();
    for (const Variable& variable : doc.variables) {
        // Names are trimmed on the way out, and a variable whose name is blank is not written at
        // all.
        std::string name = trimmedName(variable.name);
        if (!name.empty()) {
            variables.push_back({{"name", std::move(name)},
                                 {"type", variable.type},
                                 {"value", variableValue(variable.type, variable.text)}});
        }
    }
    json nodes = json::array();
    for (const auto& [id, node] : doc.nodes) {
        nodes.push_back({{"id", id},
                         {"type", std::string(node.def->id)},
                         {"x", roundCoordinate(node.x)},
                         {"y", roundCoordinate(node.y)},
                         {"inputs", node.inputs}});
    }
    json links = json::array();
    for (const Link& link : doc.links) {
        links.push_back({{"from", link.from}, {"fromPin", link.fromPin}, {"to", link.to}, {"toPin", link.toPin}});
    }
    json result = {
        {"version", 1}, {"variables", std::move(variables)}, {"nodes", std::move(nodes)}, {"links", std::move(links)}};
    // The "comments" entry is present only when there are frames, unlike the other lists, which
    // are written even when empty.
    if (!doc.comments.empty()) {
        json comments = json::array();
        for (const Comment& comment : doc.comments) {
            comments.push_back({{"x", roundCoordinate(comment.x)},
                                {"y", roundCoordinate(comment.y)},
                                {"w", roundCoordinate(comment.w)},
                                {"h", roundCoordinate(comment.h)},
                                {"text", comment.text},
                                {"color", colorName(comment.rgb)}});
        }
        result["comments"] = std::move(comments);
    }
    return result;
}

Result<json> parseText(std::string_view text)
{
    // Tested before parsing, so oversized text costs no parsing work.
    if (text.size() > kMaxGraphTextBytes) {
        return makeError("the text is too large ({} bytes, at most {})", text.size(), kMaxGraphTextBytes);
    }
    return parseJson(text);
}

Result<std::string> fileText(const json& document)
{
    // Bad UTF-8 can only come from literals of a read file; it is replaced, not refused,
    // so a save never fails on it.
    auto text = writeJson(document, JsonLayout::Indented, InvalidUtf8::Replace);
    // Only a successful result gets the final newline; an error is passed on as it is.
    if (text) {
        *text += '\n';
    }
    return text;
}

Result<std::string> compactText(const json& document)
{
    return writeJson(document, JsonLayout::Compact, InvalidUtf8::Replace);
}

double roundCoordinate(double value)
{
    // Adding 0.0 turns a negative zero into a plain one: -0.3 rounds to -0.0, which would
    // otherwise be written with its sign. Infinities and NaN become 0.
    return std::isfinite(value) ? std::round(value) + 0.0 : 0.0;
}

std::string trimmedName(std::string_view name)
{
    constexpr std::string_view blanks = " \t\n\r\v\f";
    const std::size_t first = name.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // For "  speed \n" the first kept index is 2 and the last is 6, giving a length of 5. Blanks
    // inside the name stay. The second search cannot fail, as a non-blank character was already
    // found.
    return std::string(name.substr(first, name.find_last_not_of(blanks) - first + 1));
}

// Turns the edited text into JSON under one of chooserType's names; anything other than bool, vec3
// or string is treated as a number.
json variableValue(std::string_view type, std::string_view text)
{
    const visual::Value value = visual::Value::ofString(std::string(text));
    if (type == "bool") {
        return value.asBool();
    }
    if (type == "vec3") {
        return vec3Literal(text);
    }
    if (type == "string") {
        return std::string(text);
    }
    const double number = value.asNumber();
    // JSON cannot express infinity or NaN, so they are stored as 0.
    return std::isfinite(number) ? number : 0.0;
}

// The counterpart of variableValue. A vec3 takes its own route to get the comma-separated form of
// vec3Text.
std::string variableText(std::string_view type, const json& value)
{
    const visual::PinType pinType = visual::pinTypeFromName(type);
    if (pinType == PinType::vec3) {
        return vec3Text(value);
    }
    return visual::Value::fromJson(value, pinType).asString();
}

std::string chooserType(std::string_view type)
{
    // Any other name, "entity" for instance, falls back to "number".
    return type == "bool" || type == "vec3" || type == "string" ? std::string(type) : std::string("number");
}

std::string vec3Text(const json& literal)
{
    const script::Vec3 v = visual::Value::fromJson(literal, PinType::vec3).vec;
    // A vector of 1, 2.5 and 0 reads "1, 2.5, 0".
    return vectorComponentText(v.x) + ", " + vectorComponentText(v.y) + ", " + vectorComponentText(v.z);
}

json vec3Literal(std::string_view text)
{
    script::Vec3 v = visual::Value::ofString(std::string(text)).asVec3();
    // One non-finite component resets the whole vector to its default, not just that component.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        v = {};
    }
    return visual::Value::ofVec3(v).toJson();
}

std::string colorName(std::uint32_t rgb)
{
    // The mask drops anything above the 24 colour bits, and the padding keeps six digits: 0xff
    // gives "#0000ff".
    return fmt::format("#{:06x}", rgb & 0xffffffu);
}

std::uint32_t parseColor(std::string_view text)
{
    // The lengths include the '#', so just the six-digit and three-digit forms pass; everything
    // else gets the standard comment colour.
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 4)) {
        return kCommentColor;
    }
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + 1, end, value, 16);
    // The parse has to consume every character: "#12345g" stops at the g and is refused.
    if (error != std::errc() || stop != end) {
        return kCommentColor;
    }
    if (text.size() == 7) {
        return value;
    }
    // Each of the three digits stands for a doubled one: abc reads as aabbcc.
    const std::uint32_t r = (value >> 8) & 0xf;
    const std::uint32_t g = (value >> 4) & 0xf;
    const std::uint32_t b = value & 0xf;
    // Multiplying by 17, which is 0x11, writes a hex digit twice: 0xa * 17 = 170 = 0xaa.
    return (r * 17) << 16 | (g * 17) << 8 | b * 17;
}

} // namespace orvane::editor::graphdoc
