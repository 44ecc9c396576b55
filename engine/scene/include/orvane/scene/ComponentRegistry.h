#pragma once

// The run-time description of the component types a user can see. Code that knows
// a component only by its key (the inspector, the add-component menu, scene files,
// scene patches, live collaboration) finds its ComponentDesc here and works on an
// entity only through the description's function objects.
//
// builtin() is built once, on first use, and read-only afterwards: it may be read
// from any thread without a lock, and pointers from find/findField stay valid for
// the life of the library. The function objects keep no state beyond a member
// pointer, so one description serves every registry; guarding a registry against
// concurrent use is the caller's task.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include <orvane/scene/Entity.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/FieldDesc.h>
#include <orvane/scene/Registry.h>

namespace orvane {

struct ORVANE_SCENE_API ComponentDesc {
    ComponentDesc();
    ~ComponentDesc();
    ComponentDesc(const ComponentDesc& other);
    ComponentDesc(ComponentDesc&& other) noexcept;
    ComponentDesc& operator=(const ComponentDesc& other);
    ComponentDesc& operator=(ComponentDesc&& other) noexcept;

    std::string key;         // upper camel case without "Component", e.g. "MeshRenderer"
    std::string displayName; // e.g. "Mesh Renderer"
    std::string category = "Core";
    bool addable = true;   // offered by the add-component menu
    bool removable = true; // the inspector offers to remove it; patches may remove it
    std::vector<FieldDesc> fields; // in the order editors show them

    // Whether the entity has the component. False for null, destroyed and outdated
    // handles; never creates the type's storage.
    std::function<bool(const Registry&, Entity)> has;
    // Gives a live entity the component with its defaults, replacing one it had.
    // Does nothing for an entity that is not alive.
    std::function<void(Registry&, Entity)> add;
    // Removes the component if the entity has it.
    std::function<void(Registry&, Entity)> remove;

    // The field with exactly this key (case-sensitive), or null.
    const FieldDesc* findField(std::string_view key) const;
};

namespace detail {

// Which FieldValue alternative carries a member of type V.
template <typename V>
struct FieldAlternative {
    static_assert(std::is_enum_v<V> && std::is_same_v<std::underlying_type_t<V>, std::int32_t>,
                  "described members are bool, int32, float, glm::vec3, std::string or a 32-bit enumeration");
    using Type = std::int32_t;
};
template <>
struct FieldAlternative<bool> {
    using Type = bool;
};
template <>
struct FieldAlternative<std::int32_t> {
    using Type = std::int32_t;
};
template <>
struct FieldAlternative<float> {
    using Type = float;
};
template <>
struct FieldAlternative<glm::vec3> {
    using Type = glm::vec3;
};
template <>
struct FieldAlternative<std::string> {
    using Type = std::string;
};

// What a getter reads for an entity without the component. Built on first use;
// thread-safe like every function-local static.
template <typename T>
const T& defaultComponent()
{
    static const T instance{};
    return instance;
}

template <typename T>
bool hasComponent(const Registry& registry, Entity entity)
{
    return registry.allOf<T>(entity);
}

template <typename T>
void addComponent(Registry& registry, Entity entity)
{
    if (registry.valid(entity)) {
        registry.emplaceOrReplace<T>(entity);
    }
}

template <typename T>
void removeComponent(Registry& registry, Entity entity)
{
    registry.remove<T>(entity);
}

} // namespace detail

class ORVANE_SCENE_API ComponentRegistry {
public:
    ComponentRegistry();
    ~ComponentRegistry();
    ComponentRegistry(const ComponentRegistry& other);
    ComponentRegistry(ComponentRegistry&& other) noexcept;
    ComponentRegistry& operator=(const ComponentRegistry& other);
    ComponentRegistry& operator=(ComponentRegistry&& other) noexcept;

    // The descriptions of the engine's built-in components, in the order the editor
    // shows them.
    static const ComponentRegistry& builtin();

    // Appends the description. A description still in category "Core" gets the
    // category of its key from the engine's table (exact, case-sensitive match);
    // any other category is kept. Keys are not checked: with duplicates, find
    // returns the earlier one. Invalidates pointers into this registry.
    void add(ComponentDesc desc);

    const std::vector<ComponentDesc>& components() const { return components_; }

    // The description with exactly this key (case-sensitive), or null.
    const ComponentDesc* find(std::string_view key) const;

    // A description of T with has/add/remove bound to T, category "Core", both
    // flags set and no fields.
    template <typename T>
    static ComponentDesc describe(std::string key, std::string displayName)
    {
        static_assert(std::is_default_constructible_v<T>, "components are constructible with their defaults");
        ComponentDesc desc;
        desc.key = std::move(key);
        desc.displayName = std::move(displayName);
        desc.has = &detail::hasComponent<T>;
        desc.add = &detail::addComponent<T>;
        desc.remove = &detail::removeComponent<T>;
        return desc;
    }

    // A description of one data member of T with the default range, step and no
    // options. The getter returns the member in its alternative (an enumeration as
    // its int value); the setter writes it only from exactly that alternative,
    // converting an int to an enumeration unchecked.
    template <typename T, typename V>
    static FieldDesc field(V T::*member, std::string key, std::string label, FieldKind kind)
    {
        using Alternative = typename detail::FieldAlternative<V>::Type;
        FieldDesc desc;
        desc.key = std::move(key);
        desc.label = std::move(label);
        desc.kind = kind;
        desc.get = [member](const Registry& registry, Entity entity) -> FieldValue {
            const T* component = registry.tryGet<T>(entity);
            const T& source = component != nullptr ? *component : detail::defaultComponent<T>();
            if constexpr (std::is_enum_v<V>) {
                return FieldValue(std::in_place_type<Alternative>, static_cast<Alternative>(source.*member));
            } else {
                return FieldValue(std::in_place_type<Alternative>, source.*member);
            }
        };
        desc.set = [member](Registry& registry, Entity entity, const FieldValue& value) {
            T* component = registry.tryGet<T>(entity);
            const Alternative* given = std::get_if<Alternative>(&value);
            if (component == nullptr || given == nullptr) {
                return;
            }
            if constexpr (std::is_enum_v<V>) {
                component->*member = static_cast<V>(*given);
            } else {
                component->*member = *given;
            }
        };
        return desc;
    }

    // An Asset field over a text member, referring to assets of `assetKind`.
    template <typename T>
    static FieldDesc assetField(std::string T::*member, std::string key, std::string label, AssetKind assetKind)
    {
        FieldDesc desc = field(member, std::move(key), std::move(label), FieldKind::Asset);
        desc.assetKind = assetKind;
        return desc;
    }

private:
    std::vector<ComponentDesc> components_;
};

} // namespace orvane
