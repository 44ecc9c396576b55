// Reads an animator controller document into a machine. The reader is lenient where
// the file format says so (skipped elements, defaults for missing keys) and strict
// where a wrong type would otherwise be silently guessed at: such a file fails with
// a message naming the key.

#include <cmath>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/runtime/AnimatorStateMachine.h>

namespace orvane {

using json = nlohmann::json;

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

// The member as text: the fallback when absent, an error when of another type.
Result<std::string> textMember(const json& object, std::string_view key, std::string_view fallback,
                               std::string_view owner)
{
    const json* value = jsonMember(object, key);
    if (value == nullptr) {
        return std::string(fallback);
    }
    if (!value->is_string()) {
        return makeError("\"{}\" of {} must be a string", key, owner);
    }
    return value->get_ref<const std::string&>();
}

// The member as a finite float: the fallback when absent, an error otherwise.
Result<float> numberMember(const json& object, std::string_view key, float fallback, std::string_view owner)
{
    const json* value = jsonMember(object, key);
    if (value == nullptr) {
        return fallback;
    }
    const std::optional<float> number = readJsonFloat(*value);
    if (!number || !std::isfinite(*number)) {
        return makeError("\"{}\" of {} must be a finite number", key, owner);
    }
    return *number;
}

bool hasStringName(const json& element)
{
    const json* name = jsonMember(element, "name");
    return name != nullptr && name->is_string();
}

} // namespace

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
    if (machine.states_.empty()) {
        return makeError("an animator controller needs at least one state");
    }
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
    machine.current_ = machine.entry_;
    return machine;
}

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
            param.kind = text == "bool"      ? AnimatorStateMachine::kBool
                         : text == "trigger" ? AnimatorStateMachine::kTrigger
                                             : AnimatorStateMachine::kFloat;
        }
        if (const json* value = jsonMember(element, "value"); value != nullptr) {
            if (value->is_boolean()) {
                param.value = value->get<bool>() ? 1.0f : 0.0f;
            } else if (std::optional<float> number = readJsonFloat(*value)) {
                param.value = *number;
            }
        }
        if (param.kind == AnimatorStateMachine::kTrigger) {
            param.value = 0.0f;
        }
        machine.parameters_.insert_or_assign(element["name"].get<std::string>(), param);
    }
}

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
        const std::string owner = fmt::format("animator state '{}'", state.name);
        if (stateIndices_.contains(state.name)) {
            return makeError("animator state '{}' is defined twice", state.name);
        }
        Result<std::string> clip = textMember(element, "clip", state.name, owner);
        if (!clip) {
            return std::unexpected(clip.error());
        }
        state.clip = std::move(*clip);
        if (const json* loop = jsonMember(element, "loop"); loop != nullptr) {
            if (!loop->is_boolean()) {
                return makeError("\"loop\" of {} must be true or false", owner);
            }
            state.loop = loop->get<bool>();
        }
        Result<float> speed = numberMember(element, "speed", 1.0f, owner);
        if (!speed) {
            return std::unexpected(speed.error());
        }
        state.speed = *speed;
        stateIndices_.emplace(state.name, static_cast<std::int32_t>(machine.states_.size()));
        machine.states_.push_back(std::move(state));
    }
    return {};
}

Result<std::int32_t> AnimatorControllerReader::stateIndex(const std::string& name, std::string_view message) const
{
    const auto found = stateIndices_.find(name);
    if (found == stateIndices_.end()) {
        return std::unexpected(Error{fmt::format(fmt::runtime(message), name)});
    }
    return found->second;
}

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
        const std::string owner = fmt::format("transition {}", i);
        AnimatorStateMachine::Transition transition;
        Result<std::string> from = textMember(element, "from", "*", owner);
        Result<std::string> to = from ? textMember(element, "to", "", owner) : from;
        if (!to) {
            return std::unexpected(to.error());
        }
        if (*from != "*") {
            Result<std::int32_t> index = stateIndex(*from, "transition from unknown state '{}'");
            if (!index) {
                return std::unexpected(index.error());
            }
            transition.from = *index;
        }
        Result<std::int32_t> target = stateIndex(*to, "transition to unknown state '{}'");
        if (!target) {
            return std::unexpected(target.error());
        }
        transition.to = *target;
        Result<float> duration = numberMember(element, "duration", 0.2f, owner);
        Result<float> exitTime = duration ? numberMember(element, "exitTime", 0.0f, owner) : duration;
        if (!exitTime) {
            return std::unexpected(exitTime.error());
        }
        transition.duration = std::max(*duration, 0.0f);
        transition.exitTime = std::max(*exitTime, 0.0f);

        const json* conditions = jsonMember(element, "conditions");
        if (conditions != nullptr && conditions->is_array()) {
            for (const json& item : *conditions) {
                if (!item.is_object()) {
                    continue;
                }
                AnimatorStateMachine::Condition condition;
                Result<std::string> parameter = textMember(item, "parameter", "", owner);
                Result<std::string> op = parameter ? textMember(item, "op", "true", owner) : parameter;
                if (!op) {
                    return std::unexpected(op.error());
                }
                if (machine.findParam(*parameter) == nullptr) {
                    return makeError("condition uses unknown parameter '{}'", *parameter);
                }
                condition.parameter = std::move(*parameter);
                condition.op = std::move(*op);
                // Only numbers count; true and false compare as 0 like any other type.
                if (const json* value = jsonMember(item, "value"); value != nullptr && value->is_number()) {
                    condition.value = readJsonFloat(*value).value_or(0.0f);
                }
                transition.conditions.push_back(std::move(condition));
            }
        }
        machine.transitions_.push_back(std::move(transition));
    }
    return {};
}

Result<AnimatorStateMachine> AnimatorStateMachine::parse(const json& document)
{
    return AnimatorControllerReader::read(document);
}

} // namespace orvane
