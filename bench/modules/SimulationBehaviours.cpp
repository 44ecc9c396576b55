// The game library of the simulation benchmark, written against the SDK as a game's
// behaviours are: movers drift along x, walkers pace between two corners of the
// floor on the navigation mesh.

#include <orvane/Script.hpp>
#include <orvane/ScriptModuleMain.hpp>

using namespace orvane::script;

class Mover : public Behaviour {
public:
    void update(float dt) override { moveBy(Vec3{0.1f * dt, 0.0f, 0.0f}); }
};
ORVANE_BEHAVIOUR(Mover);

class Walker : public Behaviour {
public:
    void update(float) override
    {
        if (isMoving()) {
            return;
        }
        // Matches the corners of the benchmark's floor.
        const float side = position().x < 0.0f ? 25.0f : -25.0f;
        moveTo(Vec3{side, 0.0f, side});
    }
};
ORVANE_BEHAVIOUR(Walker);
