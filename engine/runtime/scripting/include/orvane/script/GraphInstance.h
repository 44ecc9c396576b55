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
// Common number expressions (variables read and set, two-number math) are computed
// without calling their nodes' bodies, with the same outputs, variables and runs;
// their variables are looked up when the instance is made.
//
// Node bodies see the instance through Exec. Runs on the thread that steps the
// simulation; only the trace (GraphTrace.h) is locked, never while a body runs.

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <orvane/script/EngineApi.h>
#include <orvane/script/Export.h>
#include <orvane/script/Graph.h>
#include <orvane/script/Value.h>

namespace orvane::visual {

class Exec;
struct GraphTrace;
struct ThenFires;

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
    // The node plans point into the instance's own storage.
    GraphInstance(const GraphInstance&) = delete;
    GraphInstance& operator=(const GraphInstance&) = delete;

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
    Value& variableNamedBy(int node, int pin) { return variableNamedBy(planOf(node), node, pin); }
    Value& output(int node, int pin) { return planOf(node).outputs[pin]; }
    double& nodeState(int node) { return states_[static_cast<std::size_t>(node)]; }

    // The input's value: its source output (a pure source runs first), else the
    // stored value; a pin that does not exist gives the number 0.
    Value evaluate(int node, int pin) { return evaluated(node, pin); }
    // The same value where it is kept (the stored input or the source's output), for
    // bodies that only read it: valid until the next node runs.
    const Value& evaluated(int node, int pin) { return evaluated(planOf(node), pin); }
    // Whether that input reads another node's output.
    bool linked(int node, int pin) const { return linked(plan_[static_cast<std::size_t>(node)], pin); }
    // Runs the nodes linked to that exec output, in link order.
    void runExec(int node, int pin) { runExec(planOf(node), pin); }
    // Queues that exec output to run after `seconds` (below 0 counts as 0).
    void schedule(int node, int pin, float seconds);
    // Keeps the first message; the instance runs nothing more.
    void fail(std::string message);
    bool failed() const { return failed_; }

private:
    friend class Exec;

    // The nodes an instance can compute without calling their bodies: a variable
    // read, two-number math and a number variable set, each by a stored name.
    enum class DirectOp : std::uint8_t {
        none,
        getVariable,
        setVariable,
        add,
        subtract,
        multiply,
        divide,
        min,
        max,
    };
    // A node the instance computes itself: its kind, the node runs and levels of
    // the expression it heads, and the variables the expression's Get Variable
    // nodes read.
    struct DirectPlan {
        DirectOp op = DirectOp::none;
        int height = 0;
        std::uint32_t runs = 0;
        std::uint32_t readCount = 0;
        const Value* const* reads = nullptr; // in directReads_
    };
    struct NodePlan;
    struct InputSlot {
        const Value* value = nullptr;       // the source's output when linked, else the stored value
        NodePlan* pureSource = nullptr;     // linked to a pure node: the node to run first
        bool linked = false;
        bool readsVariable = false; // the pure source is a Get Variable runDirect computes
    };
    struct ExecSpan {
        NodePlan* const* begin = nullptr; // in execTargets_
        NodePlan* const* end = nullptr;
    };
    // What running a node needs, resolved once per instance from the graph's links
    // so that a node run looks nothing up: its type and body, where its inputs read
    // from, where its outputs live and which nodes its exec outputs run. The
    // pointers lead into this instance's own vectors, which never grow after the
    // constructor, and into the graph's stored values.
    struct NodePlan {
        const NodeDef* def = nullptr;
        // What a run calls: the body itself when it is a plain function, else
        // runStoredBody or runActionThenFire.
        void (*run)(Exec&) = nullptr;
        // An action whose "then" leads on: runActionThenFire calls it.
        const ThenFires* action = nullptr;
        Exec* exec = nullptr; // what a run hands to the body, made once
        const InputSlot* inputs = nullptr;
        Value* outputs = nullptr;
        const ExecSpan* execs = nullptr;
        std::uint32_t inputCount = 0;
        std::uint32_t execCount = 0;
        int node = 0;
        int variablePin = -1;      // the name pin of the cached variable, if any
        Value* variable = nullptr; // that variable in variableValues_
        // Set when the instance may compute the node itself (see runDirect); kept
        // apart so that the plans of other nodes stay small.
        const DirectPlan* direct = nullptr; // in directPlans_
    };
    struct EventNodes {
        std::vector<int> start, update, every, key, action, timeline, collision;
    };

    NodePlan& planOf(int node) { return plan_[static_cast<std::size_t>(node)]; }
    static bool linked(const NodePlan& plan, int pin)
    {
        return pin >= 0 && static_cast<std::uint32_t>(pin) < plan.inputCount && plan.inputs[pin].linked;
    }
    const Value& evaluated(const NodePlan& plan, int pin)
    {
        if (pin < 0 || static_cast<std::uint32_t>(pin) >= plan.inputCount) [[unlikely]] {
            return missingPin();
        }
        const InputSlot& slot = plan.inputs[pin];
        if (slot.pureSource != nullptr) {
            runNode(*slot.pureSource);
        }
        return *slot.value;
    }
    Value& variableNamedBy(NodePlan& plan, int node, int pin)
    {
        if (pin >= 0 && plan.variablePin == pin) [[likely]] {
            return *plan.variable;
        }
        return lookUpVariable(node, pin);
    }
    void runExec(const NodePlan& plan, int pin)
    {
        if (pin < 0 || static_cast<std::uint32_t>(pin) >= plan.execCount) {
            return;
        }
        const ExecSpan span = plan.execs[pin];
        if (span.begin == span.end) {
            return;
        }
        if (trace_ != nullptr) {
            noteFired(plan.node, pin);
        }
        for (NodePlan* const* target = span.begin; target != span.end; ++target) {
            if (failed_) {
                return;
            }
            runNode(**target);
        }
    }

    static const Value& missingPin();
    template <typename Filter>
    bool fire(const std::vector<int>& events, Filter&& filter);
    std::uint32_t variableIndexOf(const std::string& name);
    Value& lookUpVariable(int node, int pin);
    // Runs one node's body with the bookkeeping of runs, depth and tracing. Inline,
    // so that reading a pure input or firing an output costs no call of its own.
    void runNode(NodePlan& plan)
    {
        if (plan.direct != nullptr && runDirect(plan)) {
            return;
        }
        // One test covers a failure, the run limit and the nesting limit; refuseRun
        // tells them apart.
        if (runsLeft_ == 0 || depth_ >= kMaxDepth) [[unlikely]] {
            refuseRun();
            return;
        }
        --runsLeft_;
        ++depth_;
        try {
            plan.run(*plan.exec);
        } catch (const std::exception& exception) {
            failBody(plan, exception);
        }
        if (trace_ != nullptr) [[unlikely]] {
            record(plan.node);
        }
        --depth_;
    }
    // Marks the nodes runDirect may compute: a Get Variable or Set Variable of a
    // stored name, or two-number math, whose pure sources are such nodes too, in
    // expressions of bounded size, and looks up their variables (as their first run
    // would). Only for an instance that records no trace.
    void planDirectRuns();
    // Computes a marked node and the pure nodes it reads without calling their
    // bodies, with the same outputs, variables and run count as running them one by
    // one. False, having done nothing, when a node on the way would hit a limit or
    // read a variable that the direct path does not handle; the node then runs as
    // any other.
    bool runDirect(NodePlan& plan);
    // The number a marked pure node gives, or an input reads, computing the pure
    // nodes on the way.
    ORVANE_SCRIPT_NO_EXPORT static double directNumber(const NodePlan& plan);
    ORVANE_SCRIPT_NO_EXPORT static double directInput(const InputSlot& slot);
    ORVANE_SCRIPT_NO_EXPORT static double directVariable(const NodePlan& plan);
    ORVANE_SCRIPT_NO_EXPORT static DirectOp directOpOf(const NodeDef& def);
    // The run of a body kept in std::function (captures state).
    static void runStoredBody(Exec& exec);
    // An action's body, then its "then" output.
    static void runActionThenFire(Exec& exec);
    // Why a node may not run: the instance failed, or a limit is reached (which fails it).
    [[gnu::cold]] void refuseRun();
    [[gnu::cold]] void failBody(const NodePlan& plan, const std::exception& exception);
    // A fresh run allowance for start, update or collision; none once failed.
    void beginEntry();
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
    std::vector<NodePlan*> execTargets_;
    std::vector<Exec> execs_;
    std::vector<DirectPlan> directPlans_;
    std::vector<const Value*> directReads_;
    EventNodes events_;
    std::vector<double> states_;
    std::vector<Pending> pending_;
    std::string error_;
    std::shared_ptr<GraphTrace> trace_;
    bool failed_ = false;
    float dt_ = 0.0f;
    // Written by every node run: on a cache line of their own, since loads near those
    // writes (the failure flag, the trace) were held back behind them. Runs left in
    // this entry: 0 once failed, so that one test stops both.
    alignas(64) std::uint64_t runsLeft_ = kMaxRunsPerCall;
    int depth_ = 0;
};

// What a node body gets: the running instance and the node's index. Pin indexes are
// positions in the node type's inputs or outputs. Cheap to copy.
class ORVANE_SCRIPT_API Exec {
public:
    Exec(GraphInstance& instance, int node) : Exec(instance, node, instance.planOf(node)) {}

    GraphInstance& instance() const { return *instance_; }
    int node() const { return node_; }
    const script::EngineApi& api() const { return instance_->api(); }
    void* ctx() const { return instance_->api().user; }
    std::uint64_t self() const { return instance_->self(); }
    double& state() const { return instance_->nodeState(node_); }

    Value in(int pin) const { return instance_->evaluated(*plan_, pin); }
    // The same value where it is kept, for bodies that only read it: valid until the
    // next node runs.
    const Value& read(int pin) const { return instance_->evaluated(*plan_, pin); }
    // Whether that input reads another node's output.
    bool linked(int pin) const { return GraphInstance::linked(*plan_, pin); }
    double number(int pin) const
    {
        const Value& value = instance_->evaluated(*plan_, pin);
        return value.type == PinType::number ? value.number : value.asNumber();
    }
    bool flag(int pin) const { return instance_->evaluated(*plan_, pin).asBool(); }
    std::string text(int pin) const { return instance_->evaluated(*plan_, pin).asString(); }
    script::Vec3 vec(int pin) const
    {
        const Value& value = instance_->evaluated(*plan_, pin);
        return value.type == PinType::vec3 ? value.vec : value.asVec3();
    }
    // The graph variable named by that input (see GraphInstance::variableNamedBy).
    Value& variable(int pin) const { return instance_->variableNamedBy(*plan_, node_, pin); }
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
        plan_->outputs[pin] = std::move(value);
    }
    // The same as out(pin, value) without the copy into the argument.
    void outCopy(int pin, const Value& value) const
    {
        Value& output = plan_->outputs[pin];
        if (value.text.empty()) {
            output.assignWithoutText(value); // no text to check or copy
        } else {
            outText(output, value);
        }
    }
    // The same as out(pin, Value::ofNumber(number)), out(pin, Value::ofBool(flag)) and
    // out(pin, Value::ofVec3(vec)).
    void outNumber(int pin, double number) const { plan_->outputs[pin].setNumber(number); }
    void outBool(int pin, bool flag) const { plan_->outputs[pin].setBool(flag); }
    void outVec3(int pin, script::Vec3 vec) const { plan_->outputs[pin].setVec3(vec); }
    void fire(int pin) const { instance_->runExec(*plan_, pin); }
    void fireLater(int pin, float seconds) const { instance_->schedule(node_, pin, seconds); }

private:
    friend class GraphInstance;

    Exec(GraphInstance& instance, int node, GraphInstance::NodePlan& plan)
        : instance_(&instance),
          node_(node),
          plan_(&plan)
    {
    }
    [[noreturn]] static void throwTextTooLong();
    // outCopy of a value that carries text.
    static void outText(Value& output, const Value& value);

    GraphInstance* instance_;
    int node_;
    GraphInstance::NodePlan* plan_; // the instance's plan of this node
};

} // namespace orvane::visual
