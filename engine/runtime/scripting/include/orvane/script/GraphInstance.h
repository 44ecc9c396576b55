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
// Node bodies see the instance through Exec. Runs on the thread that steps the
// simulation; only the trace (GraphTrace.h) is locked, never while a body runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
    Value& output(int node, int pin);
    double& nodeState(int node);

    // The input's value: its source output (a pure source runs first), else the
    // stored value; a pin that does not exist gives the number 0.
    Value evaluate(int node, int pin);
    // The same value where it is kept (the stored input or the source's output), for
    // bodies that only read it: valid until the next node runs.
    const Value& evaluated(int node, int pin);
    // Runs the nodes linked to that exec output, in link order.
    void runExec(int node, int pin);
    // Queues that exec output to run after `seconds` (below 0 counts as 0).
    void schedule(int node, int pin, float seconds);
    // Keeps the first message; the instance runs nothing more.
    void fail(std::string message);
    bool failed() const { return failed_; }

private:
    bool fire(std::string_view eventType, const std::function<bool(int)>& filter);
    void runNode(int node);
    void record(int node);

    std::shared_ptr<const Graph> graph_;
    const script::EngineApi* api_;
    std::uint64_t self_;
    std::unordered_map<std::string, Value> variables_;
    std::vector<std::vector<Value>> outputs_;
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
    double number(int pin) const { return instance_->evaluated(node_, pin).asNumber(); }
    bool flag(int pin) const { return instance_->evaluated(node_, pin).asBool(); }
    std::string text(int pin) const { return instance_->evaluated(node_, pin).asString(); }
    script::Vec3 vec(int pin) const { return instance_->evaluated(node_, pin).asVec3(); }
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
    void fire(int pin) const { instance_->runExec(node_, pin); }
    void fireLater(int pin, float seconds) const { instance_->schedule(node_, pin, seconds); }

private:
    [[noreturn]] static void throwTextTooLong();

    GraphInstance* instance_;
    int node_;
};

} // namespace orvane::visual
