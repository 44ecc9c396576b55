#include <cmath>
#include <functional>

#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

// Equal within this much, so sums such as 1.1 + 2.2 still equal 3.3.
constexpr double kEqualTolerance = 0.000001;

// Each comparison is false when either side is NaN ("notEqual" too).
bool nearlyEqual(double a, double b)
{
    return std::fabs(a - b) < kEqualTolerance;
}

bool clearlyDifferent(double a, double b)
{
    return std::fabs(a - b) >= kEqualTolerance;
}

// "b" is only read when "a" does not decide, so a pure node behind it does not run.
void runAnd(Exec& exec)
{
    exec.out(0, Value::ofBool(exec.flag(0) && exec.flag(1)));
}

void runOr(Exec& exec)
{
    exec.out(0, Value::ofBool(exec.flag(0) || exec.flag(1)));
}

void runNot(Exec& exec)
{
    exec.out(0, Value::ofBool(!exec.flag(0)));
}

void runSelect(Exec& exec)
{
    exec.out(0, exec.in(exec.flag(0) ? 1 : 2));
}

} // namespace

void appendLogicNodes(std::vector<NodeDef>& library)
{
    library.push_back(compare<std::less<double>{}>("logic.less", "Less (a < b)"));
    library.push_back(compare<std::less_equal<double>{}>("logic.lessEq", "Less or Equal (a <= b)"));
    library.push_back(compare<std::greater<double>{}>("logic.greater", "Greater (a > b)"));
    library.push_back(compare<std::greater_equal<double>{}>("logic.greaterEq", "Greater or Equal (a >= b)"));
    library.push_back(compare<nearlyEqual>("logic.equal", "Equal (a == b)"));
    library.push_back(compare<clearlyDifferent>("logic.notEqual", "Not Equal (a != b)"));

    library.push_back(pureNode("logic.and", "And", "Logic", "True if both are true.", {boolPin("a"), boolPin("b")},
                               {boolPin("result")}, runAnd));
    library.push_back(pureNode("logic.or", "Or", "Logic", "True if either is true.", {boolPin("a"), boolPin("b")},
                               {boolPin("result")}, runOr));
    library.push_back(
        pureNode("logic.not", "Not", "Logic", "Inverts a boolean.", {boolPin("value")}, {boolPin("result")}, runNot));
    library.push_back(pureNode("logic.select", "Select", "Logic", "Picks A when the condition is true, else B.",
                               {boolPin("condition"), anyPin("a"), anyPin("b")}, {anyPin("result")}, runSelect));
}

} // namespace orvane::visual
