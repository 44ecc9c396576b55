// Times the audio world against OpenAL used by hand on the same sources, in the same
// process: 8, 64 and 256 looping, spatial sources spread around the listener, each
// playing one of four 2-second mono clips (decoded, 48 kHz float), offline at 48 kHz.
//
// "update": AudioWorld::update as the simulation step calls it, right after its
// world-transform pass (every source's fields re-applied, its position read from the
// cached world matrix), against the peer setting the same eight source properties on
// its own sources from a plain array, as a hand-written loop would.
// Goal: update at most 1.15 times the peer.
// "update, edited": the same after a transform was edited without a pass, so that
// every position comes from the source's local transform and parent chain (the
// sources are roots), against the same peer loop.
// "mix": AudioWorld::mix(48000) (one second, rendered in slices with stream refills
// and a peak scan) against one alcRenderSamplesSOFT of 48000 frames on an identical
// loopback device with the same buffers and source settings.
//
// The two sides take turns call by call, and which side goes first alternates, so
// that neither always finds the caches warmed by the other. A run makes at least
// 200 updates and 40 mixes a side, and more until each side has spent a quarter of
// a second, so that the short cases are not a handful of calls; the median call of
// a side is the run's time. Each case prints min and median over the runs of the
// per-call time and of the ratio ours / peer (above 1 means ours is slower); the
// ratios close the output.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <sndfile.h>
#include <unistd.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <orvane/core/Logger.h>
#include <orvane/runtime/AudioWorld.h>
#include <orvane/scene/AudioComponents.h>
#include <orvane/scene/Scene.h>

#include "RatioSummary.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;
constexpr int kClips = 4;
// Per run and side at least this many calls, and at least this long in all.
constexpr int kMinUpdates = 200;
constexpr int kMinMixes = 40;
constexpr double kMinSeconds = 0.25;

std::vector<float> toneSamples(int clip)
{
    std::vector<float> samples(2 * kRate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.2f * static_cast<float>(std::sin(2.0 * std::numbers::pi * (220.0 * (clip + 1)) * i / kRate));
    }
    return samples;
}

void writeClips(const std::filesystem::path& folder)
{
    for (int clip = 0; clip < kClips; ++clip) {
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        const auto file = folder / ("clip" + std::to_string(clip) + ".wav");
        SNDFILE* handle = sf_open(file.c_str(), SFM_WRITE, &info);
        const std::vector<float> samples = toneSamples(clip);
        sf_writef_float(handle, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(handle);
    }
}

struct Placement {
    float x, y, z;
};

Placement placementOf(int index)
{
    const double angle = index * 2.399963; // golden angle: spread around the listener
    const float radius = 2.0f + static_cast<float>(index % 8);
    return {radius * static_cast<float>(std::cos(angle)), 0.5f, radius * static_cast<float>(std::sin(angle))};
}

// OpenAL by hand: a loopback device, the clips as buffers, one source per placement.
struct Peer {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ALuint> buffers;
    std::vector<ALuint> sources;
    std::vector<Placement> placements;

    explicit Peer(int count)
    {
        device = alcLoopbackOpenDeviceSOFT(nullptr);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,
                                     kRate,
                                     ALC_OUTPUT_LIMITER_SOFT,
                                     ALC_FALSE,
                                     ALC_HRTF_SOFT,
                                     ALC_FALSE,
                                     0};
        context = alcCreateContext(device, attributes);
        alcSetThreadContext(context);
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        buffers.resize(kClips);
        alGenBuffers(kClips, buffers.data());
        for (int clip = 0; clip < kClips; ++clip) {
            const std::vector<float> samples = toneSamples(clip);
            alBufferData(buffers[clip], AL_FORMAT_MONO_FLOAT32, samples.data(),
                         static_cast<ALsizei>(samples.size() * sizeof(float)), kRate);
        }
        sources.resize(count);
        alGenSources(count, sources.data());
        for (int i = 0; i < count; ++i) {
            placements.push_back(placementOf(i));
            alSourcei(sources[i], AL_BUFFER, static_cast<ALint>(buffers[i % kClips]));
            alSourcef(sources[i], AL_MAX_GAIN, 16.0f);
        }
        apply();
        alSourcePlayv(count, sources.data());
    }

    void apply()
    {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const ALuint s = sources[i];
            alSourcef(s, AL_GAIN, 1.0f);
            alSourcef(s, AL_PITCH, 1.0f);
            alSourcei(s, AL_LOOPING, AL_TRUE);
            alSourcef(s, AL_REFERENCE_DISTANCE, 1.0f);
            alSourcef(s, AL_MAX_DISTANCE, 50.0f);
            alSourcei(s, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
            alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
            alSource3f(s, AL_POSITION, placements[i].x, placements[i].y, placements[i].z);
        }
    }

    ~Peer()
    {
        alcSetThreadContext(context);
        alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
        alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
        alcSetThreadContext(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }
};

template <typename F>
double timed(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Times {
    double updateOurs = 0, updatePeer = 0, editedOurs = 0, editedPeer = 0, mixOurs = 0, mixPeer = 0;
};

// Calls the two sides in turns (each returns the time of its call), which side goes
// first alternating, until each has made at least `minCalls` calls and spent
// `minSeconds` in all. The median call of each side stands for the run, so that a
// call the machine's load held up does not.
template <typename Ours, typename Peer>
std::pair<double, double> alternate(Ours&& ours, Peer&& peer, int minCalls, double minSeconds)
{
    std::vector<double> oursTimes;
    std::vector<double> peerTimes;
    double oursTotal = 0;
    double peerTotal = 0;
    for (int i = 0; i < minCalls || oursTotal < minSeconds || peerTotal < minSeconds; ++i) {
        const bool oursFirst = i % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if (oursFirst == (turn == 0)) {
                oursTimes.push_back(ours());
                oursTotal += oursTimes.back();
            } else {
                peerTimes.push_back(peer());
                peerTotal += peerTimes.back();
            }
        }
    }
    return {orvane::bench::medianOf(std::move(oursTimes)), orvane::bench::medianOf(std::move(peerTimes))};
}

Times runOnce(int count, const std::filesystem::path& folder)
{
    orvane::Scene scene("bench");
    for (int i = 0; i < count; ++i) {
        const orvane::Entity entity = scene.createEntity("source");
        const Placement p = placementOf(i);
        scene.registry().get<orvane::TransformComponent>(entity).position = {p.x, p.y, p.z};
        orvane::AudioSourceComponent source;
        source.audioClip = "clip" + std::to_string(i % kClips) + ".wav";
        source.loop = true;
        scene.registry().emplace<orvane::AudioSourceComponent>(entity, source);
    }
    scene.updateWorldTransforms();
    auto created = orvane::AudioWorld::create(scene, {folder, false});
    if (!created) {
        std::fprintf(stderr, "%s\n", created.error().message.c_str());
        std::exit(1);
    }
    orvane::AudioWorld& ours = **created;
    ours.update(); // voices made and started, untimed
    Peer peer(count);

    std::vector<float> out(2 * kRate);
    // One untimed mix each: the first fills buffers and stream queues.
    ours.mix(kRate);
    alcRenderSamplesSOFT(peer.device, out.data(), kRate);
    if (!scene.worldTransformsCurrent()) {
        std::fprintf(stderr, "the cached world matrices are not current after the pass\n");
        std::exit(1);
    }
    Times times;
    std::tie(times.updateOurs, times.updatePeer) = alternate([&] { return timed([&] { ours.update(); }); },
                                                             [&] {
                                                                 alcSetThreadContext(peer.context);
                                                                 return timed([&] { peer.apply(); });
                                                             },
                                                             kMinUpdates, kMinSeconds);
    // A mutable hand-out of a transform: the cached matrices no longer count as current.
    scene.registry().get<orvane::TransformComponent>(scene.roots().front()).position.y += 0.0f;
    if (scene.worldTransformsCurrent()) {
        std::fprintf(stderr, "an edited transform left the cached world matrices current\n");
        std::exit(1);
    }
    std::tie(times.editedOurs, times.editedPeer) = alternate([&] { return timed([&] { ours.update(); }); },
                                                             [&] {
                                                                 alcSetThreadContext(peer.context);
                                                                 return timed([&] { peer.apply(); });
                                                             },
                                                             kMinUpdates, kMinSeconds);
    std::tie(times.mixOurs, times.mixPeer) = alternate(
        [&] { return timed([&] { ours.mix(kRate); }); },
        [&] { return timed([&] { alcRenderSamplesSOFT(peer.device, out.data(), kRate); }); }, kMinMixes, kMinSeconds);
    return times;
}

std::vector<double> ratiosOf(const std::vector<double>& ours, const std::vector<double>& peer)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        ratios.push_back(ours[i] / peer[i]);
    }
    return ratios;
}

void report(const char* what, int count, const std::vector<double>& ours, const std::vector<double>& peer)
{
    using orvane::bench::medianOf;
    using orvane::bench::minOf;
    const std::vector<double> ratios = ratiosOf(ours, peer);
    std::printf("%-6s %3d sources: ours min %9.3f median %9.3f us | peer min %9.3f median %9.3f us | "
                "ratio min %.3f median %.3f (%zu runs)\n",
                what, count, minOf(ours) * 1e6, medianOf(ours) * 1e6, minOf(peer) * 1e6, medianOf(peer) * 1e6,
                minOf(ratios), medianOf(ratios), ratios.size());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    orvane::Logger::instance().setMinLevel(orvane::LogLevel::Warn);
    const auto folder = std::filesystem::temp_directory_path() / ("orvane-audio-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    writeClips(folder);
    std::vector<orvane::bench::RatioLine> lines;
    for (const int count : {8, 64, 256}) {
        std::vector<double> updateOurs, updatePeer, editedOurs, editedPeer, mixOurs, mixPeer;
        for (int run = 0; run < runs; ++run) {
            const Times times = runOnce(count, folder);
            updateOurs.push_back(times.updateOurs);
            updatePeer.push_back(times.updatePeer);
            editedOurs.push_back(times.editedOurs);
            editedPeer.push_back(times.editedPeer);
            mixOurs.push_back(times.mixOurs);
            mixPeer.push_back(times.mixPeer);
        }
        report("update", count, updateOurs, updatePeer);
        report("edited", count, editedOurs, editedPeer);
        report("mix", count, mixOurs, mixPeer);
        lines.push_back({"update, " + std::to_string(count) + " sources", ratiosOf(updateOurs, updatePeer)});
        lines.push_back({"update, edited, " + std::to_string(count) + " sources", ratiosOf(editedOurs, editedPeer)});
        lines.push_back({"mix, " + std::to_string(count) + " sources", ratiosOf(mixOurs, mixPeer)});
    }
    std::filesystem::remove_all(folder);
    orvane::bench::printRatioSummary(stdout,
                                     "audio world time / OpenAL by hand per run (below 1: ours is faster):", lines);
    return 0;
}
