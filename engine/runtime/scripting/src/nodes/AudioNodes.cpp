/*
 * Adds the nodes that start, stop and query an entity's sound. All three go through the same
 * engine callback and differ only in the operation number they pass.
 */
#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

// The `sound` callback's operations.
constexpr int kSoundStop = 0;
constexpr int kSoundPlay = 1;
constexpr int kSoundPlaying = 2;

// The operation is captured by value, so the body stays valid after this function returns.
NodeBody soundCommand(int op)
{
    return [op](Exec& exec) { ask(exec, &script::EngineApi::sound, 0, exec.entity(1), op); };
}

} // namespace

void appendAudioNodes(std::vector<NodeDef>& library)
{
    library.push_back(action("audio.play", "Play Sound", "Audio", "Plays the entity's Audio Source.",
                             {entityPin("entity")}, {}, soundCommand(kSoundPlay)));
    library.push_back(action("audio.stop", "Stop Sound", "Audio", "Stops the entity's Audio Source.",
                             {entityPin("entity")}, {}, soundCommand(kSoundStop)));
    library.push_back(pureNode(
        "audio.playing", "Is Sound Playing", "Audio", "The Audio Source is playing.", {entityPin("entity")},
        {boolPin("playing")}, [](Exec& exec) {
            // A pure node has no incoming flow, so the entity is input 0 here. Without a callback
            // the answer is 0, which reads as not playing.
            exec.out(0, Value::ofBool(ask(exec, &script::EngineApi::sound, 0, exec.entity(0), kSoundPlaying) != 0));
        }));
}

} // namespace orvane::visual
