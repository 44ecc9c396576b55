/*
 * Keeps component descriptions in the order they were added and finds them by key, just as a
 * description finds its fields. Adding is the step that settles a description's menu group, using
 * a fixed table for those that arrive as "Core". Lookups scan linearly and return pointers into
 * the stored lists, so such a pointer must not outlive the registry or be kept across a change to
 * the list.
 */
#include <orvane/scene/ComponentRegistry.h>

#include <array>
#include <utility>

namespace orvane {

ComponentDesc::ComponentDesc() = default;
ComponentDesc::~ComponentDesc() = default;
ComponentDesc::ComponentDesc(const ComponentDesc& other) = default;
ComponentDesc::ComponentDesc(ComponentDesc&& other) noexcept = default;
ComponentDesc& ComponentDesc::operator=(const ComponentDesc& other) = default;
ComponentDesc& ComponentDesc::operator=(ComponentDesc&& other) noexcept = default;

// The key must match exactly. Null means there is no such field, so callers have to test the
// result.
const FieldDesc* ComponentDesc::findField(std::string_view key) const
{
    for (const FieldDesc& field : fields) {
        if (field.key == key) {
            return &field;
        }
    }
    return nullptr;
}

ComponentRegistry::ComponentRegistry() = default;
ComponentRegistry::~ComponentRegistry() = default;
ComponentRegistry::ComponentRegistry(const ComponentRegistry& other) = default;
ComponentRegistry::ComponentRegistry(ComponentRegistry&& other) noexcept = default;
ComponentRegistry& ComponentRegistry::operator=(const ComponentRegistry& other) = default;
ComponentRegistry& ComponentRegistry::operator=(ComponentRegistry&& other) noexcept = default;

namespace {

// Both views point at string literals, so the table owns no memory and can be constexpr.
struct KeyCategory {
    std::string_view key;
    std::string_view category;
};

// The add-component menu's group of each component that is not in "Core".
constexpr std::array<KeyCategory, 20> kCategories{{
    {"MeshRenderer", "Rendering"}, {"Light", "Rendering"},
    {"Decal", "Rendering"},        {"ParticleEmitter", "Rendering"},
    {"Terrain", "Environment"},    {"Water", "Environment"},
    {"Foliage", "Environment"},    {"RigidBody", "Physics"},
    {"Collider", "Physics"},       {"CharacterController", "Physics"},
    {"Joint", "Physics"},          {"Ragdoll", "Physics"},
    {"Vehicle", "Physics"},        {"Animator", "Animation"},
    {"Skin", "Animation"},         {"ModelNode", "Animation"},
    {"NavAgent", "Navigation"},    {"AudioSource", "Audio"},
    {"Script", "Scripting"},       {"Timeline", "Animation"},
}};

} // namespace

void ComponentRegistry::add(ComponentDesc desc)
{
    // Only "Core" is replaced; a description that brings another category keeps it, even when its
    // key is in the table. "Light" added as "Core" is stored as "Rendering", while a key without a
    // row stays "Core".
    if (desc.category == "Core") {
        for (const KeyCategory& row : kCategories) {
            if (row.key == desc.key) {
                desc.category = row.category;
                break;
            }
        }
    }
    components_.push_back(std::move(desc));
}

// When two descriptions share a key, the one added first is found, since add stores both.
const ComponentDesc* ComponentRegistry::find(std::string_view key) const
{
    for (const ComponentDesc& desc : components_) {
        if (desc.key == key) {
            return &desc;
        }
    }
    return nullptr;
}

} // namespace orvane
