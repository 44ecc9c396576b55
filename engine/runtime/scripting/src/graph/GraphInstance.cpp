#include <orvane/script/GraphInstance.h>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include <orvane/script/GraphTrace.h>
#include <orvane/script/NodeCatalogue.h>

#include "nodes/EventFilters.h"

namespace orvane::visual {

namespace {

// Float steps leave a little time over (1.0 less sixty float 1/60 steps is about
// 2e-7), so a continuation counts as due within this of zero.
constexpr float kDelayDueWithin = 1e-6f;
// Trace texts of string outputs are cut to this many bytes.
constexpr std::size_t kTraceTextLimit = 24;

Value initialOutput(PinType type)
{
    switch (type) {
    case PinType::boolean:
        return Value::ofBool(false);
    case PinType::vec3:
        return Value::ofVec3({});
    case PinType::string:
        return Value::ofString({});
    case PinType::entity:
        return Value::ofEntity(script::kNoEntity);
    default:
        return Value::ofNumber(0.0);
    }
}

std::string traceText(const Value& value)
{
    if (value.type != PinType::string) {
        return value.asString();
    }
    if (value.text.size() > kTraceTextLimit) {
        return "\"" + value.text.substr(0, kTraceTextLimit - 1) + "\u2026\"";
    }
    return "\"" + value.text + "\"";
}

} // namespace

GraphInstance::GraphInstance(std::shared_ptr<const Graph> graph, const script::EngineApi* api, std::uint64_t self)
    : graph_(std::move(graph)), api_(api), self_(self)
{
    for (const GraphVariable& variable : graph_->variables()) {
        variables_[variable.name] = variable.value;
    }
    outputs_.reserve(graph_->nodes.size());
    for (const Graph::Node& node : graph_->nodes) {
        std::vector<Value> values;
        values.reserve(node.def->outputs.size());
        for (const PinDef& pin : node.def->outputs) {
            values.push_back(initialOutput(pin.type));
        }
        outputs_.push_back(std::move(values));
    }
    states_.assign(graph_->nodes.size(), 0.0);

    if (trace::enabled() && !graph_->source().empty()) {
        auto trace = trace::obtain(graph_->source());
        const std::lock_guard lock(trace->mutex);
        if (trace->entity == script::kNoEntity || trace->entity == self_) {
            trace->entity = self_;
            const char* name = api_ != nullptr && api_->name != nullptr ? api_->name(api_->user, self_) : nullptr;
            trace->entityName = name != nullptr ? name : "";
            trace_ = std::move(trace);
        }
    }
}

bool GraphInstance::start()
{
    runs_ = 0;
    return !failed_ && fire("event.start", nullptr);
}

bool GraphInstance::update(float dt)
{
    if (failed_) {
        return false;
    }
    dt_ = dt;
    // One cap for the whole update: each due continuation is no fresh allowance.
    runs_ = 0;
    if (trace_ != nullptr) {
        const std::lock_guard lock(trace_->mutex);
        ++trace_->step;
        trace_->updatedAt =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
    }

    std::vector<Pending> due;
    std::vector<Pending> waiting;
    for (Pending entry : pending_) {
        entry.remaining -= dt;
        (entry.remaining > kDelayDueWithin ? waiting : due).push_back(entry);
    }
    pending_ = std::move(waiting);
    for (const Pending& entry : due) {
        runExec(entry.node, entry.pin);
        if (failed_) {
            return false;
        }
    }

    fire("event.update", [this](int node) { return updateEventFires(*this, node); });
    fire("event.every", [this](int node) { return everyEventFires(*this, node); });
    fire("event.key", [this](int node) { return keyEventFires(*this, node); });
    fire("event.action", [this](int node) { return actionEventFires(*this, node); });
    fire("event.timeline", [this](int node) { return timelineEventFires(*this, node); });
    return !failed_;
}

bool GraphInstance::collision(std::uint64_t other)
{
    runs_ = 0;
    return !failed_ && fire("event.collision", [this, other](int node) { return collisionEventFires(*this, node, other); });
}

Value& GraphInstance::variable(const std::string& name)
{
    return variables_[name];
}

Value& GraphInstance::output(int node, int pin)
{
    return outputs_[static_cast<std::size_t>(node)][static_cast<std::size_t>(pin)];
}

double& GraphInstance::nodeState(int node)
{
    return states_[static_cast<std::size_t>(node)];
}

Value GraphInstance::evaluate(int node, int pin)
{
    return evaluated(node, pin);
}

const Value& GraphInstance::evaluated(int node, int pin)
{
    static const Value kMissingPin = Value::ofNumber(0.0);
    const Graph::Node& current = graph_->nodes[static_cast<std::size_t>(node)];
    if (pin < 0 || static_cast<std::size_t>(pin) >= current.inputs.size()) {
        return kMissingPin;
    }
    const auto [source, sourcePin] = current.sources[static_cast<std::size_t>(pin)];
    if (source < 0) {
        return current.inputs[static_cast<std::size_t>(pin)];
    }
    if (graph_->nodes[static_cast<std::size_t>(source)].def->pure) {
        runNode(source);
    }
    return output(source, sourcePin);
}

void GraphInstance::runExec(int node, int pin)
{
    const Graph::Node& current = graph_->nodes[static_cast<std::size_t>(node)];
    if (pin < 0 || static_cast<std::size_t>(pin) >= current.targets.size()) {
        return;
    }
    const std::vector<int>& targets = current.targets[static_cast<std::size_t>(pin)];
    if (trace_ != nullptr && !targets.empty()) {
        const std::lock_guard lock(trace_->mutex);
        trace_->firedSteps[{current.id, pin}] = trace_->step;
    }
    for (const int target : targets) {
        if (failed_) {
            return;
        }
        runNode(target);
    }
}

void GraphInstance::schedule(int node, int pin, float seconds)
{
    if (pending_.size() >= kMaxPending) {
        fail("too many pending delays");
        return;
    }
    pending_.push_back(Pending{seconds > 0.0f ? seconds : 0.0f, node, pin});
}

void GraphInstance::fail(std::string message)
{
    if (!failed_) {
        error_ = std::move(message);
    }
    failed_ = true;
}

bool GraphInstance::fire(std::string_view eventType, const std::function<bool(int)>& filter)
{
    for (const int node : graph_->events(eventType)) {
        if (failed_) {
            break;
        }
        if (filter && !filter(node)) {
            continue;
        }
        if (trace_ != nullptr) {
            record(node);
        }
        runExec(node, 0);
    }
    return !failed_;
}

void GraphInstance::runNode(int node)
{
    if (failed_) {
        return;
    }
    if (++runs_ > kMaxRunsPerCall) {
        fail("too many nodes ran in one step (an endless loop?)");
        return;
    }
    if (depth_ >= kMaxDepth) {
        fail("execution nested too deeply (a node triggers itself?)");
        return;
    }
    ++depth_;
    const NodeDef& def = *graph_->nodes[static_cast<std::size_t>(node)].def;
    try {
        Exec exec(*this, node);
        def.body(exec);
    } catch (const std::exception& exception) {
        fail(std::string(def.label) + ": " + exception.what());
    }
    if (trace_ != nullptr) {
        record(node);
    }
    --depth_;
}

void GraphInstance::record(int node)
{
    const Graph::Node& current = graph_->nodes[static_cast<std::size_t>(node)];
    const std::vector<Value>& values = outputs_[static_cast<std::size_t>(node)];
    const std::lock_guard lock(trace_->mutex);
    trace_->nodeSteps[current.id] = trace_->step;
    for (std::size_t i = 0; i < current.def->outputs.size() && i < values.size(); ++i) {
        if (current.def->outputs[i].type != PinType::exec) {
            trace_->values[{current.id, static_cast<int>(i)}] = traceText(values[i]);
        }
    }
}

void Exec::throwTextTooLong()
{
    throw std::length_error(fmt::format("a text grew past the limit of {} bytes", GraphInstance::kMaxTextBytes));
}

std::uint64_t Exec::entity(int pin) const
{
    const Value value = in(pin);
    const Graph::Node& node = instance_->graph().nodes[static_cast<std::size_t>(node_)];
    const bool linked = pin >= 0 && static_cast<std::size_t>(pin) < node.sources.size() &&
                        node.sources[static_cast<std::size_t>(pin)].first >= 0;
    if (linked) {
        return value.type == PinType::entity ? value.entity : script::kNoEntity;
    }
    if (value.type == PinType::entity && value.entity != script::kNoEntity) {
        return value.entity;
    }
    if (!value.text.empty()) {
        const script::EngineApi& table = api();
        return table.find != nullptr ? table.find(table.user, value.text.c_str()) : script::kNoEntity;
    }
    return self();
}

} // namespace orvane::visual
