/*
 * Defines the physics and vehicle nodes and the bodies that run them. A body reads its input pins
 * from Exec, flattens vectors into float arrays and hands them to one EngineApi entry through ask.
 * Action nodes carry the flow on pin 0, so their data starts at pin 1, while the pure velocity
 * node starts at 0. The two append functions tie the bodies to pin lists, whose order has to match
 * the indices the bodies use.
 */
#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

// Shorter directions count as none: the ray is cast with the zero vector.
constexpr float kShortestRayDirection = 1e-8f;

// One body serves both push nodes: the captured number goes to addForce as its last argument, 0
// for the continuous force and 1 for the instant impulse.
NodeBody pushBody(int impulse)
{
    return [impulse](Exec& exec) {
        const Floats3 push = floatsOf(exec.vec(2));
        ask(exec, &script::EngineApi::addForce, 0, exec.entity(1), push.data(), impulse);
    };
}

void runSetVelocity(Exec& exec)
{
    const Floats3 velocity = floatsOf(exec.vec(2));
    ask(exec, &script::EngineApi::setVelocity, 0, exec.entity(1), velocity.data());
}

void runGetVelocity(Exec& exec)
{
    Floats3 velocity{};
    // A zero answer means no velocity was obtained; the buffer is cleared again so that nothing a
    // failed call left in it reaches the graph.
    if (ask(exec, &script::EngineApi::getVelocity, 0, exec.entity(0), velocity.data()) == 0) {
        velocity = {};
    }
    exec.out(0, Value::ofVec3(vecOf(velocity)));
}

// Pins after the flow (0) on each side.
struct RaycastPins {
    static constexpr int origin = 1, direction = 2, maxDistance = 3;
    static constexpr int hit = 1, entity = 2, point = 3, normal = 4, distance = 5; // outputs
};

void runRaycast(Exec& exec)
{
    using Pin = RaycastPins;
    const Floats3 origin = floatsOf(exec.vec(Pin::origin));
    const script::Vec3 raw = exec.vec(Pin::direction);
    const float length = raw.length();
    // The engine gets a unit vector whatever length the graph supplied: (0,-2,0) has length 2 and
    // becomes (0,-1,0). A NaN length fails the comparison and also gives the zero vector.
    const Floats3 direction =
        length > kShortestRayDirection ? Floats3{raw.x / length, raw.y / length, raw.z / length} : Floats3{};
    const float maxDistance = floatIn(exec, Pin::maxDistance);
    script::RayHit hit;
    const bool struck =
        ask(exec, &script::EngineApi::raycast, 0, origin.data(), direction.data(), maxDistance, &hit) != 0;
    exec.out(Pin::hit, Value::ofBool(struck));
    // On a miss the entity is forced to kNoEntity, but point, normal and distance pass on what the
    // RayHit holds, so a graph has to look at the hit pin before using them.
    exec.out(Pin::entity, Value::ofEntity(struck ? hit.entity : script::kNoEntity));
    exec.out(Pin::point, Value::ofVec3(hit.point));
    exec.out(Pin::normal, Value::ofVec3(hit.normal));
    exec.out(Pin::distance, Value::ofNumber(static_cast<double>(hit.distance)));
}

// The engine keeps non-finite values out of the vehicle itself; the node passes all on.
struct DriveVehiclePins {
    static constexpr int throttle = 1, steering = 2, brake = 3, handbrake = 4;
};

void runDriveVehicle(Exec& exec)
{
    using Pin = DriveVehiclePins;
    const Floats4 controls{floatIn(exec, Pin::throttle), floatIn(exec, Pin::steering), floatIn(exec, Pin::brake),
                           floatIn(exec, Pin::handbrake)};
    // There is no entity pin: the controls go to the entity the graph itself runs on.
    ask(exec, &script::EngineApi::vehicle, 0, exec.self(), 0, controls.data(), nullptr);
}

} // namespace

void appendPhysicsNodes(std::vector<NodeDef>& library)
{
    library.push_back(action("physics.addForce", "Add Force", "Physics", "Pushes a dynamic body (continuous).",
                             {entityPin("entity"), vec3Pin("force", "0,0,0")}, {}, pushBody(0)));
    library.push_back(action("physics.addImpulse", "Add Impulse", "Physics", "Kicks a dynamic body (instant).",
                             {entityPin("entity"), vec3Pin("impulse", "0,0,0")}, {}, pushBody(1)));
    library.push_back(action("physics.setVelocity", "Set Velocity", "Physics", "Sets a dynamic body's velocity.",
                             {entityPin("entity"), vec3Pin("velocity", "0,0,0")}, {}, runSetVelocity));
    library.push_back(pureNode("physics.getVelocity", "Get Velocity", "Physics", "A dynamic body's velocity.",
                               {entityPin("entity")}, {vec3Pin("velocity")}, runGetVelocity));
    // The output list follows RaycastPins; moving a pin here without changing those constants
    // would send results to the wrong pin.
    library.push_back(action(
        "physics.raycast", "Raycast", "Physics", "Casts a ray against colliders.",
        {vec3Pin("origin", "0,0,0"), vec3Pin("direction", "0,-1,0"), numberPin("maxDistance", 100.0)},
        {boolPin("hit"), entityPin("entity"), vec3Pin("point"), vec3Pin("normal"), numberPin("distance")}, runRaycast));
}

void appendVehicleNodes(std::vector<NodeDef>& library)
{
    library.push_back(action("vehicle.drive", "Drive Vehicle", "Physics",
                             "Throttle, steering (-1..1), brake, handbrake.",
                             {numberPin("throttle"), numberPin("steering"), numberPin("brake"), numberPin("handbrake")},
                             {}, runDriveVehicle));
}

} // namespace orvane::visual
