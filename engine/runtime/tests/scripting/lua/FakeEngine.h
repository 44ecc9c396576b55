/*
 * Builds an engine table whose callbacks find their fake through the user pointer, so a test sets
 * public fields, hands the address of api to a host, runs a script and then reads back what
 * arrived. Calls go to one list in order and log lines to another, which last, count and logged
 * search. Some slots, getTransform among them, answer without leaving a record. Because api.user
 * is the object's own address, the object has to stay where it was built while the table is in
 * use.
 */
#pragma once

// An engine callback table over a small fake world, for the Lua host's tests: it
// keeps entity positions, records every call by slot name with its numbers and text,
// and answers with values a test sets. Every slot is filled.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <orvane/script/EngineApi.h>

namespace orvane::test {

struct FakeEngine {
    // Arguments of different types share one list of doubles. An entity id is exact there up to
    // 2^53; for larger ones, cast the expected id to double as well before comparing.
    struct Call {
        std::string slot;
        std::vector<double> numbers;
        std::string text;
    };

    FakeEngine();

    // Valid only for the pointer the constructor stores in api.user, as the cast checks nothing.
    static FakeEngine& of(void* user) { return *static_cast<FakeEngine*>(user); }

    // Searches from the back, so it finds the newest call, or null if the slot was never recorded.
    // The pointer refers into calls, and a later record may move that storage, so read it before
    // running more script.
    const Call* last(const std::string& slot) const
    {
        for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
            if (call->slot == slot) {
                return &*call;
            }
        }
        return nullptr;
    }

    std::size_t count(const std::string& slot) const
    {
        std::size_t n = 0;
        for (const Call& call : calls) {
            n += call.slot == slot ? 1 : 0;
        }
        return n;
    }

    // Copies the lines of one level in the order they were logged; other levels are skipped.
    std::vector<std::string> logged(int level) const
    {
        std::vector<std::string> texts;
        for (const auto& [lineLevel, text] : logs) {
            if (lineLevel == level) {
                texts.push_back(text);
            }
        }
        return texts;
    }

    // A null text is stored as an empty one, since a std::string can't be built from null. A test
    // therefore can't tell the two apart.
    void record(const char* slot, std::vector<double> numbers = {}, const char* text = nullptr)
    {
        calls.push_back({slot, std::move(numbers), text == nullptr ? "" : text});
    }

    script::EngineApi api{};
    std::vector<Call> calls;
    std::vector<std::pair<int, std::string>> logs;
    // Having a key here is what makes an entity exist for name, getTransform and setTransform.
    std::map<std::uint64_t, std::array<float, 3>> positions; // entities that exist
    // Also steers find, which answers entity 1 whenever this is above 0.
    int findAllCount = 0;                                    // findAll answers entities 1..count
    int pathPoints = 0;                                      // navigation op 0 answers this many points
    bool rayHits = false;
    // Left at kNoEntity, a hit still reports its point and distance but belongs to no entity.
    std::uint64_t rayEntity = script::kNoEntity;
    std::string localizedText; // empty: localize answers the key itself
};

// The lambdas capture nothing, so u is their only way to this object's state.
inline FakeEngine::FakeEngine()
{
    api.version = script::kEngineApiVersion;
    api.user = this;
    // Log lines go to logs and not to calls, so count("log") stays 0.
    api.log = [](void* u, int level, const char* text) { of(u).logs.emplace_back(level, text == nullptr ? "" : text); };
    // The name is recorded but has no effect on the answer.
    api.find = [](void* u, const char* name) {
        of(u).record("find", {}, name);
        return of(u).findAllCount > 0 ? std::uint64_t{1} : script::kNoEntity;
    };
    // The name is a string literal, so the pointer stays valid after the call returns.
    api.name = [](void* u, std::uint64_t e) -> const char* {
        of(u).record("name", {static_cast<double>(e)});
        return of(u).positions.contains(e) ? "thing" : nullptr;
    };
    // Only which 0, the position, is kept. For another value or an unknown entity the answer is 0
    // and out is left untouched.
    api.getTransform = [](void* u, std::uint64_t e, int which, float* out) {
        auto& self = of(u);
        const auto found = self.positions.find(e);
        if (found == self.positions.end() || which != 0) {
            return 0;
        }
        std::memcpy(out, found->second.data(), sizeof(float) * 3);
        return 1;
    };
    // Recorded before the checks, so a refused call counts too: setting which 2 on entity 1 leaves
    // a record but answers 0. The lookup uses find and not the map's index operator, which would
    // bring an unknown entity into being.
    api.setTransform = [](void* u, std::uint64_t e, int which, const float* in) {
        auto& self = of(u);
        self.record("setTransform", {static_cast<double>(e), static_cast<double>(which), in[0], in[1], in[2]});
        const auto found = self.positions.find(e);
        if (found == self.positions.end() || which != 0) {
            return 0;
        }
        std::memcpy(found->second.data(), in, sizeof(float) * 3);
        return 1;
    };
    api.keyDown = [](void* u, int key) {
        of(u).record("keyDown", {static_cast<double>(key)});
        return 0;
    };
    api.time = [](void*) { return 2.5; };
    api.getVelocity = [](void*, std::uint64_t, float*) { return 0; };
    api.setVelocity = [](void*, std::uint64_t, const float*) { return 0; };
    api.addForce = [](void*, std::uint64_t, const float*, int) { return 0; };
    // The record holds origin, direction and distance as seven numbers in that order. The hit is
    // fixed, whatever the ray, and out is written only when rayHits is set.
    api.raycast = [](void* u, const float* origin, const float* direction, float maxDistance, script::RayHit* out) {
        auto& self = of(u);
        self.record("raycast",
                    {origin[0], origin[1], origin[2], direction[0], direction[1], direction[2], maxDistance});
        if (!self.rayHits) {
            return 0;
        }
        *out = script::RayHit{self.rayEntity, {1, 2, 3}, {0, 1, 0}, 4.5f};
        return 1;
    };
    api.clone = [](void*, std::uint64_t) { return script::kNoEntity; };
    // Only records the call; the entity keeps its position and can still be read.
    api.destroy = [](void* u, std::uint64_t e) { of(u).record("destroy", {static_cast<double>(e)}); };
    api.mouseDown = [](void* u, int button) {
        of(u).record("mouseDown", {static_cast<double>(button)});
        return 0;
    };
    api.mouseDelta = [](void*, float* out) { out[0] = out[1] = 0.0f; };
    // Echoes the fallback, as if no parameter were ever set.
    api.parameter = [](void*, std::uint64_t, const char*, double fallback) { return fallback; };
    api.sound = [](void*, std::uint64_t, int) { return 0; };
    api.spawn = [](void* u, const char* prefab, const float* at) {
        of(u).record("spawn", {at[0], at[1], at[2]}, prefab);
        return script::kNoEntity;
    };
    api.animation = [](void*, std::uint64_t, const char*, int) { return 0; };
    api.character = [](void*, std::uint64_t, int, const float*) { return 0; };
    api.drawRect = [](void*, const float*, const float*) {};
    api.drawText = [](void*, const char*, const float*, const float*) {};
    api.screenSize = [](void*, float* out) { out[0] = 1280.0f, out[1] = 720.0f; };
    // Returns the whole count even when fewer fit. With findAllCount 100 and capacity 64 it writes
    // ids 1 to 64 and returns 100, so the caller knows to ask again with more room. A null out
    // only counts.
    api.findAll = [](void* u, const char* name, std::uint64_t* out, int capacity) {
        auto& self = of(u);
        self.record("findAll", {static_cast<double>(capacity)}, name);
        for (int i = 0; out != nullptr && i < capacity && i < self.findAllCount; ++i) {
            out[i] = static_cast<std::uint64_t>(i + 1);
        }
        return self.findAllCount;
    };
    api.loadScene = [](void*, const char*) { return 0; };
    api.setMaterial = [](void*, std::uint64_t, const char*) { return 0; };
    api.setColor = [](void*, std::uint64_t, const float*) { return 0; };
    api.mousePosition = [](void*, float* out) { out[0] = out[1] = -1.0f; };
    api.inputEdge = [](void* u, int kind, int index) {
        of(u).record("inputEdge", {static_cast<double>(kind), static_cast<double>(index)});
        return 0;
    };
    api.ui = [](void*, int, const char*, const float*, float*, const float*) { return 0; };
    api.uiStyle = [](void*, const float*, float) {};
    api.drawTextAligned = [](void*, const char*, const float*, int, const float*) {};
    api.particles = [](void*, std::uint64_t, int, int) { return 0; };
    api.debugDraw = [](void*, int, const float*, const float*, const float*) {};
    api.animationBlend = [](void*, std::uint64_t, const char*, float) { return 0; };
    // Unlike findAll, this returns the number of points that fit, not the total. Capacity counts
    // points, so out needs three floats for each. The floats are simply numbered from 0: with 300
    // points and room for 256, the last point is (765, 766, 767).
    api.navigation = [](void* u, std::uint64_t, int op, const float*, const float*, float* out, int capacity) {
        const int points = of(u).pathPoints;
        if (op != 0) {
            return 0;
        }
        const int copied = capacity < points ? capacity : points;
        for (int i = 0; out != nullptr && i < copied * 3; ++i) {
            out[i] = static_cast<float>(i);
        }
        return copied;
    };
    api.input = [](void* u, int op, int index, const char* name) {
        of(u).record("input", {static_cast<double>(op), static_cast<double>(index)}, name);
        return 0.0f;
    };
    // Nothing is saved: op 3 (a text) answers "no text".
    api.save = [](void*, int op, const char*, const char*, double, char*, int, double*) { return op == 3 ? -1 : 0; };
    api.vehicle = [](void*, std::uint64_t, int, const float*, float*) { return 0; };
    api.ragdoll = [](void*, std::uint64_t, int) { return 0; };
    api.localize = [](void* u, int op, const char* text, char* out, int size) {
        const std::string& localized = of(u).localizedText;
        // The key is read only for op 0 with no localizedText set; other ops answer an empty text
        // without touching it.
        const std::string answer = op != 0 ? std::string() : (localized.empty() ? std::string(text) : localized);
        if (out != nullptr && size > 0) {
            // The check on size above keeps size - 1 from going negative before the cast to
            // unsigned.
            const std::size_t n = std::min(answer.size(), static_cast<std::size_t>(size - 1));
            std::memcpy(out, answer.data(), n);
            out[n] = '\0';
        }
        // The length is that of the whole answer, even if it was cut to fit. Op 1 gives 0 for its
        // empty text, and higher ops give -1.
        return op <= 1 ? static_cast<int>(answer.size()) : -1;
    };
    api.gameMenu = [](void*, int) { return 0; };
    api.timeline = [](void*, std::uint64_t, int, const char*, float*) { return 0; };
    api.animParam = [](void*, std::uint64_t, int, const char*, float) { return 0; };
    api.animState = [](void*, std::uint64_t, char*, int) { return -1; };
    api.audioBus = [](void*, const char*, int, float) { return 0.0f; };
}

} // namespace orvane::test
