/*
 * Adds the nodes that find, inspect, move, create and remove entities. Bodies read their inputs,
 * call one engine callback through ask or tell, and write the answer to their outputs. Pure nodes
 * count inputs and outputs from 0, while action nodes have the flow at 0 on both sides and their
 * values from 1. The transform nodes share three body factories that take the transform part as a
 * parameter.
 */
#include <array>
#include <string>
#include <string_view>

#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

// The three parts of a transform in the engine's numbering: position 0, rotation 1
// (Euler degrees), scale 2. The Get and Set nodes are made part by part from these.
constexpr int kTransformParts = 3;
constexpr int kTransformScale = 2;
// This table and the three below are indexed by part number and must keep the same order: part 1
// pairs entity.getRotation with the label Get Rotation and with readTransform(1).
constexpr std::array<std::string_view, kTransformParts> kTransformGetIds{"entity.getPosition", "entity.getRotation",
                                                                         "entity.getScale"};
constexpr std::array<std::string_view, kTransformParts> kTransformGetLabels{"Get Position", "Get Rotation",
                                                                            "Get Scale"};
constexpr std::array<std::string_view, kTransformParts> kTransformSetIds{"entity.setPosition", "entity.setRotation",
                                                                         "entity.setScale"};
constexpr std::array<std::string_view, kTransformParts> kTransformSetLabels{"Set Position", "Set Rotation",
                                                                            "Set Scale"};
// Scale starts at 1,1,1, so a Set Scale node whose value is left alone gives normal size instead
// of collapsing the entity to zero.
constexpr std::array<std::string_view, kTransformParts> kTransformSetDefaults{"0,0,0", "0,0,0", "1,1,1"};

void runFindEntity(Exec& exec)
{
    const std::string name = exec.text(0);
    // kNoEntity stands both for a name without an entity and for a missing callback, so the found
    // output can be derived from the one answer.
    const std::uint64_t found = ask(exec, &script::EngineApi::find, script::kNoEntity, name.c_str());
    exec.out(0, Value::ofEntity(found));
    exec.out(1, Value::ofBool(found != script::kNoEntity));
}

void runEntityName(Exec& exec)
{
    // The name may be null, from the engine or from a missing callback. It is replaced by an empty
    // string because a string must not be built from a null pointer.
    const char* name = ask(exec, &script::EngineApi::name, nullptr, exec.entity(0));
    exec.out(0, Value::ofString(name != nullptr ? name : ""));
}

void runEntityValid(Exec& exec)
{
    // The engine is asked for the position only to see whether it answers; the numbers read are
    // thrown away. A missing callback counts as not valid.
    Floats3 scratch{};
    exec.out(0, Value::ofBool(ask(exec, &script::EngineApi::getTransform, 0, exec.entity(0), 0, scratch.data()) != 0));
}

// Makes the body of a Get node. When the read fails the node still gives usable numbers: 1,1,1 for
// scale and 0,0,0 for position and rotation.
NodeBody readTransform(int part)
{
    return [part](Exec& exec) {
        const Floats3 start = part == kTransformScale ? Floats3{1.0f, 1.0f, 1.0f} : Floats3{};
        Floats3 value = start;
        if (ask(exec, &script::EngineApi::getTransform, 0, exec.entity(0), part, value.data()) == 0) {
            // Set again because a failing callback may already have written some of the floats.
            value = start;
        }
        exec.outVec3(0, vecOf(value));
    };
}

// Makes the body of a Set node. The part is captured by value, since the body runs long after the
// loop that made it.
NodeBody writeTransform(int part)
{
    return [part](Exec& exec) {
        const Floats3 value = floatsOf(exec.vec(2));
        ask(exec, &script::EngineApi::setTransform, 0, exec.entity(1), part, value.data());
    };
}

// Move By and Rotate By: the current part plus the offset, component by component.
NodeBody offsetTransform(int part)
{
    return [part](Exec& exec) {
        // Read once, so that the read and the write below are sure to address the same entity.
        const std::uint64_t entity = exec.entity(1);
        const script::Vec3 offset = exec.vec(2);
        Floats3 value{};
        ask(exec, &script::EngineApi::getTransform, 0, entity, part, value.data());
        // Rotation is added per Euler angle and not wrapped: 350 degrees plus 20 is written as
        // 370.
        value[0] += offset.x;
        value[1] += offset.y;
        value[2] += offset.z;
        ask(exec, &script::EngineApi::setTransform, 0, entity, part, value.data());
    };
}

void runDestroy(Exec& exec)
{
    tell(exec, &script::EngineApi::destroy, exec.entity(1));
}

void runClone(Exec& exec)
{
    // Gives kNoEntity when the engine has no clone callback, so later nodes get a defined value.
    exec.out(1, Value::ofEntity(ask(exec, &script::EngineApi::clone, script::kNoEntity, exec.entity(1))));
}

void runSpawn(Exec& exec)
{
    const std::string prefab = exec.text(1);
    // The input numbers follow the node's pins: prefab is 1 and position 2. On the output side 1
    // is the spawned entity.
    const Floats3 position = floatsOf(exec.vec(2));
    exec.out(1,
             Value::ofEntity(ask(exec, &script::EngineApi::spawn, script::kNoEntity, prefab.c_str(), position.data())));
}

// Reads a parameter of the graph's own entity. The fallback input is used twice: it goes to the
// engine along with the name, and it is the result when there is no callback to ask.
void runScriptParameter(Exec& exec)
{
    const std::string name = exec.text(0);
    const double fallback = exec.number(1);
    exec.out(0,
             Value::ofNumber(ask(exec, &script::EngineApi::parameter, fallback, exec.self(), name.c_str(), fallback)));
}

} // namespace

void appendEntityNodes(std::vector<NodeDef>& library)
{
    library.push_back(pureNode("entity.self", "Self", "Entity", "The entity this graph runs on.", {},
                               {entityPin("entity")}, [](Exec& exec) { exec.out(0, Value::ofEntity(exec.self())); }));
    library.push_back(pureNode("entity.find", "Find Entity", "Entity",
                               "The first entity with this name (none if missing).", {stringPin("name")},
                               {entityPin("entity"), boolPin("found")}, runFindEntity));
    library.push_back(pureNode("entity.name", "Entity Name", "Entity", "Name of an entity.", {entityPin("entity")},
                               {stringPin("name")}, runEntityName));
    library.push_back(pureNode("entity.valid", "Is Valid", "Entity", "The entity still exists.", {entityPin("entity")},
                               {boolPin("valid")}, runEntityValid));
    // Adds a Get and a Set node for each part, so the library receives Get Position, Set Position,
    // Get Rotation and so on.
    for (int part = 0; part < kTransformParts; ++part) {
        const auto index = static_cast<std::size_t>(part);
        library.push_back(pureNode(kTransformGetIds[index], kTransformGetLabels[index], "Entity",
                                   "Reads the entity's transform (rotation in degrees).", {entityPin("entity")},
                                   {vec3Pin("value", "0,0,0")}, readTransform(part)));
        library.push_back(action(kTransformSetIds[index], kTransformSetLabels[index], "Entity",
                                 "Writes the entity's transform (rotation in degrees).",
                                 {entityPin("entity"), vec3Pin("value", kTransformSetDefaults[index])}, {},
                                 writeTransform(part)));
    }
    // The arguments 0 and 1 are the position and rotation parts; scale has no node that adds to
    // it.
    library.push_back(action("entity.translate", "Move By", "Entity", "Adds an offset to the position.",
                             {entityPin("entity"), vec3Pin("offset", "0,0,0")}, {}, offsetTransform(0)));
    library.push_back(action("entity.rotate", "Rotate By", "Entity", "Adds degrees to the rotation.",
                             {entityPin("entity"), vec3Pin("degrees", "0,0,0")}, {}, offsetTransform(1)));
    library.push_back(action("entity.destroy", "Destroy", "Entity", "Removes the entity at the end of the step.",
                             {entityPin("entity")}, {}, runDestroy));
    library.push_back(action("entity.clone", "Clone", "Entity", "Copies an entity with its children and components.",
                             {entityPin("entity")}, {entityPin("clone")}, runClone));
    library.push_back(action("entity.spawn", "Spawn Prefab", "Entity", "Places a prefab (.oprefab) at a position.",
                             {stringPin("prefab", "Content/Prefabs/", PinHint::asset), vec3Pin("position", "0,0,0")},
                             {entityPin("spawned")}, runSpawn));
    library.push_back(
        pureNode("entity.param", "Script Parameter", "Entity", "A number from the Script component's Parameters.",
                 {stringPin("name"), numberPin("fallback", 0.0)}, {numberPin("value")}, runScriptParameter));
}

} // namespace orvane::visual
