#pragma once

// Decoded clips shared by every voice that plays the same file, as one OpenAL
// buffer each: forty footsteps of one clip hold one copy. An entry lives while a
// voice holds it; a file whose size or modification time changed is decoded anew.
// Buffers are made and released under the engine's ContextScope.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <orvane/core/Error.h>

#include "audio/OpenAl.h"

namespace orvane::audio {

struct ClipBuffer {
    ClipBuffer() = default;
    ~ClipBuffer();
    ClipBuffer(const ClipBuffer&) = delete;
    ClipBuffer& operator=(const ClipBuffer&) = delete;

    ALuint id = 0;
    int sampleRate = 1;
};

class ClipCache {
public:
    // The buffer of the file, decoded on first use; libsndfile's or OpenAL's error.
    Result<std::shared_ptr<const ClipBuffer>> acquire(const std::filesystem::path& file);

private:
    struct Entry {
        std::weak_ptr<const ClipBuffer> buffer;
        std::uintmax_t size = 0;
        std::optional<std::filesystem::file_time_type> time;
    };
    std::unordered_map<std::string, Entry> entries_;
};

} // namespace orvane::audio
