#pragma once

// Runs one parsed visual script for one entity: keeps its variables, every node's
// output values and per-node state, fires its event nodes (at start, every step, on
// contacts), follows exec links, evaluates data inputs on demand and keeps delayed
// continuations. The first failure stops the instance for good; start, update and
// collision then return false and error() holds the first failure's text.
//
// Limits, so that a hostile graph cannot hang, overflow the stack or eat the memory:
// 250,000 node runs per call of start, update or collision (all its events and due
// continuations together), nesting below 256 (the only recursion), 4096 waiting
// continuations, texts of at most 1 MiB (a node writing a longer one fails the graph).
//
// The instance resolves the graph's nodes and links once, when it is made, so the
// graph must keep them while it runs; stored input values are read where the graph
// keeps them, except a variable's name, which each node looks up on its first run.
//
// Node bodies see the instance through Exec. Runs on the thread that steps the
// simulation; only the trace (GraphTrace.h) is locked, never while a body runs.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <orvane/script/EngineApi.h>
#include <orvane/script/Export.h>
#include <orvane/script/Graph.h>
#include <orvane/script/Value.h>

namespace orvane::visual {

struct GraphTrace;

class ORVANE_SCRIPT_API GraphInstance {
public:
    struct Pending {
        float remaining = 0.0f; // seconds
        int node = 0;
        int pin = 0;
    };

    static constexpr std::uint64_t kMaxRunsPerCall = 250'000;
    static constexpr std::size_t kMaxTextBytes = std::size_t{1} << 20;
    static constexpr int kMaxDepth = 256;
    static constexpr std::size_t kMaxPending = 4096;

    // Binds the graph's trace when recording is on and no other entity holds it.
    GraphInstance(std::shared_ptr<const Graph> graph, const script::EngineApi* api, std::uint64_t self);

    bool start();
    bool update(float dt);
    bool collision(std::uint64_t other);

    const std::string& error() const { return error_; }
    const script::EngineApi& api() const { return *api_; }
    std::uint64_t self() const { return self_; }
    float deltaTime() const { return dt_; }
    const Graph& graph() const { return *graph_; }

    // An unknown name makes a new variable holding the number 0.
    Value& variable(const std::string& name);
    // The variable named by that input; an unlinked name is looked up once per node.
    Value& variableNamedBy(int node, int pin)
    {
        const NodePlan& plan = plan_[static_cast<std::size_t>(node)];
        if (pin >= 0 && plan.variablePin == pin) {
            return variableValues_[plan.variable];
        }
        return lookUpVariable(node, pin);
    }
    Value& output(int node, int pin)
    {
        return outputs_[plan_[static_cast<std::size_t>(node)].firstOutput + static_cast<std::size_t>(pin)];
    }
    double& nodeState(int node) { return states_[static_cast<std::size_t>(node)]; }

    // The input's value: its source output (a pure source runs first), else the
    // stored value; a pin that does not exist gives the number 0.
    Value evaluate(int node, int pin) { return evaluated(node, pin); }
    // The same value where it is kept (the stored input or the source's output), for
    // bodies that only read it: valid until the next node runs.
    const Value& evaluated(int node, int pin)
    {
        const NodePlan& plan = plan_[static_cast<std::size_t>(node)];
        if (pin < 0 || static_cast<std::uint32_t>(pin) >= plan.inputCount) {
            return missingPin();
        }
        const InputSlot& slot = inputs_[plan.firstInput + static_cast<std::size_t>(pin)];
        if (slot.output < 0) {
            return *slot.stored;
        }
        if (slot.pureSource >= 0) {
            runNode(slot.pureSource);
        }
        return outputs_[static_cast<std::size_t>(slot.output)];
    }
    // Whether that input reads another node's output.
    bool linked(int node, int pin) const
    {
        const NodePlan& plan = plan_[static_cast<std::size_t>(node)];
        return pin >= 0 && static_cast<std::uint32_t>(pin) < plan.inputCount &&
               inputs_[plan.firstInput + static_cast<std::size_t>(pin)].output >= 0;
    }
    // Runs the nodes linked to that exec output, in link order.
    void runExec(int node, int pin)
    {
        const NodePlan& plan = plan_[static_cast<std::size_t>(node)];
        if (pin < 0 || static_cast<std::uint32_t>(pin) >= plan.execCount) {
            return;
        }
        const ExecSpan span = execSpans_[plan.firstExec + static_cast<std::size_t>(pin)];
        if (span.begin == span.end) {
            return;
        }
        if (trace_ != nullptr) {
            noteFired(node, pin);
        }
        for (std::uint32_t i = span.begin; i != span.end; ++i) {
            if (failed_) {
                return;
            }
            runNode(execTargets_[i]);
        }
    }
    // Queues that exec output to run after `seconds` (below 0 counts as 0).
    void schedule(int node, int pin, float seconds);
    // Keeps the first message; the instance runs nothing more.
    void fail(std::string message);
    bool failed() const { return failed_; }

private:
    // What running a node needs, resolved once per instance from the graph's links
    // so that a node run looks nothing up: its type, where its inputs read from,
    // where its outputs live and which nodes its exec outputs run.
    struct NodePlan {
        const NodeDef* def = nullptr;
        std::uint32_t firstInput = 0; // in inputs_
        std::uint32_t inputCount = 0;
        std::uint32_t firstOutput = 0; // in outputs_
        std::uint32_t firstExec = 0;   // in execSpans_
        std::uint32_t execCount = 0;
        int variablePin = -1;          // the name pin of the cached variable, if any
        std::uint32_t variable = 0;    // its index in variableValues_
    };
    struct InputSlot {
        const Value* stored = nullptr; // the graph's stored value
        std::int32_t output = -1;      // linked: the source's output in outputs_
        std::int32_t pureSource = -1;  // linked to a pure node: the node to run first
    };
    struct ExecSpan {
        std::uint32_t begin = 0; // in execTargets_
        std::uint32_t end = 0;
    };
    struct EventNodes {
        std::vector<int> start, update, every, key, action, timeline, collision;
    };

    static const Value& missingPin();
    template <typename Filter>
    bool fire(const std::vector<int>& events, Filter&& filter);
    std::uint32_t variableIndexOf(const std::string& name);
    Value& lookUpVariable(int node, int pin);
    void runNode(int node);
    void noteFired(int node, int pin);
    void record(int node);

    std::shared_ptr<const Graph> graph_;
    const script::EngineApi* api_;
    std::uint64_t self_;
    // Values in a deque so that references stay valid as variables are added.
    std::unordered_map<std::string, std::uint32_t> variableIndex_;
    std::deque<Value> variableValues_;
    std::vector<NodePlan> plan_;
    std::vector<InputSlot> inputs_;
    std::vector<Value> outputs_;
    std::vector<ExecSpan> execSpans_;
    std::vector<int> execTargets_;
    EventNodes events_;
    std::vector<double> states_;
    std::vector<Pending> pending_;
    std::string error_;
    std::uint64_t runs_ = 0;
    int depth_ = 0;
    bool failed_ = false;
    float dt_ = 0.0f;
    std::shared_ptr<GraphTrace> trace_;
};

// What a node body gets: the running instance and the node's index. Pin indexes are
// positions in the node type's inputs or outputs. Cheap to copy.
class ORVANE_SCRIPT_API Exec {
public:
    Exec(GraphInstance& instance, int node) : instance_(&instance), node_(node) {}

    GraphInstance& instance() const { return *instance_; }
    int node() const { return node_; }
    const script::EngineApi& api() const { return instance_->api(); }
    void* ctx() const { return instance_->api().user; }
    std::uint64_t self() const { return instance_->self(); }
    double& state() const { return instance_->nodeState(node_); }

    Value in(int pin) const { return instance_->evaluate(node_, pin); }
    double number(int pin) const
    {
        const Value& value = instance_->evaluated(node_, pin);
        return value.type == PinType::number ? value.number : value.asNumber();
    }
    bool flag(int pin) const { return instance_->evaluated(node_, pin).asBool(); }
    std::string text(int pin) const { return instance_->evaluated(node_, pin).asString(); }
    script::Vec3 vec(int pin) const
    {
        const Value& value = instance_->evaluated(node_, pin);
        return value.type == PinType::vec3 ? value.vec : value.asVec3();
    }
    // The graph variable named by that input (see GraphInstance::variableNamedBy).
    Value& variable(int pin) const { return instance_->variableNamedBy(node_, pin); }
    // Linked: the entity it carries, else none. Unlinked: a stored entity, else the
    // entity named by its text (none when no such name), else this graph's entity.
    std::uint64_t entity(int pin) const;

    // Throws std::length_error for a text longer than GraphInstance::kMaxTextBytes,
    // which fails the graph with the node's label.
    void out(int pin, Value value) const
    {
        if (value.type == PinType::string && value.text.size() > GraphInstance::kMaxTextBytes) {
            throwTextTooLong();
        }
        instance_->output(node_, pin) = std::move(value);
    }
    // The same as out(pin, Value::ofNumber(number)) and out(pin, Value::ofVec3(vec)).
    void outNumber(int pin, double number) const { instance_->output(node_, pin).setNumber(number); }
    void outVec3(int pin, script::Vec3 vec) const { instance_->output(node_, pin).setVec3(vec); }
    void fire(int pin) const { instance_->runExec(node_, pin); }
    void fireLater(int pin, float seconds) const { instance_->schedule(node_, pin, seconds); }

private:
    [[noreturn]] static void throwTextTooLong();

    GraphInstance* instance_;
    int node_;
};

} // namespace orvane::visual
