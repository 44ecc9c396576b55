/*
 * Declares the entry points behaviour code reaches through the table that engineTable fills. Data
 * crosses as plain C types: entities as 64-bit numbers, vectors as float pointers without a
 * length, texts as NUL-terminated strings. Many slots pick their action by an op, kind or which
 * number, so the meaning of the other arguments, and which of them may be null, depends on that
 * number. The user pointer is the one link to a runner's state, so calls made with the same
 * pointer share its scene, queues and buffers.
 */
#pragma once

// The 46 engine callbacks, one declaration per slot of EngineApi in slot order.
// Each takes the runner's context as `user`, never throws and reports by its result.

#include <cstdint>

#include <orvane/script/EngineApi.h>

namespace orvane::script::callbacks {

using u64 = std::uint64_t;

void log(void* user, int level, const char* text) noexcept;
u64 find(void* user, const char* name) noexcept;
const char* name(void* user, u64 e) noexcept;
// Here and in setTransform, which is 0 for position, 1 for rotation and 2 for scale, and the array
// holds three floats. A 0 result leaves out untouched.
int getTransform(void* user, u64 e, int which, float* out) noexcept;
int setTransform(void* user, u64 e, int which, const float* in) noexcept;
int keyDown(void* user, int key) noexcept;
double time(void* user) noexcept;
int getVelocity(void* user, u64 e, float* out) noexcept;
int setVelocity(void* user, u64 e, const float* v) noexcept;
int addForce(void* user, u64 e, const float* v, int impulse) noexcept;
int raycast(void* user, const float* origin, const float* direction, float maxDistance, RayHit* out) noexcept;
u64 clone(void* user, u64 e) noexcept;
void destroy(void* user, u64 e) noexcept;
int mouseDown(void* user, int button) noexcept;
void mouseDelta(void* user, float* out) noexcept;
double parameter(void* user, u64 e, const char* key, double fallback) noexcept;
int sound(void* user, u64 e, int op) noexcept;
u64 spawn(void* user, const char* prefab, const float* position) noexcept;
int animation(void* user, u64 e, const char* clip, int op) noexcept;
int character(void* user, u64 e, int op, const float* v) noexcept;
void drawRect(void* user, const float* rect, const float* color) noexcept;
void drawText(void* user, const char* text, const float* at, const float* color) noexcept;
void screenSize(void* user, float* out) noexcept;
int findAll(void* user, const char* name, u64* out, int capacity) noexcept;
int loadScene(void* user, const char* path) noexcept;
int setMaterial(void* user, u64 e, const char* path) noexcept;
int setColor(void* user, u64 e, const float* rgb) noexcept;
void mousePosition(void* user, float* out) noexcept;
int inputEdge(void* user, int kind, int index) noexcept;
// The role of value follows op: the current state for a checkbox (1), input and output for a
// slider (2), the alignment for a label (4). Only the slider reads range, as its two ends.
int ui(void* user, int op, const char* text, const float* rect, float* value, const float* range) noexcept;
void uiStyle(void* user, const float* accent, float fontSize) noexcept;
void drawTextAligned(void* user, const char* text, const float* box, int align, const float* color) noexcept;
int particles(void* user, u64 e, int op, int count) noexcept;
void debugDraw(void* user, int kind, const float* a, const float* b, const float* color) noexcept;
int animationBlend(void* user, u64 e, const char* clip, float seconds) noexcept;
int navigation(void* user, u64 e, int op, const float* a, const float* b, float* out, int capacity) noexcept;
float input(void* user, int op, int index, const char* name) noexcept;
// Only op 3 uses out and size, and only op 1 uses numberOut. The result is a flag for the other
// ops but a text length for op 3.
int save(void* user, int op, const char* key, const char* text, double number, char* out, int size,
         double* numberOut) noexcept;
int vehicle(void* user, u64 e, int op, const float* in, float* speedOut) noexcept;
int ragdoll(void* user, u64 e, int op) noexcept;
int localize(void* user, int op, const char* text, char* out, int size) noexcept;
int gameMenu(void* user, int op) noexcept;
int timeline(void* user, u64 e, int op, const char* name, float* timeOut) noexcept;
int animParam(void* user, u64 e, int kind, const char* name, float value) noexcept;
int animState(void* user, u64 e, char* out, int size) noexcept;
float audioBus(void* user, const char* bus, int op, float value) noexcept;

} // namespace orvane::script::callbacks
