// The graph instance's direct path: common number expressions (variables read and
// set, two-number math) computed in place of their node bodies.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include <orvane/script/GraphInstance.h>
#include <orvane/script/NodeCatalogue.h>

#include "nodes/NumberMath.h"

namespace orvane::visual {

namespace {

// Larger expressions run node by node.
constexpr std::uint32_t kMaxDirectRuns = 32;
constexpr int kMaxDirectHeight = 16;

// Pins of the node types the direct path computes, as their catalogue entries order
// them: Get Variable (name; value), Set Variable (in, name, value; then, value) and
// the two-number math nodes (a, b; result).
constexpr int kGetNamePin = 0;
constexpr int kSetNamePin = 1;
constexpr int kSetValuePin = 2;
constexpr int kSetValueOutput = 1;
constexpr int kMathA = 0;
constexpr int kMathB = 1;

} // namespace

GraphInstance::DirectOp GraphInstance::directOpOf(const NodeDef& def)
{
    // The catalogue's own entries only: a graph may carry a type of the same id with
    // another body.
    struct Entry {
        std::string_view typeId;
        DirectOp op;
    };
    static constexpr std::array kEntries{
        Entry{"var.get", DirectOp::getVariable}, Entry{"var.set", DirectOp::setVariable},
        Entry{"math.add", DirectOp::add},        Entry{"math.sub", DirectOp::subtract},
        Entry{"math.mul", DirectOp::multiply},   Entry{"math.div", DirectOp::divide},
        Entry{"math.min", DirectOp::min},        Entry{"math.max", DirectOp::max},
    };
    for (const Entry& entry : kEntries) {
        if (entry.typeId == def.id) {
            return findNode(entry.typeId) == &def ? entry.op : DirectOp::none;
        }
    }
    return DirectOp::none;
}

void GraphInstance::planDirectRuns()
{
    // The pins whose pure sources a node of each kind runs, and whether its shape
    // is the catalogue's (a name that comes from a link is looked up on every run).
    const auto evaluatedPins = [](const NodePlan& plan, DirectOp op, std::vector<int>& pins) {
        pins.clear();
        switch (op) {
        case DirectOp::none:
            return false;
        case DirectOp::getVariable:
            return plan.def->pure && plan.inputCount > kGetNamePin && !plan.inputs[kGetNamePin].linked &&
                   !plan.def->outputs.empty();
        case DirectOp::setVariable:
            pins.push_back(kSetValuePin);
            return plan.inputCount > kSetValuePin && !plan.inputs[kSetNamePin].linked &&
                   plan.def->outputs.size() > kSetValueOutput;
        default:
            pins.push_back(kMathB);
            pins.push_back(kMathA);
            return plan.def->pure && plan.inputCount > kMathB && !plan.def->outputs.empty();
        }
    };
    std::vector<DirectOp> ops(plan_.size(), DirectOp::none);
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        ops[i] = directOpOf(*plan_[i].def);
    }
    // Bottom up: a node is marked once every pure source it runs is. Each pass marks
    // at least one more level or ends, and levels are bounded; cycles are never marked.
    std::vector<int> pins;
    for (bool marked = true; marked;) {
        marked = false;
        for (std::size_t i = 0; i < plan_.size(); ++i) {
            NodePlan& plan = plan_[i];
            if (plan.directRuns != 0 || !evaluatedPins(plan, ops[i], pins)) {
                continue;
            }
            std::uint32_t runs = 1;
            int height = 1;
            bool ready = true;
            for (const int pin : pins) {
                const NodePlan* source = plan.inputs[pin].pureSource;
                if (source == nullptr) {
                    continue;
                }
                if (source->directRuns == 0) {
                    ready = false;
                    break;
                }
                runs += source->directRuns;
                height = std::max(height, source->directHeight + 1);
            }
            if (ready && runs <= kMaxDirectRuns && height <= kMaxDirectHeight) {
                plan.direct = ops[i];
                plan.directRuns = runs;
                plan.directHeight = height;
                marked = true;
            }
        }
    }
    // A name never changes, so the variable is the one the node's first run would
    // look up (and make, when the graph does not declare it, holding the number 0).
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        NodePlan& plan = plan_[i];
        if (plan.directRuns != 0 && (plan.direct == DirectOp::getVariable || plan.direct == DirectOp::setVariable)) {
            plan.variablePin = plan.direct == DirectOp::getVariable ? kGetNamePin : kSetNamePin;
            plan.variable = &variableValues_[variableIndexOf(plan.inputs[plan.variablePin].value->asString())];
        }
    }
    // Each marked node's variables read, found without recursion (the expression
    // has at most kMaxDirectRuns nodes).
    std::vector<std::pair<std::size_t, std::size_t>> ranges(plan_.size());
    std::vector<const NodePlan*> stack;
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        if (plan_[i].directRuns == 0) {
            continue;
        }
        ranges[i].first = directReads_.size();
        stack.assign(1, &plan_[i]);
        while (!stack.empty()) {
            const NodePlan* node = stack.back();
            stack.pop_back();
            if (node->direct == DirectOp::getVariable) {
                directReads_.push_back(node->variable);
            }
            for (std::uint32_t pin = 0; pin < node->inputCount; ++pin) {
                if (node->inputs[pin].pureSource != nullptr) {
                    stack.push_back(node->inputs[pin].pureSource);
                }
            }
        }
        ranges[i].second = directReads_.size();
    }
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        plan_[i].directReads = directReads_.data() + ranges[i].first;
        plan_[i].directReadCount = static_cast<std::uint32_t>(ranges[i].second - ranges[i].first);
    }
}

// Inline into their callers: the common expressions are one or two levels deep.
[[gnu::always_inline]] inline double GraphInstance::directInput(const InputSlot& slot)
{
    const NodePlan* source = slot.pureSource;
    if (source == nullptr) {
        const Value& value = *slot.value;
        return value.type == PinType::number ? value.number : value.asNumber();
    }
    return source->direct == DirectOp::getVariable ? directVariable(*source) : directNumber(*source);
}

[[gnu::always_inline]] inline double GraphInstance::directVariable(const NodePlan& plan)
{
    // As Get Variable's body copies it (runDirect has checked that it holds no text).
    Value& result = plan.outputs[0];
    result.assignWithoutText(*plan.variable);
    return result.type == PinType::number ? result.number : result.asNumber();
}

double GraphInstance::directNumber(const NodePlan& plan)
{
    if (plan.direct == DirectOp::getVariable) {
        return directVariable(plan);
    }
    Value& result = plan.outputs[0];
    // "b" first, as the math bodies read them.
    const double b = directInput(plan.inputs[kMathB]);
    const double a = directInput(plan.inputs[kMathA]);
    switch (plan.direct) {
    case DirectOp::add:
        result.setNumber(addNumbers(a, b));
        break;
    case DirectOp::subtract:
        result.setNumber(subtractNumbers(a, b));
        break;
    case DirectOp::multiply:
        result.setNumber(multiplyNumbers(a, b));
        break;
    case DirectOp::divide:
        result.setNumber(divideOrZero(a, b));
        break;
    case DirectOp::min:
        result.setNumber(smallerOf(a, b));
        break;
    default:
        result.setNumber(largerOf(a, b));
        break;
    }
    return result.number;
}

bool GraphInstance::runDirect(NodePlan& plan)
{
    // Counting the runs at once is the same as one at a time when no node of the
    // expression meets a limit. Copying a variable's text may fail, and Set
    // Variable converts into other types: those run their bodies.
    if (runsLeft_ < plan.directRuns || depth_ + plan.directHeight > kMaxDepth) {
        return false;
    }
    for (std::uint32_t i = 0; i < plan.directReadCount; ++i) {
        if (!plan.directReads[i]->text.empty()) {
            return false;
        }
    }
    if (plan.direct != DirectOp::setVariable) {
        runsLeft_ -= plan.directRuns;
        directNumber(plan);
        return true;
    }
    if (plan.variable->type != PinType::number) {
        return false;
    }
    runsLeft_ -= plan.directRuns;
    const double number = directInput(plan.inputs[kSetValuePin]);
    plan.variable->setNumber(number);
    plan.outputs[kSetValueOutput].setNumber(number);
    if (plan.action != nullptr) {
        // "then", from inside the node as its body would fire it.
        ++depth_;
        runExec(plan, 0);
        --depth_;
    }
    return true;
}

} // namespace orvane::visual
