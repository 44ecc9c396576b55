#pragma once

// One OpenAL device with its context: either the system's default output or a
// loopback device that renders stereo float at 48 kHz into memory on request.
// Every call that touches sources, buffers or the listener must run under a
// ContextScope of the engine, so that several worlds can live side by side.

#include <memory>

#include <orvane/core/Error.h>

#include "audio/OpenAl.h"

namespace orvane::audio {

class AlEngine {
public:
    // Opens the device and makes its context; the error text is OpenAL's.
    static Result<std::unique_ptr<AlEngine>> open(bool withDevice, unsigned offlineRate);
    ~AlEngine();
    AlEngine(const AlEngine&) = delete;
    AlEngine& operator=(const AlEngine&) = delete;

    bool loopback() const { return loopback_; }
    unsigned sampleRate() const;
    ALCcontext* context() const { return context_; }
    // Renders interleaved stereo float frames (loopback only).
    void render(float* out, unsigned frames);
    // Stops or restarts the output device (not loopback).
    void setPaused(bool paused);
    // Whether sources may switch spatialisation off (AL_SOFT_source_spatialize).
    bool hasSpatializeControl() const { return spatializeControl_; }

private:
    AlEngine(ALCdevice* device, ALCcontext* context, bool loopback);
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool loopback_ = false;
    bool spatializeControl_ = false;
};

// Makes the engine's context current on this thread for the scope's lifetime and
// restores the previous one after.
class ContextScope {
public:
    explicit ContextScope(const AlEngine& engine);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ALCcontext* previous_;
    bool changed_;
};

} // namespace orvane::audio
