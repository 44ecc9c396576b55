/*
 * Adds the nodes that steer execution, and a reroute for values. A body chooses which flow outputs
 * run by firing them itself, in the order it wants, and may fire none. Do Once and Flip Flop
 * remember their position in the node's stored number, where 0 is the starting state.
 */
#include <cmath>
#include <cstdint>

#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

// "For Loop" runs its body at most this many times per run.
constexpr std::int64_t kMaxLoopIterations = 100'000;

void runBranch(Exec& exec)
{
    exec.fire(exec.flag(1) ? 0 : 1);
}

void runSequence(Exec& exec)
{
    // The bound matches the four flow pins declared for this node below.
    for (int output = 0; output < 4; ++output) {
        exec.fire(output);
    }
}

void runFor(Exec& exec)
{
    // Links may carry any number here (1e300, NaN): a NaN bound is no range at all,
    // and saturating keeps the count defined for the rest.
    const double firstNumber = exec.number(1);
    const double lastNumber = exec.number(2);
    const std::int64_t first = saturatingInt64(firstNumber);
    const std::int64_t last = saturatingInt64(lastNumber);
    if (!std::isnan(firstNumber) && !std::isnan(lastNumber) && first <= last) {
        // last - first may overflow; the iteration count is what is bounded.
        const auto span = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
        // The range is inclusive, so the count is span + 1: 0 to 9 has span 9 and runs 10 times.
        // Comparing the span before adding 1 keeps the sum from overflowing, and 0 to 1e300 ends
        // at the limit.
        const std::int64_t count = span >= static_cast<std::uint64_t>(kMaxLoopIterations)
                                       ? kMaxLoopIterations
                                       : static_cast<std::int64_t>(span) + 1;
        // A failure inside the body ends the loop early. The index is written before each firing
        // because the body reads it.
        for (std::int64_t step = 0; step < count && !exec.instance().failed(); ++step) {
            exec.outNumber(1, static_cast<double>(first + step));
            exec.fire(0);
        }
    }
    // Completed also fires when the range was empty and the body never ran.
    exec.fire(2);
}

void runDoOnce(Exec& exec)
{
    double& closed = exec.state();
    // Reset is looked at first, so a run with Reset set passes through and closes the node again
    // at once.
    if (exec.flag(1)) {
        closed = 0.0;
    }
    if (closed == 0.0) {
        // Closed before firing, so a chain that leads back to this node does not pass a second
        // time.
        closed = 1.0;
        exec.fire(0);
    }
}

void runFlipFlop(Exec& exec)
{
    // Zero means A is next, so the first run takes A. The state flips before firing, which makes a
    // run that comes back here take the other side.
    double& bNext = exec.state();
    if (bNext == 0.0) {
        bNext = 1.0;
        exec.out(2, Value::ofBool(true));
        exec.fire(0);
    } else {
        bNext = 0.0;
        exec.out(2, Value::ofBool(false));
        exec.fire(1);
    }
}

void runDelay(Exec& exec)
{
    // Only schedules the output; the body returns without waiting.
    exec.fireLater(0, static_cast<float>(exec.number(1)));
}

void runGate(Exec& exec)
{
    // A run that meets a closed gate is dropped, not kept for when it opens.
    if (exec.flag(1)) {
        exec.fire(0);
    }
}

} // namespace

void appendFlowNodes(std::vector<NodeDef>& library)
{
    library.push_back(flowNode("flow.branch", "Branch", "Runs True or False depending on the condition.",
                               {boolPin("condition")}, {execPin("true"), execPin("false")}, runBranch));
    library.push_back(flowNode(
        "flow.sequence", "Sequence", "Runs each output in order.", {},
        {execPin("then0", "1"), execPin("then1", "2"), execPin("then2", "3"), execPin("then3", "4")}, runSequence));
    library.push_back(flowNode("flow.for", "For Loop", "Runs Body for each index from First to Last (inclusive).",
                               {numberPin("first", 0.0), numberPin("last", 9.0)},
                               {execPin("body"), numberPin("index"), execPin("completed")}, runFor));
    library.push_back(flowNode("flow.doOnce", "Do Once", "Lets execution through only the first time (until Reset).",
                               {boolPin("reset")}, {execPin("then")}, runDoOnce));
    library.push_back(flowNode("flow.flipFlop", "Flip Flop", "Alternates between A and B.", {},
                               {execPin("a"), execPin("b"), boolPin("isA")}, runFlipFlop));
    library.push_back(flowNode("flow.delay", "Delay", "Runs Completed after a number of seconds.",
                               {numberPin("seconds", 1.0)}, {execPin("completed")}, runDelay));
    library.push_back(flowNode("flow.gate", "Gate", "Lets execution through while Open is true.",
                               {boolPin("open", true)}, {execPin("then")}, runGate));
    library.push_back(flowNode("flow.reroute", "Reroute", "Passes execution straight on.", {}, {execPin("then", " ")},
                               [](Exec& exec) { exec.fire(0); }));
    // The value is handed on as it is, without being read as a number or text, so its type
    // survives.
    library.push_back(pureNode("data.reroute", "Reroute", "Flow", "Passes a value straight on.", {anyPin("value")},
                               {anyPin("value")}, [](Exec& exec) { exec.out(0, exec.in(0)); }));
}

} // namespace orvane::visual
