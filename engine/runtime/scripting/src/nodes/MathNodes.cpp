/*
 * Supplies the arithmetic, rounding, blending and random number nodes, all of them pure. Simple
 * functions of one or two numbers go through the unaryMath and binaryMath templates, which read
 * the pins and write the result; nodes with other needs have a body of their own. The random
 * generator is the only state kept between runs.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "nodes/NodeBuilders.h"
#include "nodes/NumberMath.h"

namespace orvane::visual {

namespace {

// The result takes the sign of a, as fmod does: -7 and 3 give -1, not 2. A zero divisor would give
// NaN, so it is answered with 0.
double remainderOrZero(double a, double b)
{
    return b == 0.0 ? 0.0 : std::fmod(a, b);
}

// Written as "greater than zero" so that NaN, like a negative number, also gives 0.
double squareRootOrZero(double value)
{
    return value > 0.0 ? std::sqrt(value) : 0.0;
}

void runNumber(Exec& exec)
{
    exec.out(0, Value::ofNumber(exec.number(0)));
}

void runLerp(Exec& exec)
{
    const double a = exec.number(0);
    const double b = exec.number(1);
    const double t = exec.number(2);
    // t is not limited to 0..1, so values outside it extrapolate: a 0, b 10 and t 1.5 give 15.
    exec.out(0, Value::ofNumber(a + (b - a) * t));
}

void runClamp(Exec& exec)
{
    const double low = exec.number(1);
    // A maximum below the minimum is raised to it, so min 5 and max 2 turn every ordinary value
    // into 5.
    const double high = std::max(exec.number(2), low);
    const double value = exec.number(0);
    // NaN fails both comparisons and passes through unchanged.
    exec.out(0, Value::ofNumber(value > high ? high : (value < low ? low : value)));
}

// One generator per thread, seeded once from the system, so graphs on different
// threads never share state.
std::mt19937& randomGenerator()
{
    thread_local std::mt19937 generator{std::random_device{}()};
    return generator;
}

void runRandom(Exec& exec)
{
    const double min = exec.number(0);
    const double max = exec.number(1);
    // An empty range answers at once and leaves the generator where it was.
    if (min == max) {
        exec.out(0, Value::ofNumber(min));
        return;
    }
    std::mt19937& generator = randomGenerator();
    // Separate statements fix the order of the two draws. They are widened to 64 bits because the
    // shift by 21 below needs 53. The unit lies from 0 to just under 1: a first draw of 0 and a
    // second of 2^31 give 2^52 * 2^-53 = 0.5.
    const std::uint64_t first = generator();
    const std::uint64_t second = generator();
    // 53 random bits: all of the second draw above the top 21 bits of the first.
    const double unit = static_cast<double>((second << 21) + (first >> 11)) * 0x1p-53;
    // The limits may come in either order: min 10, max 2 and a unit of 0.25 give 2 + 0.25 * 8 = 4.
    const double low = std::min(min, max);
    const double high = std::max(min, max);
    exec.out(0, Value::ofNumber(low + unit * (high - low)));
}

} // namespace

void appendMathNodes(std::vector<NodeDef>& library)
{
    // The last argument is the default of b.
    library.push_back(binaryMath<addNumbers>("math.add", "Add", "a + b", 0.0));
    library.push_back(binaryMath<subtractNumbers>("math.sub", "Subtract", "a - b", 0.0));
    library.push_back(binaryMath<multiplyNumbers>("math.mul", "Multiply", "a * b", 1.0));
    library.push_back(binaryMath<divideOrZero>("math.div", "Divide", "a / b (0 when b is 0)", 1.0));
    library.push_back(binaryMath<remainderOrZero>("math.mod", "Modulo", "Remainder of a / b", 1.0));
    library.push_back(binaryMath<smallerOf>("math.min", "Min", "Smaller of a and b", 0.0));
    library.push_back(binaryMath<largerOf>("math.max", "Max", "Larger of a and b", 0.0));
    // std::pow is overloaded, so its bare name cannot be a template argument; the lambda picks the
    // double version.
    library.push_back(
        binaryMath<[](double a, double b) { return std::pow(a, b); }>("math.pow", "Power", "a to the power b", 2.0));

    library.push_back(unaryMath<[](double v) { return std::fabs(v); }>("math.abs", "Absolute"));
    library.push_back(unaryMath<[](double v) { return -v; }>("math.negate", "Negate"));
    library.push_back(unaryMath<squareRootOrZero>("math.sqrt", "Square Root"));
    library.push_back(unaryMath<[](double v) { return std::sin(v); }>("math.sin", "Sin (radians)"));
    library.push_back(unaryMath<[](double v) { return std::cos(v); }>("math.cos", "Cos (radians)"));
    library.push_back(unaryMath<[](double v) { return std::floor(v); }>("math.floor", "Floor"));
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    library.push_back(unaryMath<[](double v) { return std::round(v); }>("math.round", "Round"));

    library.push_back(pureNode("math.number", "Number", "Math", "A constant number.", {numberPin("value")},
                               {numberPin("value")}, runNumber));
    library.push_back(pureNode("math.lerp", "Lerp", "Math", "Blends from a to b by t (0..1).",
                               {numberPin("a"), numberPin("b", 1.0), numberPin("t", 0.5)}, {numberPin("result")},
                               runLerp));
    library.push_back(pureNode("math.clamp", "Clamp", "Math", "Keeps a value between min and max.",
                               {numberPin("value"), numberPin("min"), numberPin("max", 1.0)}, {numberPin("result")},
                               runClamp));
    library.push_back(pureNode("math.random", "Random Range", "Math",
                               "A random number between min and max (new each read).",
                               {numberPin("min"), numberPin("max", 1.0)}, {numberPin("result")}, runRandom));
}

} // namespace orvane::visual
