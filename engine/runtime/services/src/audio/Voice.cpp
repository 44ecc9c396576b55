/*
 * Plays a clip on an OpenAL source, either from a shared decoded buffer or from a small ring of
 * buffers filled from the file. For a stream, play() rewinds and fills the queue, and refill()
 * must then be called often enough to recycle played buffers. The queuedStarts list mirrors the
 * OpenAL queue entry by entry, which lets the cursor be turned back into a clip position.
 */
#include "audio/Voice.h"

#include <limits>

namespace orvane::audio {
namespace {

ALenum floatFormat(int channels)
{
    return channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
}

Result<ALuint> makeSource()
{
    // Drops any older error, so the check after alGenSources speaks for that call alone.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        const ALchar* text = alGetString(error);
        return makeError("{}", text != nullptr ? text : "no source");
    }
    // Bus and source gains multiply beyond 1; OpenAL would clamp at 1 otherwise.
    alSourcef(source, AL_MAX_GAIN, std::numeric_limits<float>::max());
    alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
    return source;
}

ALint sourceInt(ALuint source, ALenum what)
{
    ALint value = 0;
    alGetSourcei(source, what, &value);
    return value;
}

} // namespace

Result<std::unique_ptr<Voice>> Voice::create(const std::filesystem::path& file, bool stream, ClipCache& cache)
{
    std::unique_ptr<Voice> voice(new Voice());
    if (stream) {
        auto opened = ClipFile::open(file);
        if (!opened) {
            return std::unexpected(opened.error());
        }
        voice->stream_ = std::make_unique<Stream>();
        voice->stream_->file = std::move(*opened);
        voice->sampleRate_ = voice->stream_->file->sampleRate();
        // Holds one full buffer, 16384 floats for stereo. Nothing is queued until play().
        voice->stream_->scratch.resize(kStreamFrames * static_cast<std::size_t>(voice->stream_->file->channels()));
    } else {
        auto buffer = cache.acquire(file);
        if (!buffer) {
            return std::unexpected(buffer.error());
        }
        voice->buffer_ = std::move(*buffer);
        voice->sampleRate_ = voice->buffer_->sampleRate;
    }
    // Made after the file is open, so a clip that fails to load never takes up a source.
    auto source = makeSource();
    if (!source) {
        return std::unexpected(source.error());
    }
    voice->source_ = *source;
    if (voice->stream_) {
        alGenBuffers(static_cast<ALsizei>(kStreamBuffers), voice->stream_->buffers.data());
    } else {
        alSourcei(voice->source_, AL_BUFFER, static_cast<ALint>(voice->buffer_->id));
    }
    return voice;
}

Voice::~Voice()
{
    if (source_ != 0) {
        // The order matters: OpenAL refuses to delete a buffer that a source still uses, so the
        // source goes first. The shared buffer_ is released after this body.
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
    }
    if (stream_) {
        alDeleteBuffers(static_cast<ALsizei>(kStreamBuffers), stream_->buffers.data());
    }
}

void Voice::setLooping(bool loop)
{
    if (stream_) {
        // A stream loops by rereading the file, because AL_LOOPING would repeat only the queued
        // buffers. Clearing exhausted lets a stream whose file had ended read on when looping is
        // switched on during playback.
        stream_->loop = loop;
        if (loop) {
            stream_->exhausted = false;
        }
    } else {
        alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
}

bool Voice::play()
{
    alGetError();
    if (stream_) {
        restartStream();
        stream_->wanted = true;
    } else {
        // Playing a paused source would resume it, so the rewind is what makes play() after stop()
        // begin at the start.
        alSourceRewind(source_);
    }
    alSourcePlay(source_);
    return alGetError() == AL_NO_ERROR;
}

void Voice::stop()
{
    if (stream_) {
        // Without this, the next refill would take the paused source for a starved one and start
        // it again.
        stream_->wanted = false;
    }
    if (sourceInt(source_, AL_SOURCE_STATE) == AL_PLAYING) {
        alSourcePause(source_);
    }
}

bool Voice::isPlaying() const
{
    if (sourceInt(source_, AL_SOURCE_STATE) == AL_PLAYING) {
        return true;
    }
    // A stream that ran dry between refills is still playing as far as callers go.
    return stream_ && stream_->wanted && !stream_->exhausted;
}

float Voice::cursorSeconds() const
{
    const auto offset = static_cast<long long>(sourceInt(source_, AL_SAMPLE_OFFSET));
    long long frame = offset;
    if (stream_) {
        // The offset counts from the start of the queue, so the front buffer's first frame is
        // added. With a front of 16384 and an offset of 1000 the frame is 17384, about 0.36 s at
        // 48 kHz.
        frame = stream_->queuedStarts.empty() ? stream_->nextFrame : stream_->queuedStarts.front() + offset;
        const long long length = stream_->file->frames();
        if (length > 0 && frame >= length) {
            // Start frames keep counting up across loops: frame 45000 of a looping clip of 20000
            // frames is reported as 5000.
            frame = stream_->loop ? frame % length : length;
        }
    }
    return static_cast<float>(static_cast<double>(frame) / static_cast<double>(sampleRate_));
}

void Voice::restartStream()
{
    Stream& stream = *stream_;
    // Buffers can be detached only from a source that is not playing, so the stop comes first.
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0); // unqueues everything
    stream.queuedStarts.clear();
    stream.file->rewind();
    stream.nextFrame = 0;
    stream.exhausted = false;
    for (const ALuint buffer : stream.buffers) {
        // A short clip may not need all the buffers. One of 10000 frames without looping queues
        // 8192 and 1808, and the third call returns false.
        if (!fillAndQueue(buffer)) {
            break;
        }
    }
}

bool Voice::fillAndQueue(ALuint buffer)
{
    Stream& stream = *stream_;
    if (stream.exhausted) {
        return false;
    }
    const auto channels = static_cast<std::size_t>(stream.file->channels());
    std::size_t filled = 0;
    bool rewound = false;
    // Fills across the loop point so that no gap is heard. A looping clip of 5000 frames gives
    // 5000, seeks back and adds 3192 to complete the 8192.
    while (filled < kStreamFrames) {
        const std::size_t got = stream.file->read(stream.scratch.data() + filled * channels, kStreamFrames - filled);
        filled += got;
        if (got > 0) {
            rewound = false;
            continue;
        }
        // End of the file: loop by seeking back, once per empty read so that an
        // empty or broken file cannot spin here.
        if (!stream.loop || rewound || !stream.file->rewind()) {
            break;
        }
        rewound = true;
    }
    if (filled == 0) {
        stream.exhausted = true;
        return false;
    }
    alBufferData(buffer, floatFormat(stream.file->channels()), stream.scratch.data(),
                 static_cast<ALsizei>(filled * channels * sizeof(float)), stream.file->sampleRate());
    alSourceQueueBuffers(source_, 1, &buffer);
    stream.queuedStarts.push_back(stream.nextFrame);
    stream.nextFrame += static_cast<long long>(filled);
    // A short buffer without looping means the end was reached, so later calls return at once.
    if (filled < kStreamFrames && !stream.loop) {
        stream.exhausted = true;
    }
    return true;
}

void Voice::refill()
{
    if (!stream_) {
        return;
    }
    Stream& stream = *stream_;
    ALint processed = sourceInt(source_, AL_BUFFERS_PROCESSED);
    while (processed-- > 0) {
        ALuint buffer = 0;
        // Buffers come back oldest first, which is why the front of queuedStarts is dropped with
        // each.
        alSourceUnqueueBuffers(source_, 1, &buffer);
        if (!stream.queuedStarts.empty()) {
            stream.queuedStarts.pop_front();
        }
        if (stream.wanted) {
            // When the stream is not wanted the buffer simply stays out of the queue, and
            // restartStream picks it up again from the buffers array.
            fillAndQueue(buffer);
        }
    }
    // Checked after the played buffers are replaced, because restarting a stopped source begins at
    // the front of its queue and would otherwise repeat old sound.
    if (stream.wanted && sourceInt(source_, AL_SOURCE_STATE) != AL_PLAYING) {
        if (sourceInt(source_, AL_BUFFERS_QUEUED) > 0) {
            alSourcePlay(source_);
        } else {
            stream.wanted = false; // played through
        }
    }
}

} // namespace orvane::audio
