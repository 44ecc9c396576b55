/*
 * Adds the nodes that play, blend and stop an entity's animation. Each body reads its inputs and
 * hands them to one engine callback, whose answer it drops, so a graph sees no difference when the
 * engine has no such callback. Input 0 is the incoming flow, which is why the entity is input 1
 * and the clip input 2.
 */
#include <string>

#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

// The `animation` callback's operations.
constexpr int kAnimationStop = 0;
constexpr int kAnimationPlay = 1;

// An empty clip asks for the animator's default clip.
void runPlayAnimation(Exec& exec)
{
    const std::string clip = exec.text(2);
    ask(exec, &script::EngineApi::animation, 0, exec.entity(1), clip.c_str(), kAnimationPlay);
}

void runCrossfadeAnimation(Exec& exec)
{
    const std::string clip = exec.text(2);
    // The time is passed on as given; zero and negative values are the engine's to handle.
    const float seconds = floatIn(exec, 3);
    ask(exec, &script::EngineApi::animationBlend, 0, exec.entity(1), clip.c_str(), seconds);
}

void runStopAnimation(Exec& exec)
{
    // Stop shares the callback with Play, so it has to fill the clip argument too.
    ask(exec, &script::EngineApi::animation, 0, exec.entity(1), "", kAnimationStop);
}

} // namespace

void appendAnimationNodes(std::vector<NodeDef>& library)
{
    library.push_back(action("anim.play", "Play Animation", "Animation",
                             "Plays a clip of the Animator (empty: its default).",
                             {entityPin("entity"), stringPin("clip")}, {}, runPlayAnimation));
    library.push_back(
        action("anim.crossfade", "Crossfade Animation", "Animation", "Blends into a clip over some seconds.",
               {entityPin("entity"), stringPin("clip"), numberPin("seconds", 0.25)}, {}, runCrossfadeAnimation));
    library.push_back(action("anim.stop", "Stop Animation", "Animation", "Stops the Animator.", {entityPin("entity")},
                             {}, runStopAnimation));
}

} // namespace orvane::visual
