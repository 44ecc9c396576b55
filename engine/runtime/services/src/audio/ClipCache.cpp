/*
 * Decodes a clip into an OpenAL buffer and hands the same buffer to later callers while someone
 * still holds it. The map keeps only weak references, next to the size and time that reveal a
 * changed file.
 */
#include "audio/ClipCache.h"

#include <system_error>

#include "audio/ClipFile.h"

namespace orvane::audio {

ClipBuffer::~ClipBuffer()
{
    if (id != 0) {
        alDeleteBuffers(1, &id);
    }
}

Result<std::shared_ptr<const ClipBuffer>> ClipCache::acquire(const std::filesystem::path& file)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    std::optional<std::filesystem::file_time_type> time;
    if (const auto stamp = std::filesystem::last_write_time(file, error); !error) {
        time = stamp;
    }
    const std::string key = file.string();
    if (const auto found = entries_.find(key); found != entries_.end()) {
        if (auto shared = found->second.buffer.lock();
            shared && found->second.size == size && found->second.time == time) {
            return shared;
        }
    }
    // Sweeps out released clips before adding one, so the map does not grow with everything ever
    // played.
    std::erase_if(entries_, [](const auto& entry) { return entry.second.buffer.expired(); });

    auto decoded = decodeClip(file);
    if (!decoded) {
        return std::unexpected(decoded.error());
    }
    auto buffer = std::make_shared<ClipBuffer>();
    buffer->sampleRate = decoded->sampleRate;
    // Clears any earlier error, so the check below reports only these two calls. On failure the
    // ClipBuffer destructor deletes the id.
    alGetError();
    alGenBuffers(1, &buffer->id);
    alBufferData(buffer->id, decoded->channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32,
                 decoded->samples.data(), static_cast<ALsizei>(decoded->samples.size() * sizeof(float)),
                 decoded->sampleRate);
    if (const ALenum alError = alGetError(); alError != AL_NO_ERROR) {
        const ALchar* text = alGetString(alError);
        return makeError("{}", text != nullptr ? text : "no buffer");
    }
    // Replaces the entry of a changed file, while voices on the old buffer keep that one alive.
    entries_[key] = Entry{buffer, size, time};
    return std::shared_ptr<const ClipBuffer>(std::move(buffer));
}

} // namespace orvane::audio
