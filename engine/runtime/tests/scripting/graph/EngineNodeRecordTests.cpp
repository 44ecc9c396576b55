// The catalogue records of the nodes that reach the engine: texts, category, flags
// and every pin with its type, default, hint and label, as a table.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/script/NodeCatalogue.h>

#include "scripting/graph/NodeRecords.h"

namespace orvane::test {
namespace {

using visual::PinDef;
using visual::PinType;

// Action nodes: "in" in front of the inputs and "then" in front of the outputs.
const std::vector<NodeRecord> kEngineNodeRecords{
    {"entity.self", "Self", "Entity", "The entity this graph runs on.", true, "", "entity:entity"},
    {"entity.find", "Find Entity", "Entity", "The first entity with this name (none if missing).", true, "name:string",
     "entity:entity found:bool=false"},
    {"entity.name", "Entity Name", "Entity", "Name of an entity.", true, "entity:entity", "name:string"},
    {"entity.valid", "Is Valid", "Entity", "The entity still exists.", true, "entity:entity", "valid:bool=false"},
    {"entity.getPosition", "Get Position", "Entity", "Reads the entity's transform (rotation in degrees).", true,
     "entity:entity", "value:vec3=0,0,0"},
    {"entity.setPosition", "Set Position", "Entity", "Writes the entity's transform (rotation in degrees).", false,
     "in:exec entity:entity value:vec3=0,0,0", "then:exec"},
    {"entity.getRotation", "Get Rotation", "Entity", "Reads the entity's transform (rotation in degrees).", true,
     "entity:entity", "value:vec3=0,0,0"},
    {"entity.setRotation", "Set Rotation", "Entity", "Writes the entity's transform (rotation in degrees).", false,
     "in:exec entity:entity value:vec3=0,0,0", "then:exec"},
    {"entity.getScale", "Get Scale", "Entity", "Reads the entity's transform (rotation in degrees).", true,
     "entity:entity", "value:vec3=0,0,0"},
    {"entity.setScale", "Set Scale", "Entity", "Writes the entity's transform (rotation in degrees).", false,
     "in:exec entity:entity value:vec3=1,1,1", "then:exec"},
    {"entity.translate", "Move By", "Entity", "Adds an offset to the position.", false,
     "in:exec entity:entity offset:vec3=0,0,0", "then:exec"},
    {"entity.rotate", "Rotate By", "Entity", "Adds degrees to the rotation.", false,
     "in:exec entity:entity degrees:vec3=0,0,0", "then:exec"},
    {"entity.destroy", "Destroy", "Entity", "Removes the entity at the end of the step.", false,
     "in:exec entity:entity", "then:exec"},
    {"entity.clone", "Clone", "Entity", "Copies an entity with its children and components.", false,
     "in:exec entity:entity", "then:exec clone:entity"},
    {"entity.spawn", "Spawn Prefab", "Entity", "Places a prefab (.oprefab) at a position.", false,
     "in:exec prefab:string=Content/Prefabs/#asset position:vec3=0,0,0", "then:exec spawned:entity"},
    {"entity.param", "Script Parameter", "Entity", "A number from the Script component's Parameters.", true,
     "name:string fallback:number=0", "value:number=0"},
    {"physics.addForce", "Add Force", "Physics", "Pushes a dynamic body (continuous).", false,
     "in:exec entity:entity force:vec3=0,0,0", "then:exec"},
    {"physics.addImpulse", "Add Impulse", "Physics", "Kicks a dynamic body (instant).", false,
     "in:exec entity:entity impulse:vec3=0,0,0", "then:exec"},
    {"physics.setVelocity", "Set Velocity", "Physics", "Sets a dynamic body's velocity.", false,
     "in:exec entity:entity velocity:vec3=0,0,0", "then:exec"},
    {"physics.getVelocity", "Get Velocity", "Physics", "A dynamic body's velocity.", true, "entity:entity",
     "velocity:vec3"},
    {"physics.raycast", "Raycast", "Physics", "Casts a ray against colliders.", false,
     "in:exec origin:vec3=0,0,0 direction:vec3=0,-1,0 maxDistance:number=100",
     "then:exec hit:bool=false entity:entity point:vec3 normal:vec3 distance:number=0"},
    {"character.move", "Character Move", "Character", "Walks the Character Controller (m/s).", false,
     "in:exec velocity:vec3=0,0,0", "then:exec"},
    {"character.jump", "Character Jump", "Character", "Jumps if the character is on the ground.", false,
     "in:exec speed:number=6", "then:exec jumped:bool=false"},
    {"character.grounded", "Is Grounded", "Character", "The character stands on something.", true, "",
     "grounded:bool=false"},
    {"input.keyDown", "Key Down", "Input", "The key is held.", true, "key:string=W#key", "down:bool=false"},
    {"input.keyPressed", "Key Pressed", "Input", "The key went down this step.", true, "key:string=Space#key",
     "pressed:bool=false"},
    {"input.action", "Action Down", "Input", "An input action is held.", true, "action:string=Jump",
     "down:bool=false pressed:bool=false"},
    {"input.axis", "Input Axis", "Input", "An input axis (-1..1), e.g. MoveX.", true, "axis:string=MoveX",
     "value:number=0"},
    {"input.moveVector", "Move Input", "Input", "MoveX / MoveY axes as a flat vector (x, 0, -y).", true, "",
     "vector:vec3"},
    {"input.mouseDown", "Mouse Button Down", "Input", "A mouse button is held.", true, "button:string=Left#mouseButton",
     "down:bool=false pressed:bool=false"},
    {"input.mouse", "Mouse", "Input", "Mouse position (HUD pixels) and movement this frame.", true, "",
     "position:vec3 delta:vec3"},
    {"input.gamepadButton", "Gamepad Button", "Input", "A gamepad button is held.", true,
     "button:string=A#gamepadButton", "down:bool=false pressed:bool=false"},
    {"input.gamepadAxis", "Gamepad Axis", "Input", "A stick (-1..1) or trigger (0..1).", true,
     "axis:string=LeftX#gamepadAxis", "value:number=0"},
    {"time.now", "Time", "Time", "Simulated seconds since Play.", true, "", "seconds:number=0"},
    {"time.delta", "Delta Time", "Time", "Seconds of the current step.", true, "", "dt:number=0"},
    {"audio.play", "Play Sound", "Audio", "Plays the entity's Audio Source.", false, "in:exec entity:entity",
     "then:exec"},
    {"audio.stop", "Stop Sound", "Audio", "Stops the entity's Audio Source.", false, "in:exec entity:entity",
     "then:exec"},
    {"audio.playing", "Is Sound Playing", "Audio", "The Audio Source is playing.", true, "entity:entity",
     "playing:bool=false"},
    {"anim.play", "Play Animation", "Animation", "Plays a clip of the Animator (empty: its default).", false,
     "in:exec entity:entity clip:string", "then:exec"},
    {"anim.crossfade", "Crossfade Animation", "Animation", "Blends into a clip over some seconds.", false,
     "in:exec entity:entity clip:string seconds:number=0.250", "then:exec"},
    {"anim.stop", "Stop Animation", "Animation", "Stops the Animator.", false, "in:exec entity:entity", "then:exec"},
    {"particles.burst", "Emit Particles", "Effects", "Emits a burst of particles.", false,
     "in:exec entity:entity count:number=20", "then:exec"},
    {"particles.playing", "Set Particles Playing", "Effects", "Starts or stops an emitter.", false,
     "in:exec entity:entity playing:bool=true", "then:exec"},
    {"render.setColor", "Set Color", "Rendering", "Sets the Mesh Renderer's base colour.", false,
     "in:exec entity:entity color:vec3=1,1,1", "then:exec"},
    {"render.setMaterial", "Set Material", "Rendering", "Switches to a .omat material (empty: own).", false,
     "in:exec entity:entity material:string=Content/Materials/#asset", "then:exec"},
    {"hud.text", "Draw Text", "HUD", "Draws text over the game this step.", false,
     "in:exec text:any x:number=20 y:number=20 size:number=24 color:vec3=1,1,1 alpha:number=1", "then:exec"},
    {"hud.rect", "Draw Rectangle", "HUD", "Draws a filled rectangle over the game this step.", false,
     "in:exec x:number=20 y:number=20 width:number=100 height:number=20 color:vec3=1,1,1 alpha:number=1", "then:exec"},
    {"hud.screen", "Screen Size", "HUD", "HUD width and height in pixels.", true, "", "width:number=0 height:number=0"},
    {"ui.button", "UI Button", "Flow", "Draws a button; runs Clicked when it is clicked.", false,
     "in:exec text:string=Play x:number=20 y:number=20 width:number=220 height:number=48", "then:exec clicked:exec"},
    {"scene.load", "Load Scene", "Game", "Switches to another scene at the end of the step.", false,
     "in:exec scene:string=Scenes/#asset", "then:exec"},
    {"game.menu", "Open Game Menu", "Game", "Opens the built-in pause menu.", false, "in:exec", "then:exec"},
    {"save.setNumber", "Save Number", "Game", "Stores a number in the save file.", false,
     "in:exec key:string=score value:number=0", "then:exec"},
    {"save.getNumber", "Load Number", "Game", "Reads a number from the save file.", true,
     "key:string=score fallback:number=0", "value:number=0"},
    {"nav.moveTo", "Move To (Navigation)", "AI", "Walks the Nav Agent to a point.", false, "in:exec target:vec3=0,0,0",
     "then:exec"},
    {"nav.stop", "Stop Moving", "AI", "Stops the Nav Agent.", false, "in:exec", "then:exec"},
    {"nav.moving", "Is Moving", "AI", "The Nav Agent is walking a path.", true, "", "moving:bool=false"},
    {"timeline.play", "Play Timeline", "Game", "Plays the entity's Timeline from the start.", false,
     "in:exec entity:entity", "then:exec"},
    {"vehicle.drive", "Drive Vehicle", "Physics", "Throttle, steering (-1..1), brake, handbrake.", false,
     "in:exec throttle:number=0 steering:number=0 brake:number=0 handbrake:number=0", "then:exec"},
    {"debug.log", "Print", "Debug", "Writes a message to the console.", false, "in:exec message:any", "then:exec"},
    {"debug.line", "Debug Line", "Debug", "Draws a line for one step.", false,
     "in:exec from:vec3=0,0,0 to:vec3=0,1,0 color:vec3=1,0,0", "then:exec"},
    {"debug.sphere", "Debug Sphere", "Debug", "Draws a wire sphere for one step.", false,
     "in:exec center:vec3=0,0,0 radius:number=0.500 color:vec3=0,1,0", "then:exec"},
};

// The engine nodes must be the tail of the library: the start index is the library size minus the
// table size, so the first record is matched against the first engine node and the last record
// against the last library entry. A node registered after them, one left out of the table or two
// swapped shifts the match and fails. A new engine node therefore needs its record at the same
// place in the table as in the catalogue, and other nodes have to be registered ahead of this
// block.
TEST(EngineNodeRecords, CloseTheCatalogueInOrder)
{
    // Taken once, so that the guard and the subtraction below work on the same number.
    const std::size_t size = visual::nodeLibrary().size();
    // Both sizes are unsigned, so a library smaller than the table would make the subtraction wrap
    // round to a huge start index. The assertion ends the test before that can happen; an
    // expectation would report the failure and still go on to the bad index.
    ASSERT_GE(size, kEngineNodeRecords.size());
    // With 100 library entries and 60 records, for example, matching would start at index 40 and
    // end at index 99. Passing a start index instead of searching by id is what makes the order
    // part of the check.
    expectNodeRecords(size - kEngineNodeRecords.size(), kEngineNodeRecords);
}

// The record table holds defaults as text, while a running graph needs typed values. This test
// covers that step for a vector, a boolean and the entity pins, which have no default text at all.
// The first two kinds are checked on chosen nodes, the last across the whole library, so a newly
// added node with an entity pin is covered without touching the test.
TEST(EngineNodeRecords, PinDefaultsBecomeValues)
{
    // This node suits the vector case because its direction default, 0,-1,0, has a negative
    // component in the middle: a lost sign or a swapped axis would show in the text.
    const auto* raycast = visual::findNode("physics.raycast");
    // The pointer is dereferenced right below, so a missing node has to end the test here instead
    // of crashing the whole test program.
    ASSERT_NE(raycast, nullptr);
    // The pin is looked up by name, so the check holds if pins are added in front of it. The index
    // comes back as an int and is cast because vector subscripts are unsigned. Whole components
    // print without decimals, so 0,-1,0 becomes "(0, -1, 0)".
    EXPECT_EQ(
        visual::defaultValue(raycast->inputs[static_cast<std::size_t>(raycast->inputIndex("direction"))]).asString(),
        "(0, -1, 0)");
    // The default of this node is true, which is also the telling case for a boolean: a conversion
    // that ignored the text and returned an empty value would read as false and be caught.
    const auto* emitter = visual::findNode("particles.playing");
    // As with the ray node, the inputs are indexed next, so a null result must stop the test.
    ASSERT_NE(emitter, nullptr);
    // Index 2 counts the exec pin: "in" is 0, entity is 1 and playing is 2. Action nodes have
    // their exec input in front, so data pins start at 1, and a pin inserted earlier in the list
    // would move this index.
    const visual::Value playing = visual::defaultValue(emitter->inputs[2]);
    // The stored type is checked apart from the reading below, because a value of another type
    // might also convert to true. A graph that passes the default on would then carry the wrong
    // type.
    EXPECT_EQ(playing.type, PinType::boolean);
    EXPECT_TRUE(playing.asBool());
    // Scale is the transform write whose default is not zero: position and rotation start at
    // 0,0,0, while an untouched scale has to be 1,1,1 so that the node does not shrink the entity
    // to nothing. Index 2 is again the first pin after "in" and entity.
    EXPECT_EQ(visual::defaultValue(visual::findNode("entity.setScale")->inputs[2]).asString(), "(1, 1, 1)");
    // The walk covers the whole library, not just the engine nodes, since the rule belongs to the
    // pin type and not to a category.
    for (const auto& def : visual::nodeLibrary()) {
        // Inputs and outputs obey the same rule, so one loop body serves both. The list holds
        // pointers because a list of the vectors themselves would copy them for each node.
        for (const auto* pins : {&def.inputs, &def.outputs}) {
            for (const PinDef& pin : *pins) {
                // Other pin types have defaults of their own, which the record table pins down;
                // here they are skipped.
                if (pin.type == PinType::entity) {
                    // An entity default names no entity, even though an unlinked entity input acts
                    // on the graph's own one. That entity differs from instance to instance and
                    // cannot be stored in the shared catalogue, so it has to be filled in when the
                    // graph runs. The node id and pin name go into the message because a bare
                    // mismatch in this loop would not tell which node failed.
                    EXPECT_EQ(visual::defaultValue(pin).entity, script::kNoEntity) << def.id << " " << pin.name;
                    // No entity must still be an entity value and not an empty value of another
                    // type, so a reader can tell "none" from a number. Both checks are
                    // expectations, so one run lists the failing pins together instead of stopping
                    // at the first.
                    EXPECT_EQ(visual::defaultValue(pin).type, PinType::entity) << def.id << " " << pin.name;
                }
            }
        }
    }
}

} // namespace
} // namespace orvane::test
