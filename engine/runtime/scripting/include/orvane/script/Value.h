#pragma once

// The value a visual-script pin or variable carries. Every value holds all fields;
// its type says which one is meant (a bool keeps its truth in `number` as 1 or 0).
// Values convert to each other the way graph links and node inputs need: any value
// reads as a bool, a number, a text or a vector. Plain data; no locking.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include <orvane/script/EngineApi.h>
#include <orvane/script/Export.h>

namespace orvane::visual {

enum class PinType : std::uint8_t {
    exec = 0,    // control flow
    number = 1,
    boolean = 2, // written "bool" in files
    vec3 = 3,
    string = 4,
    entity = 5,
    any = 6,     // a data pin that takes any value
};

struct ORVANE_SCRIPT_API Value {
    PinType type = PinType::number;
    double number = 0.0;
    script::Vec3 vec;
    std::string text;
    std::uint64_t entity = script::kNoEntity;

    static Value ofNumber(double number);
    static Value ofBool(bool flag);
    static Value ofVec3(script::Vec3 vec);
    static Value ofString(std::string text);
    static Value ofEntity(std::uint64_t entity);

    // The same as assigning ofNumber(number), ofBool(flag) or ofVec3(vec), without a
    // temporary: node runs write their outputs this way.
    void setNumber(double value)
    {
        type = PinType::number;
        number = value;
        vec = {};
        clearText();
        entity = script::kNoEntity;
    }
    void setBool(bool flag)
    {
        setNumber(flag ? 1.0 : 0.0);
        type = PinType::boolean;
    }
    void setVec3(script::Vec3 value)
    {
        type = PinType::vec3;
        number = 0.0;
        vec = value;
        clearText();
        entity = script::kNoEntity;
    }
    // The same as copy assignment from a value whose text is empty, without the
    // string copy that the compiler cannot rule out.
    void assignWithoutText(const Value& other)
    {
        type = other.type;
        number = other.number;
        vec = other.vec;
        entity = other.entity;
        clearText();
    }

    // Writes nothing when there is no text: outputs are rewritten on every run.
    void clearText()
    {
        if (!text.empty()) {
            text.clear();
        }
    }

    // A vector is true when a component is not 0; a text unless empty, "false" or
    // "0"; an entity unless none; anything else when its number is not 0 (NaN too).
    bool asBool() const;
    // A vector's length; a text's leading decimal number (0 without one); an entity's
    // handle, -1 for none.
    double asNumber() const;
    // Numbers through formatNumber; vectors "(x, y, z)"; entities "#handle" or "none".
    std::string asString() const;
    // A text "x, y, z" (all three or (0, 0, 0)); other non-vectors (n, n, n).
    script::Vec3 asVec3() const;

    // The value a file stores for a pin of `type`; never fails, odd JSON gives the
    // type's zero. Entities cannot be stored: only their text is kept.
    static Value fromJson(const nlohmann::json& json, PinType type);
    nlohmann::json toJson() const;
};

// "exec", "number", "bool", "vec3", "string", "entity"; "any" for everything else.
ORVANE_SCRIPT_API std::string_view pinTypeName(PinType type);
// The data types by name; every other text (also "exec") is `any`.
ORVANE_SCRIPT_API PinType pinTypeFromName(std::string_view name);

// A finite whole number below 1e15 in magnitude without decimals ("3", "-2"),
// anything else with three ("2.500", "inf", "nan").
ORVANE_SCRIPT_API std::string formatNumber(double number);

// Truncated toward zero and clamped to the 64-bit range; NaN gives 0. Graph files
// may hold any number where a node wants a count or an index.
ORVANE_SCRIPT_API std::int64_t saturatingInt64(double number);

} // namespace orvane::visual
