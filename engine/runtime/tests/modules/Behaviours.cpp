// Behaviours for the loader and runner tests, written against the SDK as a game's
// would be. GENERATION tells two builds of this file apart; EXTRA_CLASS adds a class
// (the "rebuilt" library).

#include <orvane/Script.hpp>

#include <string>

using namespace orvane::script;

// Steps one metre along x per update from where it started.
class Mover : public Behaviour {
public:
    // GENERATION is compiled into the message, so after a reload the log tells which build's code
    // destroyed the instance.
    ~Mover() override { log("Mover destroyed by generation " + std::to_string(GENERATION)); }

    // The starting point is read once, so that update can work out an absolute position from it.
    void start() override { origin_ = position(); }

    // Ignores the time passed: the third update puts the entity at origin + 3 whatever the step
    // length. Because the position is computed from the origin and not from where the entity is
    // now, a move made by anything else is overwritten at the next update.
    void update(float) override
    {
        ++steps_;
        setPosition(origin_ + Vec3{static_cast<float>(steps_), 0.0f, 0.0f});
    }

private:
    Vec3 origin_;
    int steps_ = 0;
};
ORVANE_BEHAVIOUR(Mover);

// Logs what its timers and its update do, in order.
class TimerProbe : public Behaviour {
public:
    void start() override
    {
        // The period is shorter than a step of a sixtieth of a second (about 0.0167), so three
        // whole periods fit into one such step.
        every(0.005f, [this] { log("every"); });
        after(0.03f, [this] { log("after"); });
        // Cancelled within start, before any time has passed, so its message must not be logged
        // although its delay is shorter than that of the `after` timer above.
        const TimerId cancelled = after(0.01f, [this] { log("cancelled"); });
        cancelTimer(cancelled);
    }

    // Logged so that the order of timers and updates can be read from the messages.
    void update(float) override { log("update"); }
};
ORVANE_BEHAVIOUR(TimerProbe);

// Calls every slot of the engine table once, in slot order, when it starts.
class SlotProbe : public Behaviour {
public:
    // The numbers at the line ends are slot indexes, 0 to 45, so the calls must stay in this order
    // and a new slot needs its own call at the end. Slot 12 destroys the behaviour's own entity,
    // yet 33 more calls follow: this relies on destruction waiting until the end of the step.
    void start() override
    {
        const Entity self = entity();
        // `hit` and `ticked` serve as arguments for raycast and checkbox; their values are not
        // used afterwards.
        RayHit hit;
        bool ticked = false;
        log("slot 0");                                        // 0
        find("x");                                            // 1
        name(self);                                           // 2
        position();                                           // 3
        setPosition(Vec3{});                                  // 4
        keyDown(Key::Space);                                  // 5
        time();                                               // 6
        velocity();                                           // 7
        setVelocity(Vec3{});                                  // 8
        addForce(Vec3{});                                     // 9
        raycast(Vec3{}, Vec3{0.0f, -1.0f, 0.0f}, 10.0f, hit); // 10
        clone(self);                                          // 11
        destroy(self);                                        // 12
        mouseDown(MouseButton::Left);                         // 13
        mouseDelta();                                         // 14
        param("speed", 1.0f);                                 // 15
        playSound();                                          // 16
        spawn("Prefabs/x.oprefab", Vec3{});                   // 17
        playAnimation();                                      // 18
        move(Vec3{});                                         // 19
        drawRect(0, 0, 1, 1, Vec3{});                         // 20
        drawText("x", 0, 0);                                  // 21
        screenSize();                                         // 22
        findAll("x");                                         // 23
        loadScene("x.oscene");                                // 24
        setMaterial("");                                      // 25
        setColor(Vec3{});                                     // 26
        mousePosition();                                      // 27
        keyPressed(Key::W);                                   // 28
        checkbox("x", ticked, 0, 0);                          // 29
        uiStyle(Vec3{});                                      // 30
        drawTextCentered("x", 0, 0);                          // 31
        particleCount();                                      // 32
        debugSphere(Vec3{}, 1.0f);                            // 33
        crossfadeAnimation("x");                              // 34
        moveTo(Vec3{});                                       // 35
        axis("x");                                            // 36
        hasSave("x");                                         // 37
        drive(1.0f, 0.0f);                                    // 38
        isRagdoll();                                          // 39
        setLanguage("en");                                    // 40
        gameMenuOpen();                                       // 41
        timelinePlaying();                                    // 42
        setAnimTrigger("x");                                  // 43
        animState();                                          // 44
        busVolume("Music");                                   // 45
    }
};
ORVANE_BEHAVIOUR(SlotProbe);

#ifdef EXTRA_CLASS
// Overrides nothing; what matters is that it is registered, which gives a build with EXTRA_CLASS
// four behaviours instead of three.
class Extra : public Behaviour {};
ORVANE_BEHAVIOUR(Extra);
#endif
