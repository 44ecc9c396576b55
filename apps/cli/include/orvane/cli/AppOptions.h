#pragma once

// The parsed command line: the mode the process runs in and what that mode needs.
// The device choices (gpu, validation, vsync) stay unset unless the command line
// gives them, so that saved preferences can fill the gaps; the command line wins.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <orvane/core/LogLevel.h>

namespace orvane::app {

struct AppOptions {
    enum class Mode {
        Hub = 0,
        Editor = 1,
        Play = 2,
        Headless = 3,
        Join = 4,
    };

    Mode mode = Mode::Hub;
    std::string project;
    bool help = false;
    bool version = false;
    std::optional<bool> validation;
    std::optional<std::uint32_t> gpu;
    std::optional<bool> vsync;
    std::optional<LogLevel> logLevel;
    std::string joinAddress;
    std::optional<std::uint16_t> hostPort;
    std::string user;
    std::string password;

    // Headless actions. info is also switched on when a headless run asks for nothing.
    bool info = false;
    std::string createDir;
    std::string projectName;
    std::string templateName = "basic";
    std::string renderOutput;
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    bool validate = false;
    double simulateSeconds = 0.0;
    bool buildScripts = false;
    std::vector<std::string> imports;

    bool operator==(const AppOptions&) const = default;
};

} // namespace orvane::app
