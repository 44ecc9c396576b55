// Reads an animator controller document into a machine. The reader is lenient where
// the file format says so (skipped elements, defaults for missing keys) and strict
// where a wrong type would otherwise be silently guessed at: such a file fails with
// a message naming the key.

#include <algorithm>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/runtime/AnimatorStateMachine.h>

namespace orvane {

using json = nlohmann::json;

// Each read() uses its own instance, whose name-to-index table is filled by readStates() and then
// serves the entry state and the transitions. Running the steps in another order would make valid
// names look unknown.
class AnimatorControllerReader {
public:
    static Result<AnimatorStateMachine> read(const json& document);

private:
    static void readParameters(const json& document, AnimatorStateMachine& machine);
    Result<void> readStates(const json& document, AnimatorStateMachine& machine);
    Result<void> readTransitions(const json& document, AnimatorStateMachine& machine) const;
    Result<std::int32_t> stateIndex(const std::string& name, std::string_view message) const;

    std::unordered_map<std::string, std::int32_t> stateIndices_;
};

namespace {

// Messages name the member and what holds it: "\"speed\" of animator state 'Run'".
JsonMemberWording of(const std::string& owner)
{
    return {"", '"', " of " + owner};
}

// Has to pass before element["name"] is used: on a const json object, indexing a missing key is
// undefined behaviour.
bool hasStringName(const json& element)
{
    const json* name = jsonMember(element, "name");
    return name != nullptr && name->is_string();
}

} // namespace

// Parameters come first because conditions are checked against them, then states, then the entry,
// then transitions. The first error ends the read and the partly filled machine is discarded.
Result<AnimatorStateMachine> AnimatorControllerReader::read(const json& document)
{
    if (!document.is_object()) {
        return makeError("an animator controller must be a JSON object");
    }
    AnimatorStateMachine machine;
    readParameters(document, machine);
    AnimatorControllerReader reader;
    if (Result<void> states = reader.readStates(document, machine); !states) {
        return std::unexpected(states.error());
    }
    // Users of the machine rely on this: the animation system dereferences entry() and current()
    // without a null test.
    if (machine.states_.empty()) {
        return makeError("an animator controller needs at least one state");
    }
    // A missing entry, or one that is not a string, leaves the machine's default index in place; a
    // string that names no state is an error.
    if (const json* entry = jsonMember(document, "entry"); entry != nullptr && entry->is_string()) {
        Result<std::int32_t> index =
            reader.stateIndex(entry->get_ref<const std::string&>(), "entry state '{}' does not exist");
        if (!index) {
            return std::unexpected(index.error());
        }
        machine.entry_ = *index;
    }
    if (Result<void> transitions = reader.readTransitions(document, machine); !transitions) {
        return std::unexpected(transitions.error());
    }
    // The machine starts in its entry state, so current_ is set after the entry has been resolved.
    machine.current_ = machine.entry_;
    return machine;
}

// Cannot fail: elements that are not objects or lack a string name are skipped. A repeated name
// replaces the earlier parameter, whereas a repeated state name is an error.
void AnimatorControllerReader::readParameters(const json& document, AnimatorStateMachine& machine)
{
    const json* parameters = jsonMember(document, "parameters");
    if (parameters == nullptr || !parameters->is_array()) {
        return;
    }
    for (const json& element : *parameters) {
        if (!element.is_object() || !hasStringName(element)) {
            continue;
        }
        AnimatorStateMachine::Param param;
        if (const json* type = jsonMember(element, "type"); type != nullptr && type->is_string()) {
            const auto& text = type->get_ref<const std::string&>();
            // An unrecognised type string is read as a float parameter; a missing type keeps the
            // default kind.
            param.kind = text == "bool"      ? AnimatorStateMachine::kBool
                         : text == "trigger" ? AnimatorStateMachine::kTrigger
                                             : AnimatorStateMachine::kFloat;
        }
        if (const json* value = jsonMember(element, "value"); value != nullptr) {
            if (value->is_boolean()) {
                // Parameters are stored as floats whatever their kind, so true becomes 1 and false
                // becomes 0.
                param.value = value->get<bool>() ? 1.0f : 0.0f;
            } else if (std::optional<float> number = readJsonFloat(*value)) {
                param.value = *number;
            }
        }
        if (param.kind == AnimatorStateMachine::kTrigger) {
            // A trigger starts unset whatever the file says; otherwise "value": true would fire
            // its transition without anyone having set it.
            param.value = 0.0f;
        }
        machine.parameters_.insert_or_assign(element["name"].get<std::string>(), param);
    }
}

// A missing or wrongly typed list counts as empty here and is turned into an error by read().
Result<void> AnimatorControllerReader::readStates(const json& document, AnimatorStateMachine& machine)
{
    const json* states = jsonMember(document, "states");
    if (states == nullptr || !states->is_array()) {
        return {};
    }
    for (const json& element : *states) {
        if (!element.is_object() || !hasStringName(element)) {
            continue;
        }
        AnimatorStateMachine::State state;
        state.name = element["name"].get<std::string>();
        // Transitions refer to states by name, so a second state with the same name would be
        // ambiguous.
        if (stateIndices_.contains(state.name)) {
            return makeError("animator state '{}' is defined twice", state.name);
        }
        // The clip defaults to the state's own name, so {"name": "Run"} alone plays the clip
        // "Run". It is set before the reader runs so that a "clip" key can replace it.
        state.clip = state.name;
        JsonObjectReader read(element, of(fmt::format("animator state '{}'", state.name)));
        read.text("clip", state.clip);
        read.boolean("loop", state.loop);
        read.number("speed", state.speed, JsonFloatRule::Finite);
        if (read.error()) {
            return std::unexpected(*read.error());
        }
        // The index is taken before the push, so it equals the position the state is about to get.
        // Skipped elements use up no index: if the second of three is skipped, the third gets
        // index 1.
        stateIndices_.emplace(state.name, static_cast<std::int32_t>(machine.states_.size()));
        machine.states_.push_back(std::move(state));
    }
    return {};
}

// The message is a format string with one placeholder for the name. It is passed at run time, so
// fmt cannot check it while compiling and a malformed one would throw.
Result<std::int32_t> AnimatorControllerReader::stateIndex(const std::string& name, std::string_view message) const
{
    const auto found = stateIndices_.find(name);
    if (found == stateIndices_.end()) {
        return std::unexpected(Error{fmt::format(fmt::runtime(message), name)});
    }
    return found->second;
}

// Turns state names into indices and checks parameter names, so mistakes show up at load time and
// not as transitions that silently never fire.
Result<void> AnimatorControllerReader::readTransitions(const json& document, AnimatorStateMachine& machine) const
{
    const json* transitions = jsonMember(document, "transitions");
    if (transitions == nullptr || !transitions->is_array()) {
        return {};
    }
    for (std::size_t i = 0; i < transitions->size(); ++i) {
        const json& element = (*transitions)[i];
        if (!element.is_object()) {
            continue;
        }
        // The number is the zero-based position in the file's array, skipped elements included, so
        // "transition 2" is the third entry.
        const JsonMemberWording wording = of(fmt::format("transition {}", i));
        AnimatorStateMachine::Transition transition;
        std::string from = "*";
        std::string to;
        JsonObjectReader read(element, wording);
        read.text("from", from);
        read.text("to", to);
        if (read.error()) {
            return std::unexpected(*read.error());
        }
        // "*" stands for any state and leaves transition.from at its default. Since the name is
        // tested first, a state actually called "*" cannot be used as a source.
        if (from != "*") {
            Result<std::int32_t> index = stateIndex(from, "transition from unknown state '{}'");
            if (!index) {
                return std::unexpected(index.error());
            }
            transition.from = *index;
        }
        // A missing "to" leaves the name empty, and the lookup then fails unless some state has an
        // empty name.
        Result<std::int32_t> target = stateIndex(to, "transition to unknown state '{}'");
        if (!target) {
            return std::unexpected(target.error());
        }
        transition.to = *target;
        float duration = 0.2f;
        float exitTime = 0.0f;
        read.number("duration", duration, JsonFloatRule::Finite);
        read.number("exitTime", exitTime, JsonFloatRule::Finite);
        // A second check is needed because duration and exitTime are read after the first one.
        if (read.error()) {
            return std::unexpected(*read.error());
        }
        // Negative values become 0. A duration of 0 makes the animation system cut instead of
        // fade, and an exit time of 0 means the transition does not wait for the clip.
        transition.duration = std::max(duration, 0.0f);
        transition.exitTime = std::max(exitTime, 0.0f);

        const json* conditions = jsonMember(element, "conditions");
        if (conditions != nullptr && conditions->is_array()) {
            for (const json& item : *conditions) {
                if (!item.is_object()) {
                    continue;
                }
                AnimatorStateMachine::Condition condition;
                JsonObjectReader fields(item, wording);
                fields.text("parameter", condition.parameter);
                // The operator is not checked against a list; conditionPasses() treats an unknown
                // one as a test for non-zero.
                fields.text("op", condition.op);
                if (fields.error()) {
                    return std::unexpected(*fields.error());
                }
                // At run time an unknown parameter would simply read as 0, so a misspelt name is
                // rejected here.
                if (machine.findParam(condition.parameter) == nullptr) {
                    return makeError("condition uses unknown parameter '{}'", condition.parameter);
                }
                // Only numbers count; true and false compare as 0 like any other type.
                if (const json* value = jsonMember(item, "value"); value != nullptr && value->is_number()) {
                    condition.value = readJsonFloat(*value).value_or(0.0f);
                }
                transition.conditions.push_back(std::move(condition));
            }
        }
        // File order is kept and matters: update() takes the first transition that holds, so
        // earlier entries have priority.
        machine.transitions_.push_back(std::move(transition));
    }
    return {};
}

// Errors from here do not name the file; load() puts the file name in front.
Result<AnimatorStateMachine> AnimatorStateMachine::parse(const json& document)
{
    return AnimatorControllerReader::read(document);
}

} // namespace orvane
