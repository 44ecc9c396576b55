/*
 * Adds the nodes that walk, jump and query a character. They take no entity input: each body
 * passes the graph's own entity to the single character callback, with an operation number and a
 * block of three floats where the operation needs one.
 */
#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

// Character nodes drive the controller on the graph's own entity.
namespace {

// Operation numbers of the character callback; they have to match the engine's.
constexpr int kCharacterWalk = 0;
constexpr int kCharacterJump = 1;
constexpr int kCharacterGrounded = 2;

void runCharacterMove(Exec& exec)
{
    const Floats3 velocity = floatsOf(exec.vec(1));
    ask(exec, &script::EngineApi::character, 0, exec.self(), kCharacterWalk, velocity.data());
}

void runCharacterJump(Exec& exec)
{
    // The engine reads the speed from the first float; the rest of the block is zero.
    const Floats3 block{floatIn(exec, 1), 0.0f, 0.0f};
    const int jumped = ask(exec, &script::EngineApi::character, 0, exec.self(), kCharacterJump, block.data());
    // Output 0 is the outgoing flow, so the result goes to output 1. It is false when the callback
    // is missing or answers 0.
    exec.out(1, Value::ofBool(jumped != 0));
}

void runCharacterGrounded(Exec& exec)
{
    // The query carries no data, hence the null block.
    const int grounded = ask(exec, &script::EngineApi::character, 0, exec.self(), kCharacterGrounded, nullptr);
    exec.out(0, Value::ofBool(grounded != 0));
}

} // namespace

void appendCharacterNodes(std::vector<NodeDef>& library)
{
    library.push_back(action("character.move", "Character Move", "Character", "Walks the Character Controller (m/s).",
                             {vec3Pin("velocity", "0,0,0")}, {}, runCharacterMove));
    library.push_back(action("character.jump", "Character Jump", "Character",
                             "Jumps if the character is on the ground.", {numberPin("speed", 6.0)}, {boolPin("jumped")},
                             runCharacterJump));
    library.push_back(pureNode("character.grounded", "Is Grounded", "Character", "The character stands on something.",
                               {}, {boolPin("grounded")}, runCharacterGrounded));
}

} // namespace orvane::visual
