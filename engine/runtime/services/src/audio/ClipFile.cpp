/*
 * Opens sound files through libsndfile and reads them as interleaved floats. An open ClipFile
 * serves piecewise reading with read and rewind, while decodeClip runs one to its end and returns
 * all samples.
 */
#include "audio/ClipFile.h"

#include <sndfile.h>

namespace orvane::audio {

Result<std::unique_ptr<ClipFile>> ClipFile::open(const std::filesystem::path& file)
{
    SF_INFO info{};
    SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
    if (handle == nullptr) {
        // With no handle to ask, sf_strerror(nullptr) gives the text of the failed open.
        return makeError("{}", sf_strerror(nullptr));
    }
    // No ClipFile owns the handle yet, so each rejection has to close it.
    if (info.channels != 1 && info.channels != 2) {
        sf_close(handle);
        return makeError("unsupported channel count {}", info.channels);
    }
    if (info.samplerate <= 0) {
        sf_close(handle);
        return makeError("invalid sample rate {}", info.samplerate);
    }
    std::unique_ptr<ClipFile> clip(new ClipFile());
    clip->file_ = handle;
    clip->channels_ = info.channels;
    clip->sampleRate_ = info.samplerate;
    clip->frames_ = info.frames > 0 ? static_cast<long long>(info.frames) : 0;
    return clip;
}

ClipFile::~ClipFile()
{
    sf_close(static_cast<SNDFILE*>(file_));
}

// Counts are in frames, not floats: 100 stereo frames write 200 floats.
std::size_t ClipFile::read(float* out, std::size_t frames)
{
    const sf_count_t got = sf_readf_float(static_cast<SNDFILE*>(file_), out, static_cast<sf_count_t>(frames));
    return got > 0 ? static_cast<std::size_t>(got) : 0u;
}

bool ClipFile::rewind()
{
    return sf_seek(static_cast<SNDFILE*>(file_), 0, SEEK_SET) == 0;
}

Result<DecodedClip> decodeClip(const std::filesystem::path& file)
{
    auto opened = ClipFile::open(file);
    if (!opened) {
        return std::unexpected(opened.error());
    }
    ClipFile& clip = **opened;
    DecodedClip decoded;
    decoded.channels = clip.channels();
    decoded.sampleRate = clip.sampleRate();
    // Read in slices rather than trusting the header's frame count.
    constexpr std::size_t kSliceFrames = 16384;
    const auto channels = static_cast<std::size_t>(clip.channels());
    for (;;) {
        const std::size_t used = decoded.samples.size();
        // Tested before growing, so memory use stays bounded however much the file unpacks to.
        if (used + kSliceFrames * channels > kMaxDecodedSamples) {
            return makeError("clip too long to decode");
        }
        decoded.samples.resize(used + kSliceFrames * channels);
        const std::size_t got = clip.read(decoded.samples.data() + used, kSliceFrames);
        // Trims the slice to what was read. A stereo clip of 40000 frames arrives as 16384, 16384
        // and 7232, and the short read ends the loop with 80000 samples.
        decoded.samples.resize(used + got * channels);
        if (got < kSliceFrames) {
            break;
        }
    }
    if (decoded.samples.empty()) {
        return makeError("no audio frames");
    }
    return decoded;
}

} // namespace orvane::audio
