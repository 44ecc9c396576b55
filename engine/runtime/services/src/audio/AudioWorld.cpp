/*
 * Keeps an OpenAL voice for each playable audio source in the scene and mixes the voices through
 * named buses. update() drives it: voices whose clip or bus changed are dropped, missing ones are
 * created, the rest take their component's current settings, and then the streams are topped up.
 * Playback calls look a voice up by entity, while bus calls store a volume or mute flag and push
 * new gains to the voices it affects. Work on sources and the listener runs inside a ContextScope
 * of this world's engine. Streams are refilled only from update() and mix(), so one of them has to
 * run regularly while a long clip plays.
 */
#include <orvane/runtime/AudioWorld.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include <orvane/core/Log.h>
#include <orvane/core/MathUtils.h>
#include <orvane/core/ProjectPath.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneMirror.h>

#include "audio/AudioWorldImpl.h"

namespace orvane {
namespace {

constexpr std::string_view kAudioCategory = "Audio";
// The order is the index into volumes and muted: master is 0, and the source buses follow at the
// places sourceBusIndex gives them.
constexpr std::array<std::string_view, AudioWorld::Impl::kBusCount> kBusNames{"master", "music", "sfx",
                                                                              "ui",     "voice", "ambience"};

// Filters NaN before std::max and std::clamp, which can let it through.
float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// An empty result means the time could not be read. Two empty results compare equal, which
// createVoice relies on for missing files.
std::optional<std::filesystem::file_time_type> fileTime(const std::filesystem::path& file)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    return time;
}

// Shifts the enum value past the master slot, so 0 becomes 1 and 4 becomes 5. Other values give -1
// and so never index the bus arrays.
int sourceBusIndex(AudioBus bus)
{
    const auto value = static_cast<std::int32_t>(bus);
    return value >= 0 && value <= 4 ? value + 1 : -1;
}

} // namespace

AudioWorld::Impl::Impl(Scene& scene_, std::filesystem::path root_, bool openDevice_)
    : scene(scene_),
      root(std::move(root_)),
      openDevice(openDevice_)
{
}

AudioWorld::Impl::~Impl()
{
    // The engine is null when create() could not open it. Voices are cleared here rather than by
    // member destruction because deleting their sources and buffers needs the context current.
    if (engine) {
        const audio::ContextScope scope(*engine);
        voices.clear();
    }
}

float AudioWorld::Impl::gainOf(AudioBus bus, float volume) const
{
    const int index = sourceBusIndex(bus);
    if (index < 0) {
        return volume;
    }
    // Muting leaves the stored volumes alone, so unmuting brings the old level back.
    if (muted[0] || muted[static_cast<std::size_t>(index)]) {
        return 0.0f;
    }
    // For example, volume 0.5 on a bus at 2 with the master at 0.5 gives 0.5.
    return volume * volumes[0] * volumes[static_cast<std::size_t>(index)];
}

void AudioWorld::Impl::applyBus(int index)
{
    // Master scales the other buses, so index 0 revisits every voice. The gain is rebuilt from the
    // volume that apply last stored, without reading the component.
    for (auto& [entity, voice] : voices) {
        if (index == 0 || sourceBusIndex(voice->bus) == index) {
            alSourcef(voice->source(), AL_GAIN, gainOf(voice->bus, voice->volume));
        }
    }
}

// Returns false and stores nothing for an empty clip, a path outside the project or a file that
// cannot be opened. update() asks again on every pass, which is why warnings are given once per
// clip text and failures are remembered.
bool AudioWorld::Impl::createVoice(Entity entity, const AudioSourceComponent& source, const Worlds* worlds)
{
    const std::string& clip = source.audioClip;
    if (clip.empty()) {
        return false;
    }
    const auto file = resolveProjectPath(root, clip);
    if (!file) {
        if (warned.insert(clip).second) {
            log::warn(kAudioCategory, "clip '{}' must be inside the project", clip);
        }
        return false;
    }
    const auto stamp = fileTime(*file);
    if (const auto known = failed.find(clip); known != failed.end()) {
        // A file that is still missing has no time on either side, so it matches too and stays
        // skipped until it appears.
        if (known->second == stamp) {
            return false; // same file that failed before: not read again
        }
        // The file changed, so it gets another try. A second failure is recorded with the new time
        // but not logged again, as the clip is already in warned.
        failed.erase(known);
    }
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(*file, sizeError);
    // Small files are decoded whole and shared through the cache, larger ones are streamed. An
    // unreadable size takes the stream path, which avoids decoding a file of unknown length into
    // memory.
    const bool stream = sizeError || size > kDecodeLimitBytes;
    auto voice = audio::Voice::create(*file, stream, clips);
    if (!voice) {
        failed[clip] = stamp;
        if (warned.insert(clip).second) {
            log::warn(kAudioCategory, "cannot play '{}': {}", clip, voice.error().message);
        }
        return false;
    }
    (*voice)->clip = clip;
    (*voice)->bus = source.bus;
    // The bus must be set before this call, since apply computes the gain from voice.bus and not
    // from the component.
    apply(entity, **voice, source, worlds);
    voices.try_emplace(entity, std::move(*voice));
    return true;
}

glm::vec3 AudioWorld::Impl::worldPosition(Entity entity, const Worlds* worlds) const
{
    if (worlds != nullptr) {
        if (const WorldTransformComponent* world = worlds->tryGet(entity)) {
            return glm::vec3(world->matrix[3]);
        }
    }
    const Registry& registry = scene.registry();
    // The entity's own rotation and scale do not move its origin: only the
    // ancestors' matrices are needed.
    const auto* local = registry.tryGet<TransformComponent>(entity);
    const glm::vec3 position = local != nullptr ? local->position : glm::vec3(0.0f);
    return glm::vec3(scene.worldMatrix(scene.parentOf(entity)) * glm::vec4(position, 1.0f));
}

// Runs at creation and on each update, so edits to volume, pitch, looping or distance are heard
// without restarting the clip. Unusable numbers are replaced before they reach OpenAL.
void AudioWorld::Impl::apply(Entity entity, audio::Voice& voice, const AudioSourceComponent& source,
                             const Worlds* worlds)
{
    const ALuint id = voice.source();
    voice.volume = std::max(finiteOr(source.volume, 0.0f), 0.0f);
    alSourcef(id, AL_GAIN, gainOf(voice.bus, voice.volume));
    // Zero and negative pitches become 0.01, while a non-finite one falls back to normal speed.
    alSourcef(id, AL_PITCH, std::max(finiteOr(source.pitch, 1.0f), 0.01f));
    voice.setLooping(source.loop);
    const float minDistance = std::max(finiteOr(source.minDistance, 1.0f), 0.01f);
    // Keeps the maximum above the minimum: a minimum of 60 with a maximum of 50 gives 60.01.
    const float maxDistance = std::max(minDistance + 0.01f, finiteOr(source.maxDistance, 50.0f));
    alSourcef(id, AL_REFERENCE_DISTANCE, minDistance);
    alSourcef(id, AL_MAX_DISTANCE, maxDistance);
    if (engine->hasSpatializeControl()) {
        // AL_TRUE also places stereo clips, which OpenAL Soft by default plays without
        // spatialisation.
        alSourcei(id, AL_SOURCE_SPATIALIZE_SOFT, source.spatial ? AL_TRUE : AL_FALSE);
    }
    if (source.spatial) {
        const glm::vec3 position = worldPosition(entity, worlds);
        // A non-finite position is skipped, which leaves the source where it was last put.
        if (isFinite(position)) {
            alSourcei(id, AL_SOURCE_RELATIVE, AL_FALSE);
            alSource3f(id, AL_POSITION, position.x, position.y, position.z);
        }
    } else {
        // At the listener: no distance, no panning.
        alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(id, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
}

void AudioWorld::Impl::refillStreams()
{
    for (auto& [entity, voice] : voices) {
        if (voice->streaming()) { // most voices are decoded whole
            voice->refill();
        }
    }
}

AudioWorld::AudioWorld(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AudioWorld::~AudioWorld() = default;

std::expected<std::unique_ptr<AudioWorld>, Error> AudioWorld::create(Scene& scene, const Options& options)
{
    auto impl = std::make_unique<Impl>(scene, options.root, options.openDevice);
    auto engine = audio::AlEngine::open(options.openDevice, kOfflineSampleRate);
    if (!engine) {
        return makeError("audio unavailable: {}", engine.error().message);
    }
    impl->engine = std::move(*engine);
    log::info(kAudioCategory, "audio engine started ({} Hz{})", impl->engine->sampleRate(),
              options.openDevice ? "" : ", no device");
    return std::unique_ptr<AudioWorld>(new AudioWorld(std::move(impl)));
}

bool AudioWorld::sceneHasAudio(const Scene& scene)
{
    const auto* storage = scene.registry().storage<AudioSourceComponent>();
    return storage != nullptr && storage->size() > 0;
}

int AudioWorld::busIndex(std::string_view name)
{
    std::string lowered(name);
    // Names match in any letter case, so "SFX" gives 2. The unsigned char parameter keeps
    // std::tolower defined for bytes above 127.
    std::ranges::transform(lowered, lowered.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto found = std::ranges::find(kBusNames, lowered);
    return found == kBusNames.end() ? -1 : static_cast<int>(found - kBusNames.begin());
}

void AudioWorld::update()
{
    Impl& impl = *impl_;
    const audio::ContextScope scope(*impl.engine);
    Registry& registry = impl.scene.registry();
    const Impl::Worlds* worlds =
        impl.scene.worldTransformsCurrent() ? std::as_const(registry).storage<WorldTransformComponent>() : nullptr;
    // A voice plays one clip on one bus: another clip or bus takes a new voice.
    SceneMirror<AudioSourceComponent>(registry).dropStale(
        impl.voices,
        [](Entity, const AudioSourceComponent& source, const auto& voice) {
            return voice->clip != source.audioClip || voice->bus != source.bus;
        },
        [](Entity, auto&) {});
    // Stale voices are gone by now, so an entity with a new clip gets its new voice in this same
    // update, and play-on-start is decided afresh for it.
    auto* sources = registry.storage<AudioSourceComponent>();
    if (sources != nullptr) {
        for (const Entity entity : sources->entities()) {
            const AudioSourceComponent& source = sources->get(entity);
            auto found = impl.voices.find(entity);
            if (found == impl.voices.end()) {
                // createVoice already applies the component, so only existing voices need the
                // apply call below.
                if (!impl.createVoice(entity, source, worlds)) {
                    continue;
                }
                found = impl.voices.find(entity);
            } else {
                impl.apply(entity, *found->second, source, worlds);
            }
            audio::Voice& voice = *found->second;
            if (!voice.started) {
                // Set even when playOnStart is off, so switching that flag on later does not start
                // a voice that already exists.
                voice.started = true;
                if (source.playOnStart) {
                    voice.play();
                }
            }
        }
    }
    // Comes after the loop flags are applied, so a stream that reaches its end wraps or finishes
    // by the current setting.
    impl.refillStreams();
}

bool AudioWorld::play(Entity entity)
{
    // Updating first gives a component that was just added or changed its voice, so it can be
    // played at once.
    update();
    const audio::ContextScope scope(*impl_->engine);
    const auto found = impl_->voices.find(entity);
    if (found == impl_->voices.end()) {
        return false;
    }
    found->second->started = true;
    return found->second->play();
}

bool AudioWorld::stop(Entity entity)
{
    const audio::ContextScope scope(*impl_->engine);
    const auto found = impl_->voices.find(entity);
    if (found == impl_->voices.end()) {
        return false;
    }
    // The voice stays in the map, so its cursor can still be read after stopping.
    found->second->stop();
    return true;
}

bool AudioWorld::isPlaying(Entity entity) const
{
    const audio::ContextScope scope(*impl_->engine);
    const auto found = impl_->voices.find(entity);
    return found != impl_->voices.end() && found->second->isPlaying();
}

float AudioWorld::cursorSeconds(Entity entity) const
{
    const audio::ContextScope scope(*impl_->engine);
    const auto found = impl_->voices.find(entity);
    return found == impl_->voices.end() ? 0.0f : found->second->cursorSeconds();
}

void AudioWorld::setListener(const glm::vec3& position, const glm::vec3& direction, const glm::vec3& up)
{
    // One bad vector drops the whole call, and the listener keeps its last complete pose.
    if (!isFinite(position) || !isFinite(direction) || !isFinite(up)) {
        return;
    }
    // OpenAL expects the forward vector first, then up.
    const std::array<float, 6> orientation{direction.x, direction.y, direction.z, up.x, up.y, up.z};
    const audio::ContextScope scope(*impl_->engine);
    alListener3f(AL_POSITION, position.x, position.y, position.z);
    alListenerfv(AL_ORIENTATION, orientation.data());
}

void AudioWorld::setListenerFromView(const glm::mat4& view)
{
    // The inverse view is the camera's world matrix: column 3 is its position, column 1 its up,
    // and column 2 points backwards, hence the minus. An identity view gives direction (0, 0, -1)
    // and up (0, 1, 0).
    const glm::mat4 camera = glm::inverse(view);
    setListener(glm::vec3(camera[3]), -glm::vec3(camera[2]), glm::vec3(camera[1]));
}

void AudioWorld::setMasterVolume(float volume)
{
    const audio::ContextScope scope(*impl_->engine);
    // The listener gain is separate from the master bus and multiplies with it. Capped at 1, it
    // can only lower the sound.
    alListenerf(AL_GAIN, std::clamp(finiteOr(volume, 1.0f), 0.0f, 1.0f));
}

void AudioWorld::setPaused(bool paused)
{
    impl_->engine->setPaused(paused);
}

float AudioWorld::busVolume(std::string_view name) const
{
    const int index = busIndex(name);
    // Stored volumes are never negative, so -1 can only mean an unknown name.
    return index < 0 ? -1.0f : impl_->volumes[static_cast<std::size_t>(index)];
}

bool AudioWorld::setBusVolume(std::string_view name, float volume)
{
    const int index = busIndex(name);
    if (index < 0) {
        return false;
    }
    // A bus may boost up to 4, and a non-finite value becomes 1.
    impl_->volumes[static_cast<std::size_t>(index)] = std::clamp(finiteOr(volume, 1.0f), 0.0f, 4.0f);
    const audio::ContextScope scope(*impl_->engine);
    impl_->applyBus(index);
    return true;
}

bool AudioWorld::busMuted(std::string_view name) const
{
    const int index = busIndex(name);
    return index >= 0 && impl_->muted[static_cast<std::size_t>(index)];
}

bool AudioWorld::setBusMuted(std::string_view name, bool muted)
{
    const int index = busIndex(name);
    if (index < 0) {
        return false;
    }
    impl_->muted[static_cast<std::size_t>(index)] = muted;
    const audio::ContextScope scope(*impl_->engine);
    impl_->applyBus(index);
    return true;
}

// Returns the highest absolute sample of the rendered block, which may exceed 1, or 0 when the
// engine plays to a device. Component changes are not picked up here, since only update() reads
// them.
float AudioWorld::mix(unsigned frames)
{
    Impl& impl = *impl_;
    if (!impl.engine->loopback() || frames == 0) {
        return 0.0f;
    }
    const audio::ContextScope scope(*impl.engine);
    // Slices inside one stream buffer, so streams are refilled as a device's
    // steady pull would let them be.
    constexpr unsigned kSliceFrames = 4096;
    // Kept between calls: a fresh block of this size would be mapped and faulted in
    // every time.
    std::vector<float>& buffer = impl.mixBuffer;
    buffer.assign(std::size_t{frames} * 2, 0.0f);
    for (unsigned done = 0; done < frames;) {
        // A slice is half of an 8192-frame stream buffer. 10000 frames render as 4096, 4096 and
        // 1808, with a refill after each.
        const unsigned slice = std::min(kSliceFrames, frames - done);
        impl.engine->render(buffer.data() + std::size_t{done} * 2, slice);
        done += slice;
        impl.refillStreams();
    }
    float peak = 0.0f;
    for (const float sample : buffer) {
        peak = std::max(peak, std::abs(sample));
    }
    return peak;
}

std::size_t AudioWorld::voiceCount() const
{
    return impl_->voices.size();
}

bool AudioWorld::usesDevice() const
{
    return impl_->openDevice;
}

} // namespace orvane
