/*
 * Defines the vector nodes, which are pure and compute from their pins without calling the engine.
 * The bodies read vectors and numbers through Exec, work in 32-bit floats with the small helpers
 * at the top, and widen scalar results to double for number pins. Pins count from 0 on each side,
 * in the order of the lists given in appendVectorNodes, so a list and its body have to change
 * together.
 */
#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

using script::Vec3;

// Below this length a vector has no direction to keep.
constexpr float kMinNormalizeLength = 1e-8f;

Vec3 vectorSum(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 vectorDifference(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 vectorScaled(Vec3 v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

// Number pins carry doubles; the widening is exact, so the result keeps just float precision.
Value number32(float n)
{
    return Value::ofNumber(static_cast<double>(n));
}

void runMakeVector(Exec& exec)
{
    const float x = floatIn(exec, 0);
    const float y = floatIn(exec, 1);
    const float z = floatIn(exec, 2);
    exec.out(0, Value::ofVec3({x, y, z}));
}

void runBreakVector(Exec& exec)
{
    const Vec3 v = exec.vec(0);
    exec.out(0, number32(v.x));
    exec.out(1, number32(v.y));
    exec.out(2, number32(v.z));
}

void runAddVectors(Exec& exec)
{
    // Naming a first fixes the reading order. As two arguments of one call, the pins could be read
    // in either order, and reading a linked pin may run another node.
    const Vec3 a = exec.vec(0);
    exec.outVec3(0, vectorSum(a, exec.vec(1)));
}

void runSubtractVectors(Exec& exec)
{
    const Vec3 a = exec.vec(0);
    exec.out(0, Value::ofVec3(vectorDifference(a, exec.vec(1))));
}

void runScaleVector(Exec& exec)
{
    const Vec3 v = exec.vec(0);
    exec.out(0, Value::ofVec3(vectorScaled(v, floatIn(exec, 1))));
}

void runVectorLength(Exec& exec)
{
    exec.out(0, number32(exec.vec(0).length()));
}

void runNormalize(Exec& exec)
{
    const Vec3 v = exec.vec(0);
    const float length = v.length();
    // (3,0,4) has length 5 and becomes (0.6,0,0.8). A tiny or NaN length fails the test and gives
    // the default vector, which avoids dividing by nearly nothing.
    exec.out(0, Value::ofVec3(length > kMinNormalizeLength ? vectorScaled(v, 1.0f / length) : Vec3{}));
}

void runDot(Exec& exec)
{
    const Vec3 a = exec.vec(0);
    const Vec3 b = exec.vec(1);
    // For example (1,2,3) and (4,5,6) give 4 + 10 + 18 = 32.
    exec.out(0, number32(a.x * b.x + a.y * b.y + a.z * b.z));
}

void runCross(Exec& exec)
{
    const Vec3 a = exec.vec(0);
    const Vec3 b = exec.vec(1);
    // The order of the inputs matters: (1,0,0) with (0,1,0) gives (0,0,1), and swapping them gives
    // (0,0,-1).
    exec.out(0, Value::ofVec3({a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}));
}

void runDistance(Exec& exec)
{
    const Vec3 a = exec.vec(0);
    exec.out(0, number32(vectorDifference(a, exec.vec(1)).length()));
}

void runLerpVectors(Exec& exec)
{
    const Vec3 a = exec.vec(0);
    const Vec3 b = exec.vec(1);
    const float t = floatIn(exec, 2);
    // Computes a + (b - a) * t. From (0,0,0) to (10,0,0), t = 0.25 gives (2.5,0,0). t is not
    // clamped, so 2 goes past b to (20,0,0).
    exec.out(0, Value::ofVec3(vectorSum(a, vectorScaled(vectorDifference(b, a), t))));
}

// Supplies the default text shared by the vector pins here, for inputs and outputs alike.
PinDef vectorPin(std::string_view name)
{
    return vec3Pin(name, "0,0,0");
}

} // namespace

// Scale defaults to 1 and the blend to 0.5, so with those pins left alone, Scale Vector returns
// its input and Lerp Vectors gives the midpoint.
void appendVectorNodes(std::vector<NodeDef>& library)
{
    library.push_back(pureNode("vec.make", "Make Vector", "Vector", "Builds a vector from x, y, z.",
                               {numberPin("x"), numberPin("y"), numberPin("z")}, {vectorPin("vector")}, runMakeVector));
    library.push_back(pureNode("vec.break", "Break Vector", "Vector", "Splits a vector into x, y, z.",
                               {vectorPin("vector")}, {numberPin("x"), numberPin("y"), numberPin("z")},
                               runBreakVector));
    library.push_back(pureNode("vec.add", "Add Vectors", "Vector", "a + b", {vectorPin("a"), vectorPin("b")},
                               {vectorPin("result")}, runAddVectors));
    library.push_back(pureNode("vec.sub", "Subtract Vectors", "Vector", "a - b", {vectorPin("a"), vectorPin("b")},
                               {vectorPin("result")}, runSubtractVectors));
    library.push_back(pureNode("vec.scale", "Scale Vector", "Vector", "vector * number",
                               {vectorPin("vector"), numberPin("scale", 1.0)}, {vectorPin("result")}, runScaleVector));
    library.push_back(pureNode("vec.length", "Vector Length", "Vector", "Length of a vector.", {vectorPin("vector")},
                               {numberPin("length")}, runVectorLength));
    library.push_back(pureNode("vec.normalize", "Normalize", "Vector", "Same direction, length 1.",
                               {vectorPin("vector")}, {vectorPin("result")}, runNormalize));
    library.push_back(pureNode("vec.dot", "Dot Product", "Vector", "a \u00b7 b", {vectorPin("a"), vectorPin("b")},
                               {numberPin("result")}, runDot));
    library.push_back(pureNode("vec.cross", "Cross Product", "Vector", "a \u00d7 b", {vectorPin("a"), vectorPin("b")},
                               {vectorPin("result")}, runCross));
    library.push_back(pureNode("vec.distance", "Distance", "Vector", "Distance between two points.",
                               {vectorPin("a"), vectorPin("b")}, {numberPin("distance")}, runDistance));
    library.push_back(pureNode("vec.lerp", "Lerp Vectors", "Vector", "Blends from a to b by t (0..1).",
                               {vectorPin("a"), vectorPin("b"), numberPin("t", 0.5)}, {vectorPin("result")},
                               runLerpVectors));
}

} // namespace orvane::visual
