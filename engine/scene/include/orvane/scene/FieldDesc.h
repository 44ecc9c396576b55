#pragma once

// How one member of a component is described to code that knows it only by key:
// the inspector, the scene files, scene patches and live collaboration. A field has
// a key (also the member's name and its key in documents), a label, a kind that
// picks the editing control, a range and step for editors, option names for
// choices, for an asset field the kind of asset it refers to, and a getter and
// setter that carry the member as a FieldValue.
//
// The range and step only guide editors: the setters store what they are given.
// Readers of outside input check a value with valueFitsField first where a value
// out of range must not get in.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include <orvane/scene/Entity.h>
#include <orvane/scene/Export.h>

#pragma push_macro("Bool")
#undef Bool
#pragma push_macro("None")
#undef None

namespace orvane {

class Registry;

// What a field holds, and so which editing control fits it.
enum class FieldKind : std::int32_t {
    Bool = 0,  // bool
    Int = 1,   // int
    Float = 2, // float
    Vec3 = 3,  // glm::vec3: a position, direction or size
    Color = 4, // glm::vec3: red, green, blue
    Text = 5,  // std::string: free text
    Enum = 6,  // int: the enumerator's value, which is its index in `options`
    Asset = 7, // std::string: an asset reference relative to the project root
};

// What an Asset field refers to, so that editors offer files of that kind; None for
// every other field.
enum class AssetKind : std::int32_t {
    None = 0,
    Mesh,               // a mesh of a glTF model: "<model>#<mesh index>"
    Texture,            // an image, or one inside a glTF model: "<model>#tex<image index>"
    Material,           // a material file
    EnvironmentMap,     // an equirectangular HDR image
    Sound,              // an audio file
    Timeline,           // a timeline file
    AnimatorController, // an animator controller file
};

// A field's value. The alternatives' order is fixed (documents and the wire rely
// on it); enumerations travel as their int value.
using FieldValue = std::variant<bool, std::int32_t, float, glm::vec3, std::string>;

struct ORVANE_SCENE_API FieldDesc {
    FieldDesc();
    ~FieldDesc();
    FieldDesc(const FieldDesc& other);
    FieldDesc(FieldDesc&& other) noexcept;
    FieldDesc& operator=(const FieldDesc& other);
    FieldDesc& operator=(FieldDesc&& other) noexcept;

    std::string key;   // lower camel case, e.g. "baseColor"
    std::string label; // shown beside the control, e.g. "Base Color"
    FieldKind kind = FieldKind::Float;
    float min = std::numeric_limits<float>::lowest();
    float max = std::numeric_limits<float>::max();
    float step = 0.1f;
    // For Enum fields: options[i] names the enumerator whose value is i.
    std::vector<std::string> options;
    AssetKind assetKind = AssetKind::None; // set on every Asset field
    // The member of the entity's component. An entity without the component reads
    // as a default-constructed one.
    std::function<FieldValue(const Registry&, Entity)> get;
    // Writes the member when the value holds the member's alternative; ignores any
    // other alternative and entities without the component.
    std::function<void(Registry&, Entity, const FieldValue&)> set;
};

// Stores the bounds and step unchanged (no check that min <= max).
ORVANE_SCENE_API FieldDesc withRange(FieldDesc field, float min, float max, float step);

// Whether a value may be stored in the field as outside input: it holds the
// alternative of the field's kind, its floats are finite and within [min, max]
// (every component of a vector), an Int or Enum lies within [min, max], and an
// Enum names one of the options. Texts and bools always fit.
ORVANE_SCENE_API bool valueFitsField(const FieldDesc& field, const FieldValue& value);

} // namespace orvane

#pragma pop_macro("None")
#pragma pop_macro("Bool")
