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
    // Bottom up: a node is marked once every pure source it runs is. Each pass marks
    // at least one more level or ends, and levels are bounded; cycles are never marked.
    std::vector<DirectPlan> marks(plan_.size());
    const auto markOf = [&](const NodePlan& plan) -> DirectPlan& {
        return marks[static_cast<std::size_t>(&plan - plan_.data())];
    };
    std::vector<DirectOp> ops(plan_.size(), DirectOp::none);
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        ops[i] = directOpOf(*plan_[i].def);
    }
    std::vector<int> pins;
    std::size_t markedCount = 0;
    for (bool marked = true; marked;) {
        marked = false;
        for (std::size_t i = 0; i < plan_.size(); ++i) {
            const NodePlan& plan = plan_[i];
            if (marks[i].runs != 0 || !evaluatedPins(plan, ops[i], pins)) {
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
                const DirectPlan& sourceMark = markOf(*source);
                if (sourceMark.runs == 0) {
                    ready = false;
                    break;
                }
                runs += sourceMark.runs;
                height = std::max(height, sourceMark.height + 1);
            }
            if (ready && runs <= kMaxDirectRuns && height <= kMaxDirectHeight) {
                marks[i] = DirectPlan{ops[i], height, runs, 0, nullptr};
                ++markedCount;
                marked = true;
            }
        }
    }
    // Reserved: the plans point into it.
    directPlans_.reserve(markedCount);
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        if (marks[i].runs == 0) {
            continue;
        }
        NodePlan& plan = plan_[i];
        directPlans_.push_back(marks[i]);
        plan.direct = &directPlans_.back();
        // A name never changes, so the variable is the one the node's first run would
        // look up (and make, when the graph does not declare it, holding the number 0).
        if (marks[i].op == DirectOp::getVariable || marks[i].op == DirectOp::setVariable) {
            plan.variablePin = marks[i].op == DirectOp::getVariable ? kGetNamePin : kSetNamePin;
            plan.variable = &variableValues_[variableIndexOf(plan.inputs[plan.variablePin].value->asString())];
        }
    }
    for (InputSlot& slot : inputs_) {
        slot.readsVariable = slot.pureSource != nullptr && slot.pureSource->direct != nullptr &&
                             slot.pureSource->direct->op == DirectOp::getVariable;
    }
    // Each marked node's variables read, found without recursion (the expression
    // has at most kMaxDirectRuns nodes).
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::vector<const NodePlan*> stack;
    for (const NodePlan& plan : plan_) {
        if (plan.direct == nullptr) {
            continue;
        }
        ranges.emplace_back(directReads_.size(), 0);
        stack.assign(1, &plan);
        while (!stack.empty()) {
            const NodePlan* node = stack.back();
            stack.pop_back();
            if (node->direct->op == DirectOp::getVariable) {
                directReads_.push_back(node->variable);
            }
            for (std::uint32_t pin = 0; pin < node->inputCount; ++pin) {
                if (node->inputs[pin].pureSource != nullptr) {
                    stack.push_back(node->inputs[pin].pureSource);
                }
            }
        }
        ranges.back().second = directReads_.size();
    }
    for (std::size_t i = 0; i < directPlans_.size(); ++i) {
        directPlans_[i].reads = directReads_.data() + ranges[i].first;
        directPlans_[i].readCount = static_cast<std::uint32_t>(ranges[i].second - ranges[i].first);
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
    return slot.readsVariable ? directVariable(*source) : directNumber(*source);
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
    if (plan.direct->op == DirectOp::getVariable) {
        return directVariable(plan);
    }
    Value& result = plan.outputs[0];
    // "b" first, as the math bodies read them.
    const double b = directInput(plan.inputs[kMathB]);
    const double a = directInput(plan.inputs[kMathA]);
    switch (plan.direct->op) {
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
    const DirectPlan& direct = *plan.direct;
    if (runsLeft_ < direct.runs || depth_ + direct.height > kMaxDepth) {
        return false;
    }
    for (std::uint32_t i = 0; i < direct.readCount; ++i) {
        if (!direct.reads[i]->text.empty()) {
            return false;
        }
    }
    if (direct.op != DirectOp::setVariable) {
        runsLeft_ -= direct.runs;
        directNumber(plan);
        return true;
    }
    if (plan.variable->type != PinType::number) {
        return false;
    }
    runsLeft_ -= direct.runs;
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
