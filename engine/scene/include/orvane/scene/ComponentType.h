#pragma once

// Identity of component types across shared libraries. Every library that touches
// a registry must agree on which storage holds a type, and with hidden visibility a
// per-library counter or a typeid address differs between libraries. The key is
// therefore computed from the type's spelled-out name at compile time: the same
// type gives the same key in every library built by the same compiler.

#include <cstdint>
#include <string_view>

#include <orvane/core/Fnv1a.h>

namespace orvane {

namespace detail {

template <typename T>
constexpr std::string_view prettyFunctionOf()
{
    return __PRETTY_FUNCTION__;
}

// Extracts "ns::Type" from "... [with T = ns::Type; ...]" (g++) or "... [T = ns::Type]" (clang).
constexpr std::string_view typeNameFrom(std::string_view pretty)
{
    constexpr std::string_view marker = "T = ";
    const auto start = pretty.find(marker);
    if (start == std::string_view::npos) {
        return pretty;
    }
    pretty.remove_prefix(start + marker.size());
    const auto end = pretty.find_first_of(";]");
    return end == std::string_view::npos ? pretty : pretty.substr(0, end);
}

} // namespace detail

// The component type's name as the compiler spells it, e.g. "orvane::NameComponent".
template <typename T>
constexpr std::string_view componentTypeName()
{
    constexpr std::string_view name = detail::typeNameFrom(detail::prettyFunctionOf<T>());
    // Types in an anonymous namespace share their spelled name with same-named types
    // of other translation units, so their keys would collide.
    static_assert(name.find("{anonymous}") == std::string_view::npos &&
                      name.find("(anonymous namespace)") == std::string_view::npos,
                  "component types need a program-wide unique name: declare them outside anonymous namespaces");
    return name;
}

// The storage key of a component type: FNV-1a of its name.
template <typename T>
constexpr std::uint64_t componentTypeKey()
{
    constexpr std::uint64_t key = fnv1a(componentTypeName<T>());
    return key;
}

// Per-type facts the registry needs. Specialise beside the component's definition
// (every user of the type must see the specialisation):
//   template <> struct ComponentTraits<ParticleStateComponent> { static constexpr bool runtimeOnly = true; };
template <typename T>
struct ComponentTraits {
    // Run-time state rebuilt by the systems that own it: duplicating an entity does not copy it.
    static constexpr bool runtimeOnly = false;
};

} // namespace orvane
