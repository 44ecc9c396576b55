#pragma once

// The entry points of a game library, over the behaviour classes registered with
// ORVANE_BEHAVIOUR. Include this header in exactly one source file of the library
// (the build generates that file); the nine functions it defines are the only
// symbols the library exports.
//
// Instances are made, started, updated, told of contacts and destroyed only by the
// engine, on its simulation thread. An exception that leaves a behaviour (or its
// constructor) never crosses into the engine: the call fails (null or 1) and
// orvane_script_last_error gives the exception's what() text, or "unknown exception".

#include <cstdint>
#include <exception>
#include <string>

#include <orvane/Script.hpp>

#if defined(_WIN32)
#define ORVANE_SCRIPT_EXPORT extern "C" __declspec(dllexport)
#else
#define ORVANE_SCRIPT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace orvane::script::detail {

ORVANE_SDK_LOCAL inline std::string& lastErrorText()
{
    static std::string text;
    return text;
}

ORVANE_SDK_LOCAL inline void setLastError(const char* text) noexcept
{
    try {
        lastErrorText() = text;
    } catch (...) {
        lastErrorText().clear(); // no memory for the text: "" still says that the call failed
    }
}

// Runs `body`; 0 when it returned, 1 when it threw (the text is kept for the engine).
template <typename Body>
int guardedCall(Body&& body) noexcept
{
    try {
        body();
        return 0;
    } catch (const std::exception& error) {
        setLastError(error.what());
    } catch (...) {
        setLastError("unknown exception");
    }
    return 1;
}

} // namespace orvane::script::detail

ORVANE_SCRIPT_EXPORT int orvane_script_abi()
{
    return static_cast<int>(::orvane::script::kScriptInterfaceVersion);
}

ORVANE_SCRIPT_EXPORT int orvane_script_count()
{
    return static_cast<int>(::orvane::script::detail::behaviourClasses().size());
}

ORVANE_SCRIPT_EXPORT const char* orvane_script_name(int index)
{
    const auto& classes = ::orvane::script::detail::behaviourClasses();
    return index >= 0 && static_cast<std::size_t>(index) < classes.size()
               ? classes[static_cast<std::size_t>(index)].name
               : nullptr;
}

ORVANE_SCRIPT_EXPORT void* orvane_script_create(int index, const ::orvane::script::EngineApi* api, std::uint64_t entity)
{
    namespace detail = ::orvane::script::detail;
    const auto& classes = detail::behaviourClasses();
    if (api == nullptr || index < 0 || static_cast<std::size_t>(index) >= classes.size()) {
        detail::setLastError("no such behaviour class");
        return nullptr;
    }
    ::orvane::script::Behaviour* made = nullptr;
    detail::pendingBinding() = detail::Binding{api, entity};
    const int failed = detail::guardedCall([&] { made = classes[static_cast<std::size_t>(index)].make(); });
    detail::pendingBinding() = detail::Binding{};
    return failed == 0 ? made : nullptr;
}

ORVANE_SCRIPT_EXPORT int orvane_script_start(void* instance)
{
    auto& behaviour = *static_cast<::orvane::script::Behaviour*>(instance);
    return ::orvane::script::detail::guardedCall([&] { behaviour.start(); });
}

ORVANE_SCRIPT_EXPORT int orvane_script_update(void* instance, float dt)
{
    auto& behaviour = *static_cast<::orvane::script::Behaviour*>(instance);
    return ::orvane::script::detail::guardedCall([&] {
        ::orvane::script::detail::Access::runTimers(behaviour, dt);
        behaviour.update(dt);
    });
}

ORVANE_SCRIPT_EXPORT int orvane_script_collision(void* instance, std::uint64_t other)
{
    auto& behaviour = *static_cast<::orvane::script::Behaviour*>(instance);
    return ::orvane::script::detail::guardedCall([&] { behaviour.onCollision(other); });
}

ORVANE_SCRIPT_EXPORT void orvane_script_destroy(void* instance)
{
    delete static_cast<::orvane::script::Behaviour*>(instance);
}

ORVANE_SCRIPT_EXPORT const char* orvane_script_last_error()
{
    return ::orvane::script::detail::lastErrorText().c_str();
}
