#pragma once

// Identity of component types across shared libraries. Every library that touches
// a registry must agree on which storage holds a type, and with hidden visibility a
// per-library counter or a typeid address differs between libraries. The key is
// therefore computed from the type's spelled-out name at compile time: the same
// type gives the same key in every library built by the same compiler.
//
// The name must name one type in the whole program. Types in anonymous namespaces,
// block-scope types (declared inside a function) and lambda and unnamed types are
// refused at compile time: their spelling is shared by other types of the same
// name. (clang spells a block-scope type without its function, so there only g++
// builds catch those.) Two different names that hash to the same key are caught
// by the registry at run time (see Registry::findStorage).

#include <cstdint>
#include <string_view>

#include <orvane/core/Fnv1a.h>

namespace orvane {

namespace detail {

// "constexpr const char* ...prettyFunctionOf() [with T = ns::Type]" (g++) or
// "const char *...prettyFunctionOf() [T = ns::Type]" (clang). The return type is a
// plain pointer so that g++ appends no "; alias = ..." part after the type.
template <typename T>
constexpr const char* prettyFunctionOf()
{
    return __PRETTY_FUNCTION__;
}

// The type between "T = " and the bracket that closes the "[with ...]" part: the
// last character, since nothing follows the type. Everything inside is kept, so
// array bounds, nested brackets and semicolons cannot shorten the name.
constexpr std::string_view typeNameFrom(std::string_view pretty)
{
    constexpr std::string_view kMarker = "T = ";
    const auto start = pretty.find(kMarker);
    if (start == std::string_view::npos || !pretty.ends_with(']')) {
        return pretty;
    }
    return pretty.substr(start + kMarker.size(), pretty.size() - 1 - (start + kMarker.size()));
}

// True when `name` contains a scope that stands in one function: "f()::T" or
// "S::f() const::T" (g++), i.e. a "::" after a closing parenthesis and at most
// qualifiers (letters, spaces, '&').
constexpr bool hasFunctionScope(std::string_view name)
{
    for (std::size_t colons = name.find("::"); colons != std::string_view::npos; colons = name.find("::", colons + 2)) {
        std::size_t i = colons;
        while (i > 0 && ((name[i - 1] >= 'a' && name[i - 1] <= 'z') || name[i - 1] == ' ' || name[i - 1] == '&')) {
            --i;
        }
        if (i > 0 && name[i - 1] == ')') {
            return true;
        }
    }
    return false;
}

// Spellings that more than one type of a program can share.
constexpr bool isProgramWideUnique(std::string_view name)
{
    constexpr std::string_view kSharedSpellings[] = {
        "{anonymous}",           // g++: anonymous namespace
        "(anonymous",            // clang: anonymous namespace, struct or union
        "<lambda",               // g++: lambda closure
        "(lambda at",            // clang: lambda closure
        "<unnamed",              // g++: unnamed class or enumeration
        "(unnamed",              // clang: unnamed class or enumeration
    };
    for (const std::string_view shared : kSharedSpellings) {
        if (name.find(shared) != std::string_view::npos) {
            return false;
        }
    }
    return !hasFunctionScope(name);
}

} // namespace detail

// The component type's name as the compiler spells it, e.g. "orvane::NameComponent".
template <typename T>
constexpr std::string_view componentTypeName()
{
    constexpr std::string_view name = detail::typeNameFrom(detail::prettyFunctionOf<T>());
    static_assert(detail::isProgramWideUnique(name),
                  "component types need a program-wide unique name: declare them at namespace scope, "
                  "outside anonymous namespaces, functions and lambdas");
    return name;
}

// The storage key of a component type: FNV-1a of its name.
template <typename T>
constexpr std::uint64_t componentTypeKey()
{
    constexpr std::uint64_t key = fnv1a(componentTypeName<T>());
    return key;
}

} // namespace orvane
