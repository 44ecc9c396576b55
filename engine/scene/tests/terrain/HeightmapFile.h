#pragma once

// Writes small heightmap images for terrain tests: an uncompressed 24-bit TGA with
// its first row on top. Only the red channel carries the given values, row by row;
// green and blue hold other values, so reading the wrong channel shows.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <orvane/test/Files.h>

namespace orvane::terrain_tests {

inline void writeRedTga(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& reds)
{
    std::string bytes(18, '\0');
    bytes[2] = 2; // uncompressed true colour
    bytes[12] = static_cast<char>(width & 0xFF);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xFF);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = 24;
    bytes[17] = 0x20; // top-left origin
    for (const std::uint8_t red : reds) {
        bytes += static_cast<char>(7);  // blue
        bytes += static_cast<char>(99); // green
        bytes += static_cast<char>(red);
    }
    std::filesystem::create_directories(file.parent_path());
    test::writeFileBytes(file, bytes);
}

} // namespace orvane::terrain_tests
