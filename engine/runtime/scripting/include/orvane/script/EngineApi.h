#pragma once

// The engine callback table: the one door through which behaviour code reaches the
// engine. Native behaviours get a pointer to it when they are created, the Lua and
// visual-script runtimes call through it too. It is a plain C record of a version,
// an opaque user pointer and 46 function pointers; every callback takes `user` as
// its first argument. Game libraries compile this layout in, so the slot order, the
// argument lists and the version are a binary interface: change none of them.
//
// Entities cross the table as 64-bit values: the 32-bit registry handle widened
// with zeros. kNoEntity (all ones) means none. A callback given an entity that is
// not alive, a value with any of the upper 32 bits set, a null pointer it needs, or
// lacking the world service it needs, does nothing and returns its failure value
// (0, kNoEntity, -1 or the given fallback). Callbacks never throw.
//
// Text results follow one copy-out rule: at most size - 1 bytes and a NUL are
// written to `out` when it is not null and size > 0, and the full length of the
// text is returned (so a caller can ask again with more room), or -1 when there is
// no text.
//
// Not thread-safe: callbacks run on the thread that steps the simulation, during the
// runner's update, collision dispatch or the start of new instances.

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orvane::script {

inline constexpr std::uint64_t kNoEntity = ~std::uint64_t{0};
inline constexpr std::uint32_t kEngineApiVersion = 4;

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

// What a ray hit (slot 10).
struct RayHit {
    std::uint64_t entity = kNoEntity; // kNoEntity when the body belongs to no entity
    Vec3 point;                       // world position of the hit
    Vec3 normal;                      // surface normal there
    float distance = 0.0f;            // along the ray
};

extern "C" {

// Slot by slot; `e` is an entity argument. Vectors are three floats, colours four
// (RGBA, 0..1), rectangles four (x, y, width, height in HUD pixels, origin top left).
struct EngineApi {
    std::uint32_t version; // kEngineApiVersion
    void* user;            // handed back as the first argument of every callback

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

// The layout game libraries compile in: version at 0, user at 8, slot k at 16 + 8k.
// The SDK (sdk/include/orvane/Script.hpp) declares the same table for them and checks
// the same offsets.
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

} // namespace orvane::script
