#pragma once

// Why a glTF file could not be loaded. Each reason has one fixed text that load
// errors carry after the file's path.

#include <string_view>

namespace orvane::gltf {

enum class Status {
    DataTooShort,
    UnknownFormat,
    InvalidJson,
    InvalidGltf,
    FileNotFound,
    IoError,
    OutOfMemory,
    LegacyGltf,
};

constexpr std::string_view statusText(Status status)
{
    switch (status) {
    case Status::DataTooShort:
        return "data too short";
    case Status::UnknownFormat:
        return "unknown format";
    case Status::InvalidJson:
        return "invalid JSON";
    case Status::InvalidGltf:
        return "invalid glTF";
    case Status::FileNotFound:
        return "file not found";
    case Status::IoError:
        return "I/O error";
    case Status::OutOfMemory:
        return "out of memory";
    case Status::LegacyGltf:
        return "legacy glTF 1.0 is not supported";
    }
    return "unknown error";
}

} // namespace orvane::gltf
