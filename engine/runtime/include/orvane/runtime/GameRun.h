#pragma once

// A game running in a viewport: what the editor's play mode and the player share.
// The run owns the scene it plays and the simulation over it, built from a setup:
// the project folder, the save file, the scene's sound and the game library with the
// input state its behaviours read. Each viewport frame the owner calls `frame`, which
// fits the HUD to the image, advances the game unless it is paused and says whether
// a behaviour switched scenes; the owner then places the listener at the camera it
// draws with. The HUD and debug lists to draw are the simulation's.
//
// Invariants: the scene and the simulation live as long as the run (the simulation
// goes first); a scene switch replaces the scene's contents, never the object, so a
// pointer to scene() stays good. Paused means no steps and a paused sound device.
//
// Failures: sound that cannot start is logged as a warning "<reason> - playing
// without sound" on the setup's category and the game runs silently; nothing throws.
// Not thread-safe: the main thread makes every call; the input state must outlive
// the run.

#include <filesystem>
#include <memory>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <orvane/runtime/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

class InputState;
class ScriptModule;
class Simulation;

class ORVANE_RUNTIME_API GameRun {
public:
    struct Setup {
        std::filesystem::path projectRoot;
        // The save file, relative to its root (SaveData: folders below the root are
        // opened without following links); either empty: saves stay in memory.
        std::filesystem::path saveRoot;
        std::filesystem::path saveFile;
        std::shared_ptr<ScriptModule> library; // null: no compiled behaviours
        const InputState* input = nullptr; // what the behaviours read
        std::string logCategory; // the owner's log category
        bool soundDevice = true; // false: sound renders offline (AudioWorld::mix)
    };

    // Plays `scene` (not null) in fixed steps of 1/60 s.
    GameRun(std::unique_ptr<Scene> scene, Setup setup);
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // One viewport frame of `dt` seconds drawn at `pixels` (device pixels, `pixelRatio`
    // of them per logical pixel). True when a behaviour switched scenes during it.
    bool frame(float dt, glm::vec2 pixels, float pixelRatio);
    // Puts the listener at the camera of this view matrix; nothing without sound.
    void placeListener(const glm::mat4& view);

    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // A rebuilt game library: the behaviours are made again from it, reading the
    // same input.
    void setLibrary(std::shared_ptr<ScriptModule> library);

    Scene& scene() { return *scene_; }
    Simulation& simulation() { return *simulation_; }
    const Simulation& simulation() const { return *simulation_; }

private:
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Simulation> simulation_;
    const InputState* input_;
    bool paused_ = false;
};

} // namespace orvane
