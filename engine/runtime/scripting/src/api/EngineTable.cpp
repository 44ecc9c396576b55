/*
 * Binds the callback functions to one runner's context. The table carries the context's address in
 * user, and a caller hands that address back as the first argument of a slot, which is how plain
 * functions without globals find the right runner.
 */
#include "api/EngineTable.h"

#include "api/Callbacks.h"

namespace orvane::script {

// The table only borrows the context: it must stay alive at the same address as long as the table
// or a copy of it is in use.
EngineApi engineTable(ScriptRunner::Context& context)
{
    namespace cb = callbacks;
    // Designated initialisers have to follow the member order of EngineApi. A slot left out here
    // still compiles, so a new callback needs its own entry.
    return EngineApi{
        .version = kEngineApiVersion,
        .user = &context,
        .log = cb::log,
        .find = cb::find,
        .name = cb::name,
        .getTransform = cb::getTransform,
        .setTransform = cb::setTransform,
        .keyDown = cb::keyDown,
        .time = cb::time,
        .getVelocity = cb::getVelocity,
        .setVelocity = cb::setVelocity,
        .addForce = cb::addForce,
        .raycast = cb::raycast,
        .clone = cb::clone,
        .destroy = cb::destroy,
        .mouseDown = cb::mouseDown,
        .mouseDelta = cb::mouseDelta,
        .parameter = cb::parameter,
        .sound = cb::sound,
        .spawn = cb::spawn,
        .animation = cb::animation,
        .character = cb::character,
        .drawRect = cb::drawRect,
        .drawText = cb::drawText,
        .screenSize = cb::screenSize,
        .findAll = cb::findAll,
        .loadScene = cb::loadScene,
        .setMaterial = cb::setMaterial,
        .setColor = cb::setColor,
        .mousePosition = cb::mousePosition,
        .inputEdge = cb::inputEdge,
        .ui = cb::ui,
        .uiStyle = cb::uiStyle,
        .drawTextAligned = cb::drawTextAligned,
        .particles = cb::particles,
        .debugDraw = cb::debugDraw,
        .animationBlend = cb::animationBlend,
        .navigation = cb::navigation,
        .input = cb::input,
        .save = cb::save,
        .vehicle = cb::vehicle,
        .ragdoll = cb::ragdoll,
        .localize = cb::localize,
        .gameMenu = cb::gameMenu,
        .timeline = cb::timeline,
        .animParam = cb::animParam,
        .animState = cb::animState,
        .audioBus = cb::audioBus,
    };
}

} // namespace orvane::script
