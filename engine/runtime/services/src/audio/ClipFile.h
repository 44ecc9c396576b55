#pragma once

// A sound file read through libsndfile as float frames: WAV, FLAC, Ogg Vorbis and
// MP3. Only mono and stereo files are accepted (what OpenAL can place and pan).
// Opening fails with libsndfile's own text or "unsupported channel count {}".

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

#include <orvane/core/Error.h>

namespace orvane::audio {

class ClipFile {
public:
    static Result<std::unique_ptr<ClipFile>> open(const std::filesystem::path& file);
    ~ClipFile();
    ClipFile(const ClipFile&) = delete;
    ClipFile& operator=(const ClipFile&) = delete;

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // Frames in the file as its header says; 0 when unknown.
    long long frames() const { return frames_; }

    // Reads up to `frames` frames into `out` (frames x channels floats); returns the
    // frames read, 0 at the end or on a read error.
    std::size_t read(float* out, std::size_t frames);
    bool rewind();

private:
    ClipFile() = default;
    void* file_ = nullptr; // SNDFILE*, kept out of this header
    int channels_ = 0;
    int sampleRate_ = 0;
    long long frames_ = 0;
};

// A whole clip in memory, interleaved.
struct DecodedClip {
    std::vector<float> samples;
    int channels = 0;
    int sampleRate = 0;
};

// Decodes the whole file; fails on open errors, on an empty clip and beyond
// kMaxDecodedSamples (a small compressed file may unpack to a great deal).
inline constexpr std::size_t kMaxDecodedSamples = std::size_t{64} * 1024 * 1024;
Result<DecodedClip> decodeClip(const std::filesystem::path& file);

} // namespace orvane::audio
