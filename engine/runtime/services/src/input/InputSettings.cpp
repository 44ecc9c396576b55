// Reading and writing the input settings of a project ("Config/Input.json").

#include <orvane/runtime/InputActions.h>

#include <system_error>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>

#include "input/InputSettingsNames.h"

namespace orvane {
namespace {

using nlohmann::json;

// `context` is "action <name>" or "axis <name>"; it opens every message.
Result<InputActions::BindingList> readInputList(const json& value, const std::string& context)
{
    if (!value.is_array()) {
        return makeError("{} must be a list of inputs", context);
    }
    // The list is built aside, so one bad element fails it as a whole and the caller keeps its old
    // bindings. An empty array is valid and yields an action or axis side with no inputs.
    InputActions::BindingList list;
    list.reserve(value.size());
    for (const json& element : value) {
        // get_ptr() gives null for a value that is not a string instead of throwing.
        const auto* text = element.get_ptr<const json::string_t*>();
        if (text == nullptr) {
            return makeError("{}: inputs are names such as \"Space\"", context);
        }
        const auto binding = InputBinding::parse(*text);
        if (!binding) {
            return makeError("{}: unknown input '{}'", context, *text);
        }
        list.push_back(*binding);
    }
    return list;
}

// Lays the file's actions over those already in `set`: a listed name has its bindings replaced as
// a whole, a new name is added, and the others stay as they were. It stops at the first error,
// with earlier entries already stored.
Result<void> applyActions(const json& actions, InputActions& set)
{
    if (!actions.is_object()) {
        return makeError("'actions' must be an object");
    }
    for (const auto& [name, value] : actions.items()) {
        auto list = readInputList(value, "action " + name);
        if (!list) {
            return std::unexpected(std::move(list.error()));
        }
        set.actions.insert_or_assign(name, std::move(*list));
    }
    return {};
}

Result<InputActions::Axis> readAxis(const std::string& name, const json& value)
{
    if (!value.is_object()) {
        return makeError("axis {} must be an object", name);
    }
    const std::string context = "axis " + name;
    // Starts from a fresh axis, not from the one it will replace, so members left out do not keep
    // their earlier value. A MoveX entry holding only "positive" loses the default A and Left
    // inputs.
    InputActions::Axis axis;
    if (const json* negative = jsonMember(value, "negative")) {
        auto list = readInputList(*negative, context);
        if (!list) {
            return std::unexpected(std::move(list.error()));
        }
        axis.negative = std::move(*list);
    }
    if (const json* positive = jsonMember(value, "positive")) {
        auto list = readInputList(*positive, context);
        if (!list) {
            return std::unexpected(std::move(list.error()));
        }
        axis.positive = std::move(*list);
    }
    if (const json* gamepad = jsonMember(value, "gamepad")) {
        const auto* text = gamepad->get_ptr<const json::string_t*>();
        // A value that is not a string and an unknown name end in the same error. The name is the
        // bare one from the axis table, such as "LeftX", without the prefix or sign that bindings
        // use.
        const auto index = text != nullptr ? input_names::find(input_names::gamepadAxes, *text) : std::nullopt;
        if (!index) {
            return makeError("axis {}: unknown gamepad axis", name);
        }
        axis.gamepad = static_cast<GamepadAxis>(*index);
    }
    // A non-boolean "invert" counts as false rather than failing the file.
    JsonObjectReader(value).boolean("invert", axis.invert, JsonMismatch::Keep);
    return axis;
}

// Merges like applyActions(), by axis name. An axis is stored only once readAxis() has accepted
// all of it.
Result<void> applyAxes(const json& axes, InputActions& set)
{
    if (!axes.is_object()) {
        return makeError("'axes' must be an object");
    }
    for (const auto& [name, value] : axes.items()) {
        auto axis = readAxis(name, value);
        if (!axis) {
            return std::unexpected(std::move(axis.error()));
        }
        set.axes.insert_or_assign(name, std::move(*axis));
    }
    return {};
}

json namesOf(const InputActions::BindingList& list)
{
    // A plain json would stay null for an empty list, and readInputList() accepts only arrays.
    json names = json::array();
    for (const InputBinding& binding : list) {
        names.push_back(binding.name());
    }
    return names;
}

} // namespace

// Both sections are optional. Actions go in before axes, and an error does not undo what was
// already applied, so a caller that needs all or nothing should work on a copy, as forProject()
// does.
Result<void> InputActions::apply(const json& settings)
{
    if (!settings.is_object()) {
        return makeError("input settings must be a JSON object");
    }
    if (const json* list = jsonMember(settings, "actions")) {
        if (auto applied = applyActions(*list, *this); !applied) {
            return applied;
        }
    }
    if (const json* list = jsonMember(settings, "axes")) {
        if (auto applied = applyAxes(*list, *this); !applied) {
            return applied;
        }
    }
    return {};
}

json InputActions::toJson() const
{
    // Starts as an object, not null, so that a set without actions still writes something
    // applyActions() accepts.
    json actionsObject = json::object();
    for (const auto& [name, list] : actions) {
        actionsObject[name] = namesOf(list);
    }
    json axesObject = json::object();
    for (const auto& [name, axis] : axes) {
        // Each inner pair begins with a string, which makes nlohmann::json build an object here
        // and not nested arrays.
        json entry = {
            {"negative", namesOf(axis.negative)}, {"positive", namesOf(axis.positive)}, {"invert", axis.invert}};
        // The range check guards the table lookup below. An axis with no usable stick is written
        // without "gamepad", which readAxis() accepts as a missing member.
        if (axis.gamepad && static_cast<std::size_t>(*axis.gamepad) < kGamepadAxisCount) {
            entry["gamepad"] = input_names::gamepadAxes[static_cast<std::size_t>(*axis.gamepad)];
        }
        axesObject[name] = std::move(entry);
    }
    return json{{"actions", std::move(actionsObject)}, {"axes", std::move(axesObject)}};
}

// Gives the defaults overlaid with the project's own file. An empty root or no regular file at
// that path is normal and leaves the defaults; a file that is there but cannot be read, parsed or
// applied is an error.
Result<InputActions> InputActions::forProject(const std::filesystem::path& projectRoot)
{
    InputActions set = defaults();
    if (projectRoot.empty()) {
        return set;
    }
    const std::filesystem::path file = projectRoot / "Config" / "Input.json";
    // Selects the overload that does not throw. The code itself is not looked at: a failed check
    // returns false and counts as no file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return set;
    }
    const JsonFileResult<json> document = readJsonFile(file);
    // This error is handed on unchanged. Parse and apply errors get the path put in front, since
    // apply() knows only the names inside the document.
    if (!document && document.error().fault == JsonFileFault::Unreadable) {
        return std::unexpected(document.error().error);
    }
    if (!document) {
        return makeError("{}: {}", file.string(), document.error().error.message);
    }
    // `set` is local, so a half-applied document is dropped along with it.
    if (auto applied = set.apply(*document); !applied) {
        return makeError("{}: {}", file.string(), applied.error().message);
    }
    return set;
}

} // namespace orvane
