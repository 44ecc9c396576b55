// The records of the variable, math, logic, vector and text nodes as the catalogue
// lists them: texts, flags and every pin with its type, default and hint.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/script/NodeCatalogue.h>

#include "scripting/graph/NodeRecords.h"

namespace orvane::test {
namespace {

// Builds the record of a node with two number inputs, of which only b's default varies. Pins are
// written as name:type=default and separated by spaces, so a bDefault of "1" gives "a:number=0
// b:number=1". The defaults differ by operation: 1 for multiply, divide and modulo, 2 for power
// and 0 for the rest.
NodeRecord binaryMathRecord(std::string id, std::string label, std::string description, const char* bDefault)
{
    return {std::move(id),
            std::move(label),
            "Math",
            std::move(description),
            true,
            std::string("a:number=0 b:number=") + bDefault,
            "result:number=0"};
}

// These nodes use their label as the description too, so "Absolute" appears twice in the record of
// math.abs. The label is therefore copied into both places and not moved.
NodeRecord unaryMathRecord(std::string id, const std::string& label)
{
    return {std::move(id), label, "Math", label, true, "value:number=0", "result:number=0"};
}

// The six comparisons share one description and the same pins, so only the id and the label, which
// carries the operator, tell them apart.
NodeRecord compareRecord(std::string id, std::string label)
{
    return {std::move(id),           std::move(label),   "Logic", "Compares two numbers.", true,
            "a:number=0 b:number=0", "result:bool=false"};
}

// Takes both pin texts from the caller, because vector nodes mix vec3 and number pins on either
// side. The category and the flag are the same for the whole group.
NodeRecord vectorRecord(std::string id, std::string label, std::string description, std::string inputs,
                        std::string outputs)
{
    return {std::move(id), std::move(label),  "Vector",          std::move(description),
            true,          std::move(inputs), std::move(outputs)};
}

// Lists the expected records in catalogue order, so a new data node belongs at the same position
// here as in the library. The flag is false just for var.set and var.add, the two nodes with exec
// pins. Number, bool and vec3 pins show a default, while exec, any and string pins show none. A
// hint follows a # sign, as in name:string#variable.
std::vector<NodeRecord> expectedDataNodeRecords()
{
    // These are std::string and not character pointers so that more pins can be appended with +.
    // For vec.scale, oneVector becomes "vector:vec3=0,0,0 scale:number=1".
    const std::string twoVectors = "a:vec3=0,0,0 b:vec3=0,0,0";
    const std::string oneVector = "vector:vec3=0,0,0";
    const std::string vectorResult = "result:vec3=0,0,0";
    // In the vec.dot and vec.cross texts the operator is written as escaped UTF-8 bytes. The space
    // after each escape matters: b is also a hex digit and would otherwise be read as part of the
    // escape.
    return {
        {"var.get", "Get Variable", "Variables", "Reads a graph variable.", true, "name:string#variable", "value:any"},
        {"var.set", "Set Variable", "Variables", "Writes a graph variable.", false,
         "in:exec name:string#variable value:any", "then:exec value:any"},
        {"var.add", "Add To Variable", "Variables", "Adds a number to a number variable.", false,
         "in:exec name:string#variable amount:number=1", "then:exec value:number=0"},
        binaryMathRecord("math.add", "Add", "a + b", "0"),
        binaryMathRecord("math.sub", "Subtract", "a - b", "0"),
        binaryMathRecord("math.mul", "Multiply", "a * b", "1"),
        binaryMathRecord("math.div", "Divide", "a / b (0 when b is 0)", "1"),
        binaryMathRecord("math.mod", "Modulo", "Remainder of a / b", "1"),
        binaryMathRecord("math.min", "Min", "Smaller of a and b", "0"),
        binaryMathRecord("math.max", "Max", "Larger of a and b", "0"),
        binaryMathRecord("math.pow", "Power", "a to the power b", "2"),
        unaryMathRecord("math.abs", "Absolute"),
        unaryMathRecord("math.negate", "Negate"),
        unaryMathRecord("math.sqrt", "Square Root"),
        unaryMathRecord("math.sin", "Sin (radians)"),
        unaryMathRecord("math.cos", "Cos (radians)"),
        unaryMathRecord("math.floor", "Floor"),
        unaryMathRecord("math.round", "Round"),
        {"math.number", "Number", "Math", "A constant number.", true, "value:number=0", "value:number=0"},
        {"math.lerp", "Lerp", "Math", "Blends from a to b by t (0..1).", true, "a:number=0 b:number=1 t:number=0.500",
         "result:number=0"},
        {"math.clamp", "Clamp", "Math", "Keeps a value between min and max.", true,
         "value:number=0 min:number=0 max:number=1", "result:number=0"},
        {"math.random", "Random Range", "Math", "A random number between min and max (new each read).", true,
         "min:number=0 max:number=1", "result:number=0"},
        compareRecord("logic.less", "Less (a < b)"),
        compareRecord("logic.lessEq", "Less or Equal (a <= b)"),
        compareRecord("logic.greater", "Greater (a > b)"),
        compareRecord("logic.greaterEq", "Greater or Equal (a >= b)"),
        compareRecord("logic.equal", "Equal (a == b)"),
        compareRecord("logic.notEqual", "Not Equal (a != b)"),
        {"logic.and", "And", "Logic", "True if both are true.", true, "a:bool=false b:bool=false", "result:bool=false"},
        {"logic.or", "Or", "Logic", "True if either is true.", true, "a:bool=false b:bool=false", "result:bool=false"},
        {"logic.not", "Not", "Logic", "Inverts a boolean.", true, "value:bool=false", "result:bool=false"},
        {"logic.select", "Select", "Logic", "Picks A when the condition is true, else B.", true,
         "condition:bool=false a:any b:any", "result:any"},
        vectorRecord("vec.make", "Make Vector", "Builds a vector from x, y, z.", "x:number=0 y:number=0 z:number=0",
                     "vector:vec3=0,0,0"),
        vectorRecord("vec.break", "Break Vector", "Splits a vector into x, y, z.", oneVector,
                     "x:number=0 y:number=0 z:number=0"),
        vectorRecord("vec.add", "Add Vectors", "a + b", twoVectors, vectorResult),
        vectorRecord("vec.sub", "Subtract Vectors", "a - b", twoVectors, vectorResult),
        vectorRecord("vec.scale", "Scale Vector", "vector * number", oneVector + " scale:number=1", vectorResult),
        vectorRecord("vec.length", "Vector Length", "Length of a vector.", oneVector, "length:number=0"),
        vectorRecord("vec.normalize", "Normalize", "Same direction, length 1.", oneVector, vectorResult),
        vectorRecord("vec.dot", "Dot Product", "a \xC2\xB7 b", twoVectors, "result:number=0"),
        vectorRecord("vec.cross", "Cross Product", "a \xC3\x97 b", twoVectors, vectorResult),
        vectorRecord("vec.distance", "Distance", "Distance between two points.", twoVectors, "distance:number=0"),
        vectorRecord("vec.lerp", "Lerp Vectors", "Blends from a to b by t (0..1).", twoVectors + " t:number=0.500",
                     vectorResult),
        {"text.concat", "Join Text", "Text", "Joins a and b.", true, "a:any b:any", "text:string"},
        {"text.number", "Number To Text", "Text", "Formats a number with a number of decimals.", true,
         "value:number=0 decimals:number=0", "text:string"},
        {"text.translate", "Translate", "Text", "Localized text for a key (Localization/*.json).", true, "key:string",
         "text:string"},
    };
}

TEST(DataNodeRecords, FollowTheFlowNodesRecordForRecord)
{
    const auto& library = visual::nodeLibrary();
    const visual::NodeDef* valueReroute = visual::findNode("data.reroute");
    // The subtraction below is only defined for a pointer into the library's own array, so a
    // missing node has to end the test here.
    ASSERT_NE(valueReroute, nullptr);
    // The pointer's distance from the start of the array is the node's index, and the data nodes
    // begin one place later: with data.reroute at index 20, the comparison would start at 21.
    // Finding the start this way means that nodes added before data.reroute need no change here.
    expectNodeRecords(static_cast<std::size_t>(valueReroute - library.data()) + 1, expectedDataNodeRecords());
}

} // namespace
} // namespace orvane::test
