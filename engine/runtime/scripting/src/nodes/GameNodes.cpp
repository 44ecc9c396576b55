/*
 * Builds the scene, menu, save file and timeline nodes, whose bodies read their input pins and
 * pass them to an engine callback through ask. Action bodies find their first own pin at 1, behind
 * the "in" pin, and leave firing "then" to the builder. The pure save.getNumber has no exec pins,
 * so its inputs start at 0.
 */
#include <string>

#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

constexpr int kOpenGameMenu = 0;
// The `save` callback's operations.
constexpr int kSaveStoreNumber = 0;
constexpr int kSaveReadNumber = 1;
constexpr int kTimelinePlayFromStart = 0;

// The switch happens at the end of the step; the engine refuses paths that are not
// scene files inside the project.
void runLoadScene(Exec& exec)
{
    // The local string owns the characters, so the c_str pointer stays valid during the engine
    // call.
    const std::string scene = exec.text(1);
    ask(exec, &script::EngineApi::loadScene, 0, scene.c_str());
}

void runSaveNumber(Exec& exec)
{
    const std::string key = exec.text(1);
    const double value = exec.number(2);
    ask(exec, &script::EngineApi::save, 0, kSaveStoreNumber, key.c_str(), nullptr, value, nullptr, 0, nullptr);
}

// A key never saved gives the fallback as it reads after the engine answered.
void runLoadNumber(Exec& exec)
{
    const std::string key = exec.text(0);
    const double fallback = exec.number(1);
    double saved = 0.0;
    // The return value tells found from missing, so a stored 0 is not mistaken for an absent key.
    const bool found = ask(exec, &script::EngineApi::save, 0, kSaveReadNumber, key.c_str(), nullptr, fallback, nullptr,
                           0, &saved) != 0;
    // With a random node behind the fallback pin, this second read can differ from the number
    // passed to the engine above.
    exec.out(0, Value::ofNumber(found ? saved : exec.number(1)));
}

void runPlayTimeline(Exec& exec)
{
    ask(exec, &script::EngineApi::timeline, 0, exec.entity(1), kTimelinePlayFromStart, nullptr, nullptr);
}

} // namespace

void appendGameNodes(std::vector<NodeDef>& library)
{
    library.push_back(action("scene.load", "Load Scene", "Game", "Switches to another scene at the end of the step.",
                             {stringPin("scene", "Scenes/", PinHint::asset)}, {}, runLoadScene));
    // A lambda is not stored as a plain function pointer, so thenFires wraps it instead of making
    // a ThenFires.
    library.push_back(action("game.menu", "Open Game Menu", "Game", "Opens the built-in pause menu.", {}, {},
                             [](Exec& exec) { ask(exec, &script::EngineApi::gameMenu, 0, kOpenGameMenu); }));
    library.push_back(action("save.setNumber", "Save Number", "Game", "Stores a number in the save file.",
                             {stringPin("key", "score"), numberPin("value", 0.0)}, {}, runSaveNumber));
    library.push_back(pureNode("save.getNumber", "Load Number", "Game", "Reads a number from the save file.",
                               {stringPin("key", "score"), numberPin("fallback", 0.0)}, {numberPin("value")},
                               runLoadNumber));
}

// buildLibrary calls this after the navigation nodes, so timeline.play is listed apart from the
// other "Game" nodes.
void appendTimelineNodes(std::vector<NodeDef>& library)
{
    library.push_back(action("timeline.play", "Play Timeline", "Game", "Plays the entity's Timeline from the start.",
                             {entityPin("entity")}, {}, runPlayTimeline));
}

} // namespace orvane::visual
