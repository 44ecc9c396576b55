#pragma once

// The C++ interface of a game's behaviours. A behaviour is a class derived from
// Behaviour that overrides start, update and onCollision as it needs, registered with
// ORVANE_BEHAVIOUR after it:
//
//     #include <orvane/Script.hpp>
//     using namespace orvane::script;
//
//     class Spinner : public Behaviour {
//     public:
//         void update(float dt) override { rotateBy(Vec3{0.0f, 90.0f * dt, 0.0f}); }
//     };
//     ORVANE_BEHAVIOUR(Spinner);
//
// A script component whose behaviour is "Spinner" then gets one Spinner per entity.
// Every member reaches the engine through the callback table handed to the game
// library; members act on the behaviour's own entity unless one is passed. The
// engine ignores what cannot be done (an entity that is gone, a service the scene
// lacks) and answers with kNoEntity, false, 0, an empty text or the fallback.
//
// An exception that leaves start, update, onCollision or a timer disables that one
// behaviour; its what() text reaches the log. Timers run just before update, each at
// most once per step. Use the members only on the thread that calls the behaviour,
// from its constructor to its destructor.
//
// This header needs only the standard library and compiles as C++20.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__GNUC__) || defined(__clang__)
// Kept inside the game library: never exported, never shared with a library loaded
// before or after it (a reloaded game must not bind to the previous one's classes).
#define ORVANE_SDK_LOCAL __attribute__((visibility("hidden")))
#else
#define ORVANE_SDK_LOCAL
#endif

namespace orvane::script {

// An entity of the running scene; kNoEntity means none.
using Entity = std::uint64_t;
inline constexpr Entity kNoEntity = ~Entity{0};

// The version of the engine table and of the game library's interface.
inline constexpr std::uint32_t kScriptInterfaceVersion = 4;

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    float length() const { return std::sqrt(x * x + y * y + z * z); }

    friend Vec3 operator+(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator-(Vec3 a) { return Vec3{-a.x, -a.y, -a.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator*(float s, Vec3 a) { return a * s; }
    friend Vec3 operator/(Vec3 a, float s) { return Vec3{a.x / s, a.y / s, a.z / s}; }
    Vec3& operator+=(Vec3 b) { return *this = *this + b; }
    Vec3& operator-=(Vec3 b) { return *this = *this - b; }
    Vec3& operator*=(float s) { return *this = *this * s; }
};

// What a ray hit.
struct RayHit {
    Entity entity = kNoEntity; // kNoEntity when the body belongs to no entity
    Vec3 point;                // world position of the hit
    Vec3 normal;               // surface normal there
    float distance = 0.0f;     // along the ray
};

// The engine's callback table. Its layout is the binary interface between the engine
// and game libraries of version 4: slot order and argument lists must never change.
extern "C" {
struct EngineApi {
    std::uint32_t version;
    void* user;

    void (*log)(void* user, int level, const char* text);                                   // 0
    std::uint64_t (*find)(void* user, const char* name);                                    // 1
    const char* (*name)(void* user, std::uint64_t e);                                       // 2
    int (*getTransform)(void* user, std::uint64_t e, int which, float* out);                // 3
    int (*setTransform)(void* user, std::uint64_t e, int which, const float* in);           // 4
    int (*keyDown)(void* user, int key);                                                    // 5
    double (*time)(void* user);                                                             // 6
    int (*getVelocity)(void* user, std::uint64_t e, float* out);                            // 7
    int (*setVelocity)(void* user, std::uint64_t e, const float* v);                        // 8
    int (*addForce)(void* user, std::uint64_t e, const float* v, int impulse);              // 9
    int (*raycast)(void* user, const float* origin, const float* direction, float maxDistance,
                   RayHit* out);                                                            // 10
    std::uint64_t (*clone)(void* user, std::uint64_t e);                                    // 11
    void (*destroy)(void* user, std::uint64_t e);                                           // 12
    int (*mouseDown)(void* user, int button);                                               // 13
    void (*mouseDelta)(void* user, float* out);                                             // 14
    double (*parameter)(void* user, std::uint64_t e, const char* key, double fallback);     // 15
    int (*sound)(void* user, std::uint64_t e, int op);                                      // 16
    std::uint64_t (*spawn)(void* user, const char* prefab, const float* position);          // 17
    int (*animation)(void* user, std::uint64_t e, const char* clip, int op);                // 18
    int (*character)(void* user, std::uint64_t e, int op, const float* v);                  // 19
    void (*drawRect)(void* user, const float* rect, const float* color);                    // 20
    void (*drawText)(void* user, const char* text, const float* at, const float* color);    // 21
    void (*screenSize)(void* user, float* out);                                             // 22
    int (*findAll)(void* user, const char* name, std::uint64_t* out, int capacity);         // 23
    int (*loadScene)(void* user, const char* path);                                         // 24
    int (*setMaterial)(void* user, std::uint64_t e, const char* path);                      // 25
    int (*setColor)(void* user, std::uint64_t e, const float* rgb);                         // 26
    void (*mousePosition)(void* user, float* out);                                          // 27
    int (*inputEdge)(void* user, int kind, int index);                                      // 28
    int (*ui)(void* user, int op, const char* text, const float* rect, float* value,
              const float* range);                                                          // 29
    void (*uiStyle)(void* user, const float* accent, float fontSize);                       // 30
    void (*drawTextAligned)(void* user, const char* text, const float* box, int align,
                            const float* color);                                            // 31
    int (*particles)(void* user, std::uint64_t e, int op, int count);                       // 32
    void (*debugDraw)(void* user, int kind, const float* a, const float* b, const float* color); // 33
    int (*animationBlend)(void* user, std::uint64_t e, const char* clip, float seconds);    // 34
    int (*navigation)(void* user, std::uint64_t e, int op, const float* a, const float* b, float* out,
                      int capacity);                                                        // 35
    float (*input)(void* user, int op, int index, const char* name);                        // 36
    int (*save)(void* user, int op, const char* key, const char* text, double number, char* out, int size,
                double* numberOut);                                                         // 37
    int (*vehicle)(void* user, std::uint64_t e, int op, const float* in, float* speedOut);  // 38
    int (*ragdoll)(void* user, std::uint64_t e, int op);                                    // 39
    int (*localize)(void* user, int op, const char* text, char* out, int size);             // 40
    int (*gameMenu)(void* user, int op);                                                    // 41
    int (*timeline)(void* user, std::uint64_t e, int op, const char* name, float* timeOut); // 42
    int (*animParam)(void* user, std::uint64_t e, int kind, const char* name, float value); // 43
    int (*animState)(void* user, std::uint64_t e, char* out, int size);                     // 44
    float (*audioBus)(void* user, const char* bus, int op, float value);                    // 45
};
} // extern "C"

// The engine declares the same table; both sides check the same offsets.
static_assert(offsetof(EngineApi, version) == 0);
static_assert(offsetof(EngineApi, user) == 8);
static_assert(offsetof(EngineApi, log) == 16 + 8 * 0);
static_assert(offsetof(EngineApi, find) == 16 + 8 * 1);
static_assert(offsetof(EngineApi, name) == 16 + 8 * 2);
static_assert(offsetof(EngineApi, getTransform) == 16 + 8 * 3);
static_assert(offsetof(EngineApi, setTransform) == 16 + 8 * 4);
static_assert(offsetof(EngineApi, keyDown) == 16 + 8 * 5);
static_assert(offsetof(EngineApi, time) == 16 + 8 * 6);
static_assert(offsetof(EngineApi, getVelocity) == 16 + 8 * 7);
static_assert(offsetof(EngineApi, setVelocity) == 16 + 8 * 8);
static_assert(offsetof(EngineApi, addForce) == 16 + 8 * 9);
static_assert(offsetof(EngineApi, raycast) == 16 + 8 * 10);
static_assert(offsetof(EngineApi, clone) == 16 + 8 * 11);
static_assert(offsetof(EngineApi, destroy) == 16 + 8 * 12);
static_assert(offsetof(EngineApi, mouseDown) == 16 + 8 * 13);
static_assert(offsetof(EngineApi, mouseDelta) == 16 + 8 * 14);
static_assert(offsetof(EngineApi, parameter) == 16 + 8 * 15);
static_assert(offsetof(EngineApi, sound) == 16 + 8 * 16);
static_assert(offsetof(EngineApi, spawn) == 16 + 8 * 17);
static_assert(offsetof(EngineApi, animation) == 16 + 8 * 18);
static_assert(offsetof(EngineApi, character) == 16 + 8 * 19);
static_assert(offsetof(EngineApi, drawRect) == 16 + 8 * 20);
static_assert(offsetof(EngineApi, drawText) == 16 + 8 * 21);
static_assert(offsetof(EngineApi, screenSize) == 16 + 8 * 22);
static_assert(offsetof(EngineApi, findAll) == 16 + 8 * 23);
static_assert(offsetof(EngineApi, loadScene) == 16 + 8 * 24);
static_assert(offsetof(EngineApi, setMaterial) == 16 + 8 * 25);
static_assert(offsetof(EngineApi, setColor) == 16 + 8 * 26);
static_assert(offsetof(EngineApi, mousePosition) == 16 + 8 * 27);
static_assert(offsetof(EngineApi, inputEdge) == 16 + 8 * 28);
static_assert(offsetof(EngineApi, ui) == 16 + 8 * 29);
static_assert(offsetof(EngineApi, uiStyle) == 16 + 8 * 30);
static_assert(offsetof(EngineApi, drawTextAligned) == 16 + 8 * 31);
static_assert(offsetof(EngineApi, particles) == 16 + 8 * 32);
static_assert(offsetof(EngineApi, debugDraw) == 16 + 8 * 33);
static_assert(offsetof(EngineApi, animationBlend) == 16 + 8 * 34);
static_assert(offsetof(EngineApi, navigation) == 16 + 8 * 35);
static_assert(offsetof(EngineApi, input) == 16 + 8 * 36);
static_assert(offsetof(EngineApi, save) == 16 + 8 * 37);
static_assert(offsetof(EngineApi, vehicle) == 16 + 8 * 38);
static_assert(offsetof(EngineApi, ragdoll) == 16 + 8 * 39);
static_assert(offsetof(EngineApi, localize) == 16 + 8 * 40);
static_assert(offsetof(EngineApi, gameMenu) == 16 + 8 * 41);
static_assert(offsetof(EngineApi, timeline) == 16 + 8 * 42);
static_assert(offsetof(EngineApi, animParam) == 16 + 8 * 43);
static_assert(offsetof(EngineApi, animState) == 16 + 8 * 44);
static_assert(offsetof(EngineApi, audioBus) == 16 + 8 * 45);
static_assert(sizeof(EngineApi) == 384);
static_assert(sizeof(Vec3) == 12);
static_assert(offsetof(RayHit, point) == 8 && offsetof(RayHit, normal) == 20 && offsetof(RayHit, distance) == 32);

// Keyboard keys, by the index the engine expects.
enum class Key : int {
    W,
    A,
    S,
    D,
    Q,
    E,
    F,
    Up,
    Down,
    Left,
    Right,
    Space,
    LeftShift,
    LeftCtrl,
    LeftAlt,
    Escape,
    Enter,
    Tab,
    Backspace,
    B,
    C,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    R,
    T,
    U,
    V,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
};
enum class MouseButton : int { Left, Right, Middle };
enum class GamepadButton : int {
    A,
    B,
    X,
    Y,
    LeftBumper,
    RightBumper,
    Back,
    Start,
    Guide,
    LeftStick,
    RightStick,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
};
enum class GamepadAxis : int { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

// A timer of one behaviour (1, 2, ... in the order they were made; never 0).
using TimerId = std::uint32_t;

inline constexpr Vec3 kWhite{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 kDebugRed{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kDebugGreen{0.0f, 1.0f, 0.0f};

class Behaviour;

namespace detail {

struct Binding {
    const EngineApi* api = nullptr;
    Entity entity = kNoEntity;
};

// The table and entity of the behaviour being made: a Behaviour's constructor takes
// them, so a derived constructor may already use the members.
ORVANE_SDK_LOCAL inline Binding& pendingBinding()
{
    static Binding binding;
    return binding;
}

struct BehaviourClass {
    const char* name;
    Behaviour* (*make)();
};

// The classes of this game library, in registration order.
ORVANE_SDK_LOCAL inline std::vector<BehaviourClass>& behaviourClasses()
{
    static std::vector<BehaviourClass> classes;
    return classes;
}

template <typename Type>
struct Registrar {
    explicit Registrar(const char* name)
    {
        behaviourClasses().push_back(BehaviourClass{name, []() -> Behaviour* { return new Type(); }});
    }
};

struct Access;

} // namespace detail

class Behaviour {
public:
    Behaviour() : api_(detail::pendingBinding().api), entity_(detail::pendingBinding().entity) {}
    virtual ~Behaviour() = default;
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;

    // Once when play begins (or after the game was rebuilt and reloaded).
    virtual void start() {}
    // Every fixed step; dt in seconds.
    virtual void update(float dt) { (void)dt; }
    // This entity started touching `other`.
    virtual void onCollision(Entity other) { (void)other; }

    // ----- Entities

    Entity entity() const { return entity_; }
    std::string name() const { return name(entity_); }
    std::string name(Entity e) const
    {
        const char* text = api_->name(api_->user, e);
        return text != nullptr ? text : "";
    }
    Entity find(const std::string& name) const { return api_->find(api_->user, name.c_str()); }
    std::vector<Entity> findAll(const std::string& name) const
    {
        std::vector<Entity> found;
        for (int count = api_->findAll(api_->user, name.c_str(), nullptr, 0); count > 0;) {
            found.resize(static_cast<std::size_t>(count));
            const int again = api_->findAll(api_->user, name.c_str(), found.data(), count);
            if (again <= count) {
                found.resize(static_cast<std::size_t>(again < 0 ? 0 : again));
                break;
            }
            count = again;
        }
        return found;
    }
    Entity clone(Entity source) const { return api_->clone(api_->user, source); }
    Entity spawn(const std::string& prefab, Vec3 position) const
    {
        return api_->spawn(api_->user, prefab.c_str(), &position.x);
    }
    // At the end of the step.
    void destroy(Entity e) const { api_->destroy(api_->user, e); }
    // At the end of the step; `path` is a ".oscene" file inside the project.
    bool loadScene(const std::string& path) const { return api_->loadScene(api_->user, path.c_str()) != 0; }

    // ----- Transform (local; rotations in Euler degrees)

    Vec3 position() const { return transformOf(entity_, 0); }
    Vec3 rotation() const { return transformOf(entity_, 1); }
    Vec3 scale() const { return transformOf(entity_, 2); }
    void setPosition(Vec3 v) const { setTransformOf(entity_, 0, v); }
    void setRotation(Vec3 degrees) const { setTransformOf(entity_, 1, degrees); }
    void setScale(Vec3 v) const { setTransformOf(entity_, 2, v); }
    void moveBy(Vec3 v) const { setPosition(position() + v); }
    void rotateBy(Vec3 degrees) const { setRotation(rotation() + degrees); }
    Vec3 positionOf(Entity e) const { return transformOf(e, 0); }
    void setPositionOf(Entity e, Vec3 v) const { setTransformOf(e, 0, v); }

    // ----- Physics

    Vec3 velocity() const
    {
        Vec3 v;
        api_->getVelocity(api_->user, entity_, &v.x);
        return v;
    }
    void setVelocity(Vec3 v) const { api_->setVelocity(api_->user, entity_, &v.x); }
    void addForce(Vec3 newtons) const { api_->addForce(api_->user, entity_, &newtons.x, 0); }
    void addImpulse(Vec3 newtonSeconds) const { api_->addForce(api_->user, entity_, &newtonSeconds.x, 1); }
    bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RayHit& hit) const
    {
        return api_->raycast(api_->user, &origin.x, &direction.x, maxDistance, &hit) != 0;
    }

    // ----- Character, vehicle, ragdoll

    void move(Vec3 velocity) const { api_->character(api_->user, entity_, 0, &velocity.x); }
    bool jump(float speed) const { return api_->character(api_->user, entity_, 1, &speed) != 0; }
    bool grounded() const { return api_->character(api_->user, entity_, 2, nullptr) != 0; }
    void drive(float throttle, float steering, float brake = 0.0f, float handbrake = 0.0f) const
    {
        const float in[4] = {throttle, steering, brake, handbrake};
        api_->vehicle(api_->user, entity_, 0, in, nullptr);
    }
    float vehicleSpeed() const
    {
        float speed = 0.0f;
        return api_->vehicle(api_->user, entity_, 1, nullptr, &speed) != 0 ? speed : 0.0f;
    }
    void setRagdoll(bool active) const { api_->ragdoll(api_->user, entity_, active ? 1 : 0); }
    bool isRagdoll() const { return api_->ragdoll(api_->user, entity_, 2) != 0; }

    // ----- HUD (pixels, origin top left; colours 0 to 1)

    void drawRect(float x, float y, float w, float h, Vec3 color, float alpha = 1.0f) const
    {
        const float rect[4] = {x, y, w, h};
        const float rgba[4] = {color.x, color.y, color.z, alpha};
        api_->drawRect(api_->user, rect, rgba);
    }
    void drawText(const std::string& text, float x, float y, float size = 24.0f, Vec3 color = kWhite,
                  float alpha = 1.0f) const
    {
        const float at[3] = {x, y, size};
        const float rgba[4] = {color.x, color.y, color.z, alpha};
        api_->drawText(api_->user, text.c_str(), at, rgba);
    }
    void drawTextCentered(const std::string& text, float centerX, float y, float size = 24.0f, Vec3 color = kWhite,
                          float alpha = 1.0f) const
    {
        drawAligned(text, centerX, y, size, 1, color, alpha);
    }
    void drawTextRight(const std::string& text, float rightX, float y, float size = 24.0f, Vec3 color = kWhite,
                       float alpha = 1.0f) const
    {
        drawAligned(text, rightX, y, size, 2, color, alpha);
    }
    // Width in x, height in y.
    Vec3 screenSize() const
    {
        float size[2] = {0.0f, 0.0f};
        api_->screenSize(api_->user, size);
        return Vec3{size[0], size[1], 0.0f};
    }

    // ----- Game UI

    // True on the step it is clicked.
    bool button(const std::string& text, float x, float y, float w = 220.0f, float h = 48.0f) const
    {
        const float rect[4] = {x, y, w, h};
        return api_->ui(api_->user, 0, text.c_str(), rect, nullptr, nullptr) != 0;
    }
    // Flips `value` on the step it is clicked, and then returns true.
    bool checkbox(const std::string& text, bool& value, float x, float y, float w = 260.0f, float h = 40.0f) const
    {
        const float rect[4] = {x, y, w, h};
        float state = value ? 1.0f : 0.0f;
        const bool toggled = api_->ui(api_->user, 1, text.c_str(), rect, &state, nullptr) != 0;
        if (toggled) {
            value = !value;
        }
        return toggled;
    }
    // True when the user changed `value`.
    bool slider(const std::string& text, float& value, float min, float max, float x, float y, float w = 320.0f,
                float h = 40.0f) const
    {
        const float rect[4] = {x, y, w, h};
        const float range[2] = {min, max};
        return api_->ui(api_->user, 2, text.c_str(), rect, &value, range) != 0;
    }
    void panel(float x, float y, float w, float h) const
    {
        const float rect[4] = {x, y, w, h};
        api_->ui(api_->user, 3, "", rect, nullptr, nullptr);
    }
    void uiStyle(Vec3 accent, float fontSize = 22.0f) const { api_->uiStyle(api_->user, &accent.x, fontSize); }

    // ----- Rendering

    // A ".omat" material of the project; an empty path returns to the mesh's own look.
    bool setMaterial(const std::string& path) const { return setMaterialOf(entity_, path); }
    bool setMaterialOf(Entity e, const std::string& path) const
    {
        return api_->setMaterial(api_->user, e, path.c_str()) != 0;
    }
    bool setColor(Vec3 rgb) const { return api_->setColor(api_->user, entity_, &rgb.x) != 0; }

    // ----- Input

    bool keyDown(Key key) const { return api_->keyDown(api_->user, static_cast<int>(key)) != 0; }
    bool keyPressed(Key key) const { return api_->inputEdge(api_->user, 2, static_cast<int>(key)) != 0; }
    bool mouseDown(MouseButton button) const { return api_->mouseDown(api_->user, static_cast<int>(button)) != 0; }
    bool mousePressed(MouseButton b) const { return api_->inputEdge(api_->user, 0, static_cast<int>(b)) != 0; }
    bool mouseReleased(MouseButton b) const { return api_->inputEdge(api_->user, 1, static_cast<int>(b)) != 0; }
    Vec3 mouseDelta() const
    {
        float delta[2] = {0.0f, 0.0f};
        api_->mouseDelta(api_->user, delta);
        return Vec3{delta[0], delta[1], 0.0f};
    }
    Vec3 mousePosition() const
    {
        float at[2] = {0.0f, 0.0f};
        api_->mousePosition(api_->user, at);
        return Vec3{at[0], at[1], 0.0f};
    }
    bool action(const std::string& name) const { return api_->input(api_->user, 0, 0, name.c_str()) != 0.0f; }
    bool actionPressed(const std::string& name) const { return api_->input(api_->user, 1, 0, name.c_str()) != 0.0f; }
    float axis(const std::string& name) const { return api_->input(api_->user, 2, 0, name.c_str()); }
    bool gamepadConnected() const { return api_->input(api_->user, 3, 0, "") != 0.0f; }
    bool gamepadButton(GamepadButton b) const { return api_->input(api_->user, 4, static_cast<int>(b), "") != 0.0f; }
    bool gamepadPressed(GamepadButton b) const { return api_->input(api_->user, 5, static_cast<int>(b), "") != 0.0f; }
    float gamepadAxis(GamepadAxis a) const { return api_->input(api_->user, 6, static_cast<int>(a), ""); }

    // ----- Saves

    void saveNumber(const std::string& key, double value) const
    {
        api_->save(api_->user, 0, key.c_str(), "", value, nullptr, 0, nullptr);
    }
    double loadNumber(const std::string& key, double fallback = 0.0) const
    {
        double value = fallback;
        return api_->save(api_->user, 1, key.c_str(), "", 0.0, nullptr, 0, &value) != 0 ? value : fallback;
    }
    void saveText(const std::string& key, const std::string& text) const
    {
        api_->save(api_->user, 2, key.c_str(), text.c_str(), 0.0, nullptr, 0, nullptr);
    }
    std::string loadText(const std::string& key, const std::string& fallback = "") const
    {
        std::string text;
        const bool found = copyOut(text, [&](char* out, int size) {
            return api_->save(api_->user, 3, key.c_str(), "", 0.0, out, size, nullptr);
        });
        return found ? text : fallback;
    }
    bool hasSave(const std::string& key) const
    {
        return api_->save(api_->user, 4, key.c_str(), "", 0.0, nullptr, 0, nullptr) != 0;
    }
    void deleteSave(const std::string& key) const
    {
        api_->save(api_->user, 5, key.c_str(), "", 0.0, nullptr, 0, nullptr);
    }
    void deleteAllSaves() const { api_->save(api_->user, 6, "", "", 0.0, nullptr, 0, nullptr); }

    // ----- Debug drawing (shown for one step)

    void debugLine(Vec3 from, Vec3 to, Vec3 color = kDebugRed) const { debugShape(0, from, to, color); }
    void debugBox(Vec3 center, Vec3 halfSize, Vec3 color = kDebugGreen) const
    {
        debugShape(1, center, halfSize, color);
    }
    void debugSphere(Vec3 center, float radius, Vec3 color = kDebugGreen) const
    {
        debugShape(2, center, Vec3{radius, 0.0f, 0.0f}, color);
    }

    // ----- Timers (run just before update, each at most once per step)

    // Calls `callable` once, `seconds` from now.
    template <typename Callable>
    TimerId after(float seconds, Callable&& callable)
    {
        return addTimer(seconds, 0.0f, std::function<void()>(std::forward<Callable>(callable)));
    }
    // Calls `callable` every `seconds` (at least 0.001), the first time `seconds` from now.
    template <typename Callable>
    TimerId every(float seconds, Callable&& callable)
    {
        const float interval = seconds > 0.001f ? seconds : 0.001f;
        return addTimer(interval, interval, std::function<void()>(std::forward<Callable>(callable)));
    }
    // A timer that already ran out or was cancelled is ignored.
    void cancelTimer(TimerId id)
    {
        for (Timer& timer : timers_) {
            if (timer.id == id) {
                timer.cancelled = true;
            }
        }
    }

    // ----- Navigation

    std::vector<Vec3> findPath(Vec3 from, Vec3 to) const
    {
        // The table reports at most as many points as there is room for.
        for (int capacity = 256;; capacity *= 4) {
            std::vector<Vec3> points(static_cast<std::size_t>(capacity));
            const int count = api_->navigation(api_->user, entity_, 0, &from.x, &to.x, &points.front().x, capacity);
            if (count < capacity || capacity >= (1 << 16)) {
                points.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
                return points;
            }
        }
    }
    bool moveTo(Vec3 target) const
    {
        return api_->navigation(api_->user, entity_, 1, &target.x, nullptr, nullptr, 0) != 0;
    }
    void stopMoving() const { api_->navigation(api_->user, entity_, 2, nullptr, nullptr, nullptr, 0); }
    bool isMoving() const { return api_->navigation(api_->user, entity_, 3, nullptr, nullptr, nullptr, 0) != 0; }

    // ----- Timelines

    bool playTimeline() const { return api_->timeline(api_->user, entity_, 0, "", nullptr) != 0; }
    void stopTimeline() const { api_->timeline(api_->user, entity_, 1, "", nullptr); }
    bool timelinePlaying() const { return api_->timeline(api_->user, entity_, 2, "", nullptr) != 0; }
    float timelineTime() const
    {
        float time = 0.0f;
        return api_->timeline(api_->user, entity_, 3, "", &time) != 0 ? time : 0.0f;
    }
    // Whether a timeline passed the event marker `name` in this step.
    bool timelineEvent(std::string_view name) const
    {
        const std::string text(name);
        return api_->timeline(api_->user, entity_, 4, text.c_str(), nullptr) != 0;
    }

    // ----- Localisation

    // The text of `key` in the current language; the key itself when there is none.
    std::string tr(std::string_view key) const { return localized(0, key); }
    bool setLanguage(std::string_view code) const
    {
        const std::string text(code);
        return api_->localize(api_->user, 1, text.c_str(), nullptr, 0) != 0;
    }
    std::string language() const { return localized(2, ""); }
    std::vector<std::string> languages() const
    {
        std::vector<std::string> codes;
        const std::string joined = localized(3, "");
        for (std::size_t begin = 0; begin < joined.size();) {
            const std::size_t comma = joined.find(',', begin);
            const std::size_t end = comma == std::string::npos ? joined.size() : comma;
            if (end > begin) {
                codes.push_back(joined.substr(begin, end - begin));
            }
            begin = end + 1;
        }
        return codes;
    }

    // ----- Game menu

    void openGameMenu() const { api_->gameMenu(api_->user, 0); }
    bool gameMenuOpen() const { return api_->gameMenu(api_->user, 1) != 0; }
    void openGameSettings() const { api_->gameMenu(api_->user, 2); }

    // ----- Particles

    void emitParticles(int count) const { api_->particles(api_->user, entity_, 2, count); }
    void setParticlesPlaying(bool playing) const { api_->particles(api_->user, entity_, playing ? 1 : 0, 0); }
    int particleCount() const { return api_->particles(api_->user, entity_, 3, 0); }

    // ----- Animation

    // An empty clip plays the default one.
    bool playAnimation(const std::string& clip = "") const
    {
        return api_->animation(api_->user, entity_, clip.c_str(), 1) != 0;
    }
    void stopAnimation() const { api_->animation(api_->user, entity_, "", 0); }
    bool crossfadeAnimation(const std::string& clip, float seconds = 0.25f) const
    {
        return api_->animationBlend(api_->user, entity_, clip.c_str(), seconds) != 0;
    }
    bool animationPlaying() const { return api_->animation(api_->user, entity_, "", 2) != 0; }
    bool setAnimFloat(const std::string& name, float value) const { return animParam(0, name, value); }
    bool setAnimBool(const std::string& name, bool value) const { return animParam(1, name, value ? 1.0f : 0.0f); }
    bool setAnimTrigger(const std::string& name) const { return animParam(2, name, 0.0f); }
    // The current state of the animator's state machine; empty when there is none.
    std::string animState() const
    {
        std::string state;
        if (api_->version >= 4 && api_->animState != nullptr) {
            copyOut(state, [&](char* out, int size) { return api_->animState(api_->user, entity_, out, size); });
        }
        return state;
    }

    // ----- Audio (buses: Master, Music, SFX, UI, Voice, Ambience)

    void playSound() const { playSoundOn(entity_); }
    void stopSound() const { api_->sound(api_->user, entity_, 0); }
    bool soundPlaying() const { return api_->sound(api_->user, entity_, 2) != 0; }
    void playSoundOn(Entity e) const { api_->sound(api_->user, e, 1); }
    void setBusVolume(const std::string& bus, float volume) const
    {
        api_->audioBus(api_->user, bus.c_str(), 0, volume);
    }
    float busVolume(const std::string& bus) const { return api_->audioBus(api_->user, bus.c_str(), 1, 0.0f); }
    void setBusMuted(const std::string& bus, bool muted) const
    {
        api_->audioBus(api_->user, bus.c_str(), 2, muted ? 1.0f : 0.0f);
    }

    // ----- Time and log

    // Simulated seconds since play began.
    double time() const { return api_->time(api_->user); }
    // A number from the script component's parameters ("speed = 2.5; jump = 4").
    float param(const std::string& key, float fallback) const
    {
        return static_cast<float>(api_->parameter(api_->user, entity_, key.c_str(), fallback));
    }
    void log(const std::string& message) const { api_->log(api_->user, 0, message.c_str()); }
    void warn(const std::string& message) const { api_->log(api_->user, 1, message.c_str()); }

private:
    friend struct detail::Access;

    struct Timer {
        TimerId id;
        float remaining;
        float interval; // 0 for a one-shot timer
        bool cancelled;
        std::function<void()> callable;
    };

    Vec3 transformOf(Entity e, int which) const
    {
        Vec3 v;
        api_->getTransform(api_->user, e, which, &v.x);
        return v;
    }
    void setTransformOf(Entity e, int which, Vec3 v) const { api_->setTransform(api_->user, e, which, &v.x); }

    void drawAligned(const std::string& text, float x, float y, float size, int align, Vec3 color, float alpha) const
    {
        const float box[4] = {x, y, 0.0f, size};
        const float rgba[4] = {color.x, color.y, color.z, alpha};
        api_->drawTextAligned(api_->user, text.c_str(), box, align, rgba);
    }

    void debugShape(int kind, Vec3 a, Vec3 b, Vec3 color) const
    {
        const float rgba[4] = {color.x, color.y, color.z, 1.0f};
        api_->debugDraw(api_->user, kind, &a.x, &b.x, rgba);
    }

    bool animParam(int kind, const std::string& name, float value) const
    {
        return api_->version >= 4 && api_->animParam != nullptr &&
               api_->animParam(api_->user, entity_, kind, name.c_str(), value) != 0;
    }

    std::string localized(int op, std::string_view text) const
    {
        const std::string argument(text);
        std::string result;
        copyOut(result,
                [&](char* out, int size) { return api_->localize(api_->user, op, argument.c_str(), out, size); });
        return result;
    }

    // A text result: ask for its length, then copy it into room for length + 1 bytes.
    // False when there is no text.
    template <typename Call>
    static bool copyOut(std::string& text, Call&& call)
    {
        const int length = call(nullptr, 0);
        if (length < 0) {
            return false;
        }
        text.assign(static_cast<std::size_t>(length) + 1, '\0');
        const int copied = call(text.data(), length + 1);
        text.resize(static_cast<std::size_t>(copied < 0 ? 0 : (copied < length ? copied : length)));
        return copied >= 0;
    }

    TimerId addTimer(float delay, float interval, std::function<void()> callable)
    {
        const TimerId id = ++lastTimerId_;
        timers_.push_back(Timer{id, delay, interval, false, std::move(callable)});
        return id;
    }

    // Before every update: timers count down by dt; a timer that runs out is called
    // once (a repeating one is wound up by one interval). Timers made meanwhile wait
    // for the next step.
    void runTimers(float dt)
    {
        const std::size_t due = timers_.size();
        for (std::size_t index = 0; index < due; ++index) {
            Timer& timer = timers_[index];
            if (timer.cancelled) {
                continue;
            }
            timer.remaining -= dt;
            if (timer.remaining > 0.0f) {
                continue;
            }
            if (timer.interval > 0.0f) {
                timer.remaining += timer.interval;
            } else {
                timer.cancelled = true;
            }
            // A copy: the callable may add timers, which can move the list.
            const std::function<void()> callable = timer.callable;
            callable();
        }
        std::erase_if(timers_, [](const Timer& timer) { return timer.cancelled; });
    }

    const EngineApi* api_;
    Entity entity_;
    std::vector<Timer> timers_;
    TimerId lastTimerId_ = 0;
};

namespace detail {

// What the game library's entry points need of a behaviour.
struct Access {
    static void runTimers(Behaviour& behaviour, float dt) { behaviour.runTimers(dt); }
};

} // namespace detail

} // namespace orvane::script

#define ORVANE_SCRIPT_CONCAT_INNER(a, b) a##b
#define ORVANE_SCRIPT_CONCAT(a, b) ORVANE_SCRIPT_CONCAT_INNER(a, b)

// Registers the behaviour class `Type` under its name, after the class:
// ORVANE_BEHAVIOUR(Player);
#define ORVANE_BEHAVIOUR(Type)                                                                                         \
    static const ::orvane::script::detail::Registrar<Type> ORVANE_SCRIPT_CONCAT(orvaneBehaviourRegistrar_,             \
                                                                                __COUNTER__)(#Type)
