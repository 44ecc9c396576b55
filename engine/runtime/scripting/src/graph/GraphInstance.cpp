/*
 * Runs one entity's copy of a visual script. The constructor flattens the shared graph into arrays
 * of plans, input slots, outputs and exec targets that point at each other, so running a node
 * needs no lookups by id. The host then calls start, update and collision; each renews a limited
 * allowance of node runs, tests the matching event nodes with a filter and follows the exec links
 * of those that fire. Delays wait in a pending list that update counts down. The first failure is
 * kept as the error and ends all further running.
 */
#include <orvane/script/GraphInstance.h>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include <orvane/script/GraphTrace.h>
#include <orvane/script/NodeCatalogue.h>

#include "nodes/EventFilters.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

// Float steps leave a little time over (1.0 less sixty float 1/60 steps is about
// 2e-7), so a continuation counts as due within this of zero.
constexpr float kDelayDueWithin = 1e-6f;
// Trace texts of string outputs are cut to this many bytes.
constexpr std::size_t kTraceTextLimit = 24;

// Gives an output a value of its own type, so a node that reads it before its source has run sees
// a neutral value. Exec pins get an unused number, which keeps pin numbers usable as output
// indices.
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
        // A 30-byte text keeps its first 23 bytes and gains an ellipsis, while one of exactly 24
        // bytes is shown whole.
        return "\"" + value.text.substr(0, kTraceTextLimit - 1) + "\u2026\"";
    }
    return "\"" + value.text + "\"";
}

} // namespace

GraphInstance::GraphInstance(std::shared_ptr<const Graph> graph, const script::EngineApi* api, std::uint64_t self)
    : graph_(std::move(graph)),
      api_(api),
      self_(self)
{
    for (const GraphVariable& declared : graph_->variables()) {
        // Copied, so each instance changes its own values and the shared graph stays as loaded.
        // When a name is declared twice, the later value wins.
        variableValues_[variableIndexOf(declared.name)] = declared.value;
    }

    const std::vector<Graph::Node>& nodes = graph_->nodes;
    // Sized once and never grown, because slots, exec targets and Exec objects take addresses of
    // its elements below.
    plan_.resize(nodes.size());
    // Every node's outputs first, so that inputs can point at their sources' outputs.
    std::vector<std::size_t> firstOutput(nodes.size());
    std::vector<std::size_t> firstInput(nodes.size());
    std::vector<std::size_t> firstExec(nodes.size());
    // Reserved for the same reason: each plan keeps a pointer to its Exec, which a reallocation
    // would leave dangling.
    execs_.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        NodePlan& plan = plan_[i];
        plan.def = nodes[i].def;
        plan.node = static_cast<int>(i);
        execs_.push_back(Exec(*this, plan.node, plan));
        plan.exec = &execs_.back();
        // Plain bodies are called without std::function's indirection; an action's
        // "then" is fired only when it leads on (firing an unlinked output does nothing).
        const auto* function = plan.def->body.target<void (*)(Exec&)>();
        const auto* action = plan.def->body.target<ThenFires>();
        const std::vector<std::vector<int>>& targets = nodes[i].targets;
        if (function != nullptr) {
            plan.run = *function;
        } else if (action != nullptr && (targets.empty() || targets[0].empty())) {
            plan.run = action->run;
        } else if (action != nullptr) {
            plan.run = runActionThenFire;
            plan.action = action;
        } else {
            plan.run = runStoredBody;
        }
        // Only the offset is noted while outputs_ still grows; it becomes a pointer in the last
        // loop.
        firstOutput[i] = outputs_.size();
        for (const PinDef& pin : plan.def->outputs) {
            outputs_.push_back(initialOutput(pin.type));
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> targetRanges;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Graph::Node& node = nodes[i];
        firstInput[i] = inputs_.size();
        plan_[i].inputCount = static_cast<std::uint32_t>(node.inputs.size());
        for (std::size_t pin = 0; pin < node.inputs.size(); ++pin) {
            InputSlot slot;
            slot.value = &node.inputs[pin];
            const auto [source, sourcePin] = pin < node.sources.size() ? node.sources[pin] : std::pair{-1, -1};
            if (source >= 0) {
                // If the source's outputs start at 5 and the link leaves its pin 1, the slot reads
                // outputs_[6]. The stored constant is then no longer used.
                slot.value =
                    &outputs_[firstOutput[static_cast<std::size_t>(source)] + static_cast<std::size_t>(sourcePin)];
                // Only a pure source is noted as something to run when the input is read. Any
                // other source is simply read, giving what its last run left behind.
                if (nodes[static_cast<std::size_t>(source)].def->pure) {
                    slot.pureSource = &plan_[static_cast<std::size_t>(source)];
                }
                slot.linked = true;
            }
            inputs_.push_back(slot);
        }
        firstExec[i] = targetRanges.size();
        plan_[i].execCount = static_cast<std::uint32_t>(node.targets.size());
        for (const std::vector<int>& targets : node.targets) {
            // Kept as index ranges for now, since execTargets_ may still move while targets are
            // added.
            targetRanges.emplace_back(execTargets_.size(), execTargets_.size() + targets.size());
            for (const int target : targets) {
                execTargets_.push_back(&plan_[static_cast<std::size_t>(target)]);
            }
        }
    }
    // The vectors are complete: from here on their elements stay where they are.
    for (const auto& [begin, end] : targetRanges) {
        execSpans_.push_back({execTargets_.data() + begin, execTargets_.data() + end});
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        plan_[i].inputs = inputs_.data() + firstInput[i];
        plan_[i].outputs = outputs_.data() + firstOutput[i];
        plan_[i].execs = execSpans_.data() + firstExec[i];
    }
    states_.assign(nodes.size(), 0.0);
    events_.start = graph_->events("event.start");
    events_.update = graph_->events("event.update");
    events_.every = graph_->events("event.every");
    events_.key = graph_->events("event.key");
    events_.action = graph_->events("event.action");
    events_.timeline = graph_->events("event.timeline");
    events_.collision = graph_->events("event.collision");

    // Decided once, here: an instance built while tracing is off stays untraced.
    if (trace::enabled() && !graph_->source().empty()) {
        auto trace = trace::obtain(graph_->source());
        const std::lock_guard lock(trace->mutex);
        // A source has one trace, claimed by the first entity to run it. Instances on other
        // entities leave it alone, while a new instance on the same entity takes it up again.
        if (trace->entity == script::kNoEntity || trace->entity == self_) {
            trace->entity = self_;
            const char* name = api_ != nullptr && api_->name != nullptr ? api_->name(api_->user, self_) : nullptr;
            trace->entityName = name != nullptr ? name : "";
            trace_ = std::move(trace);
        }
    }
    // A traced instance records every node it runs.
    if (trace_ == nullptr) {
        planDirectRuns();
    }
}

bool GraphInstance::start()
{
    beginEntry();
    return !failed_ && fire(events_.start, [](int) { return true; });
}

// Due delays run first, then the update, every, key, action and timeline events. Returns false
// once the instance has failed.
bool GraphInstance::update(float dt)
{
    if (failed_) {
        return false;
    }
    dt_ = dt;
    // One cap for the whole update: each due continuation is no fresh allowance.
    beginEntry();
    if (trace_ != nullptr) {
        const std::lock_guard lock(trace_->mutex);
        ++trace_->step;
        trace_->updatedAt =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
    }

    if (!pending_.empty()) {
        // Split before anything runs, because a continuation may schedule another delay and so
        // change pending_. The new entry joins the waiting ones and is first counted down in the
        // next update, even with a delay of zero.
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
    }

    // The results need no check in between: after a failure, each later fire stops before its
    // first node.
    fire(events_.update, [this](int node) { return updateEventFires(*this, node); });
    fire(events_.every, [this](int node) { return everyEventFires(*this, node); });
    fire(events_.key, [this](int node) { return keyEventFires(*this, node); });
    fire(events_.action, [this](int node) { return actionEventFires(*this, node); });
    fire(events_.timeline, [this](int node) { return timelineEventFires(*this, node); });
    return !failed_;
}

bool GraphInstance::collision(std::uint64_t other)
{
    beginEntry();
    return !failed_ &&
           fire(events_.collision, [this, other](int node) { return collisionEventFires(*this, node, other); });
}

Value& GraphInstance::variable(const std::string& name)
{
    return variableValues_[variableIndexOf(name)];
}

Value& GraphInstance::lookUpVariable(int node, int pin)
{
    NodePlan& plan = plan_[static_cast<std::size_t>(node)];
    // The name is evaluated on every call, so a linked name may select a different variable each
    // time.
    const std::uint32_t index = variableIndexOf(evaluated(node, pin).asString());
    // An unlinked name is the graph's stored text, the same on every run.
    if (pin >= 0 && plan.variablePin < 0 && !linked(node, pin)) {
        plan.variablePin = pin;
        // This address is kept across runs, so variableValues_ must not move its elements when a
        // new name is added.
        plan.variable = &variableValues_[index];
    }
    return variableValues_[index];
}

std::uint32_t GraphInstance::variableIndexOf(const std::string& name)
{
    // The current size is the index a new name would get: with three variables held, a fourth name
    // maps to 3. The map and the values must therefore grow together.
    const auto [found, added] = variableIndex_.try_emplace(name, static_cast<std::uint32_t>(variableValues_.size()));
    if (added) {
        variableValues_.emplace_back();
    }
    return found->second;
}

const Value& GraphInstance::missingPin()
{
    // Static, so the returned reference stays valid for callers that hold on to it.
    static const Value kMissingPin = Value::ofNumber(0.0);
    return kMissingPin;
}

// Needs a trace. Entries are keyed by the node's id from the document rather than its position.
void GraphInstance::noteFired(int node, int pin)
{
    const std::lock_guard lock(trace_->mutex);
    trace_->firedSteps[{graph_->nodes[static_cast<std::size_t>(node)].id, pin}] = trace_->step;
}

void GraphInstance::schedule(int node, int pin, float seconds)
{
    // Reaching the limit fails the whole instance instead of silently losing a delay.
    if (pending_.size() >= kMaxPending) {
        fail("too many pending delays");
        return;
    }
    // Written so that NaN, like a negative delay, becomes 0, as every comparison with NaN is
    // false.
    pending_.push_back(Pending{seconds > 0.0f ? seconds : 0.0f, node, pin});
}

void GraphInstance::fail(std::string message)
{
    // Only the first message is kept, since later failures may just follow from it.
    if (!failed_) {
        error_ = std::move(message);
    }
    failed_ = true;
    // With no runs left, runDirect refuses as well, which stops nodes already in progress from
    // starting more.
    runsLeft_ = 0;
}

void GraphInstance::beginEntry()
{
    runsLeft_ = failed_ ? 0 : kMaxRunsPerCall;
}

template <typename Filter>
bool GraphInstance::fire(const std::vector<int>& events, Filter&& filter)
{
    for (const int node : events) {
        if (failed_) {
            break;
        }
        if (!filter(node)) {
            continue;
        }
        // Recorded after the filter, so outputs it may have set are included, and before the
        // chain, so the event shows up even if the chain fails.
        if (trace_ != nullptr) {
            record(node);
        }
        // An event's own body is not run here; execution starts at its output 0, which therefore
        // has to be the exec pin.
        runExec(node, 0);
    }
    return !failed_;
}

void GraphInstance::runStoredBody(Exec& exec)
{
    exec.plan_->def->body(exec);
}

void GraphInstance::runActionThenFire(Exec& exec)
{
    (*exec.plan_->action)(exec);
}

void GraphInstance::refuseRun()
{
    // A failure also empties the allowance, so it is ruled out first. Of the two limits, runs
    // still being left means that the depth was exceeded.
    if (failed_) {
        return;
    }
    if (runsLeft_ == 0) {
        fail("too many nodes ran in one step (an endless loop?)");
        return;
    }
    fail("execution nested too deeply (a node triggers itself?)");
}

void GraphInstance::failBody(const NodePlan& plan, const std::exception& exception)
{
    fail(std::string(plan.def->label) + ": " + exception.what());
}

void GraphInstance::record(int node)
{
    const int id = graph_->nodes[static_cast<std::size_t>(node)].id;
    const std::vector<PinDef>& pins = plan_[static_cast<std::size_t>(node)].def->outputs;
    // One lock covers the step and all values, so a reader holding the mutex never sees half a
    // node's record.
    const std::lock_guard lock(trace_->mutex);
    trace_->nodeSteps[id] = trace_->step;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        if (pins[i].type != PinType::exec) {
            trace_->values[{id, static_cast<int>(i)}] = traceText(output(node, static_cast<int>(i)));
        }
    }
}

void Exec::throwTextTooLong()
{
    throw std::length_error(fmt::format("a text grew past the limit of {} bytes", GraphInstance::kMaxTextBytes));
}

void Exec::outText(Value& output, const Value& value)
{
    // Checked before the copy, so the output keeps its previous value when this throws. Values of
    // other types are not measured.
    if (value.type == PinType::string && value.text.size() > GraphInstance::kMaxTextBytes) {
        throwTextTooLong();
    }
    // The output and the value may be the same object, in which case there is nothing to copy.
    if (&output != &value) {
        output = value;
    }
}

// An unlinked pin tries the stored entity, then the stored text as an entity name, and finally the
// script's own entity.
std::uint64_t Exec::entity(int pin) const
{
    const Value& value = instance_->evaluated(node_, pin);
    // A linked pin never falls back to the own entity: when the link delivers no entity, the node
    // must not act on the script's owner by accident.
    if (instance_->linked(node_, pin)) {
        return value.type == PinType::entity ? value.entity : script::kNoEntity;
    }
    if (value.type == PinType::entity && value.entity != script::kNoEntity) {
        return value.entity;
    }
    if (!value.text.empty()) {
        const script::EngineApi& table = api();
        // A name was given, so a missing lookup function yields no entity rather than the own one.
        return table.find != nullptr ? table.find(table.user, value.text.c_str()) : script::kNoEntity;
    }
    return self();
}

} // namespace orvane::visual
