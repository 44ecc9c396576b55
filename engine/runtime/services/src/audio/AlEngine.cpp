/*
 * Owns one OpenAL device and its context, either a real output or a loopback device that mixes
 * into a caller's buffer. OpenAL calls act on the calling thread's current context, so
 * ContextScope selects this engine's context and restores the former one afterwards. With
 * loopback, sound advances through render(); with a real device it runs by itself and can be
 * paused.
 */
#include "audio/AlEngine.h"

#include <array>

namespace orvane::audio {
namespace {

// Reading the error also clears it, so it is fetched once. A null device is valid and reports why
// opening failed.
const char* alcErrorText(ALCdevice* device, const char* fallback)
{
    const ALCenum code = alcGetError(device);
    if (code == ALC_NO_ERROR) {
        return fallback;
    }
    const ALCchar* text = alcGetString(device, code);
    return text != nullptr ? text : fallback;
}

} // namespace

AlEngine::AlEngine(ALCdevice* device, ALCcontext* context, bool loopback)
    : device_(device),
      context_(context),
      loopback_(loopback)
{
    // The extension query and the distance model both apply to the current context, so it has to
    // be selected first. context_ is already set at this point.
    const ContextScope scope(*this);
    spatializeControl_ = alIsExtensionPresent("AL_SOFT_source_spatialize") == AL_TRUE;
    // Per-source minimum and maximum distances under the inverse law, clamped: the
    // gain never rises above the level at the minimum distance nor falls past the
    // level at the maximum.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
}

// The rate matters for loopback alone; a real device gets no attributes and uses its own settings.
// On success the engine owns both handles.
Result<std::unique_ptr<AlEngine>> AlEngine::open(bool withDevice, unsigned offlineRate)
{
    ALCdevice* device = withDevice ? alcOpenDevice(nullptr) : alcLoopbackOpenDeviceSOFT(nullptr);
    if (device == nullptr) {
        return makeError("{}", alcErrorText(nullptr, withDevice ? "no output device" : "no loopback device"));
    }
    // Loopback: the mix format is ours to choose. The limiter would bend levels that
    // callers compare, and HRTF would colour them: both off.
    const std::array<ALCint, 11> loopbackAttributes{ALC_FORMAT_CHANNELS_SOFT,
                                                    ALC_STEREO_SOFT,
                                                    ALC_FORMAT_TYPE_SOFT,
                                                    ALC_FLOAT_SOFT,
                                                    ALC_FREQUENCY,
                                                    static_cast<ALCint>(offlineRate),
                                                    ALC_OUTPUT_LIMITER_SOFT,
                                                    ALC_FALSE,
                                                    ALC_HRTF_SOFT,
                                                    ALC_FALSE,
                                                    0};
    ALCcontext* context = alcCreateContext(device, withDevice ? nullptr : loopbackAttributes.data());
    if (context == nullptr) {
        // The text has to be read before the device is closed, since the error belongs to the
        // device.
        const std::string text = alcErrorText(device, "no context");
        alcCloseDevice(device);
        return makeError("{}", text);
    }
    return std::unique_ptr<AlEngine>(new AlEngine(device, context, !withDevice));
}

// A context must not be current when it is destroyed, so it is released both process-wide and on
// this thread. Other threads must have let go of it themselves. The device goes last because it
// cannot be closed while it has a context.
AlEngine::~AlEngine()
{
    if (alcGetCurrentContext() == context_) {
        alcMakeContextCurrent(nullptr);
    }
    if (alcGetThreadContext() == context_) {
        alcSetThreadContext(nullptr);
    }
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

unsigned AlEngine::sampleRate() const
{
    ALCint rate = 0;
    alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate);
    return rate > 0 ? static_cast<unsigned>(rate) : 0u;
}

// The buffer needs room for two floats per frame, interleaved: 512 frames take 1024 floats. With a
// real device, or zero frames, it is left untouched.
void AlEngine::render(float* out, unsigned frames)
{
    if (loopback_ && frames > 0) {
        alcRenderSamplesSOFT(device_, out, static_cast<ALCsizei>(frames));
    }
}

void AlEngine::setPaused(bool paused)
{
    // A loopback device moves on only when render() is called, so not calling it is the pause.
    if (loopback_) {
        return;
    }
    if (paused) {
        alcDevicePauseSOFT(device_);
    } else {
        alcDeviceResumeSOFT(device_);
    }
}

// previous_ may be null, meaning the thread had no context of its own; restoring null returns it
// to the process-wide one. Nested scopes have to end in reverse order, and on the same thread.
ContextScope::ContextScope(const AlEngine& engine)
    : previous_(alcGetThreadContext()),
      changed_(previous_ != engine.context())
{
    if (changed_) {
        alcSetThreadContext(engine.context());
    }
}

ContextScope::~ContextScope()
{
    if (changed_) {
        alcSetThreadContext(previous_);
    }
}

} // namespace orvane::audio
