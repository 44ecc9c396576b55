#pragma once

// One OpenAL source playing one clip: either a buffer decoded whole, or a stream
// that keeps a few short buffers queued and refills them from the file (looping by
// seeking back to the start). All calls run under the engine's ContextScope.
//
// The source's "wanted" state is ours: stop() pauses where it is and play() always
// starts from the beginning. A stream that ran dry between refills is restarted by
// the next refill.

#include <array>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <orvane/core/Error.h>
#include <orvane/scene/AudioComponents.h>

#include "audio/ClipCache.h"
#include "audio/ClipFile.h"
#include "audio/OpenAl.h"

namespace orvane::audio {

class Voice {
public:
    // Frames per stream buffer and buffers per stream: about 0.7 s queued at 48 kHz,
    // enough to bridge the refills of 60 Hz steps.
    static constexpr std::size_t kStreamFrames = 8192;
    static constexpr std::size_t kStreamBuffers = 4;

    // Opens the file as a stream, or takes its decoded buffer from the cache; the
    // error text is libsndfile's or OpenAL's.
    static Result<std::unique_ptr<Voice>> create(const std::filesystem::path& file, bool stream, ClipCache& cache);
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    ALuint source() const { return source_; }
    bool streaming() const { return stream_ != nullptr; }

    void setLooping(bool loop);
    bool play();
    void stop();
    bool isPlaying() const;
    float cursorSeconds() const;
    // Streams only: unqueues played buffers, refills and requeues them, and restarts
    // a starved source.
    void refill();

    // What the voice was made from, and its play-on-start decision.
    std::string clip;
    AudioBus bus = AudioBus::SFX;
    bool started = false;
    float volume = 1.0f; // the source's own volume, before bus gains

private:
    struct Stream {
        std::unique_ptr<ClipFile> file;
        std::array<ALuint, kStreamBuffers> buffers{};
        std::deque<long long> queuedStarts; // first clip frame of each queued buffer
        std::vector<float> scratch;
        long long nextFrame = 0; // clip frame the next buffer starts with
        bool loop = false;
        bool exhausted = false; // not looping and the file has no more frames
        bool wanted = false;    // played and not stopped
    };

    Voice() = default;
    bool fillAndQueue(ALuint buffer);
    void restartStream();

    ALuint source_ = 0;
    std::shared_ptr<const ClipBuffer> buffer_; // decoded clips, released after the source
    int sampleRate_ = 1;
    std::unique_ptr<Stream> stream_;
};

} // namespace orvane::audio
