#include "session/SceneDigestWorker.h"

#include <exception>
#include <utility>

#include <orvane/core/Log.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>

#include "wire/SceneDigest.h"

namespace orvane::collab {

SceneDigestWorker::SceneDigestWorker(nlohmann::json document, Delivery deliver)
    : deliver_(std::move(deliver)),
      thread_([this, document = std::move(document)]() mutable { run(std::move(document)); })
{
}

SceneDigestWorker::~SceneDigestWorker()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SceneDigestWorker::apply(nlohmann::json patch)
{
    {
        const std::lock_guard lock(mutex_);
        jobs_.emplace_back(std::move(patch));
    }
    wake_.notify_one();
}

void SceneDigestWorker::request(std::uint64_t seq)
{
    {
        const std::lock_guard lock(mutex_);
        jobs_.emplace_back(DigestRequest{seq});
    }
    wake_.notify_one();
}

int SceneDigestWorker::computed() const
{
    const std::lock_guard lock(mutex_);
    return computed_;
}

void SceneDigestWorker::run(nlohmann::json document)
{
    std::unique_ptr<Scene> scene;
    try {
        // The host built its own scene from the same document, so this cannot fail
        // where the host's did not.
        if (auto built = SceneSerializer::fromJson(document)) {
            scene = std::move(*built);
        } else {
            log::error("Collab", "the scene digest is unavailable: {}", built.error().message);
        }
    } catch (const std::exception& error) {
        log::error("Collab", "the scene digest is unavailable: {}", error.what());
    }
    document = nlohmann::json();

    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (!scene) {
            continue;
        }
        try {
            if (const auto* document = std::get_if<nlohmann::json>(&job)) {
                // The host parsed and applied the same patch and logged the outcome.
                if (const auto patch = ScenePatch::fromJson(*document)) {
                    (void)patch->applyTo(*scene);
                }
                continue;
            }
            const QString digest = sceneDigest(SceneSerializer::toJson(*scene));
            {
                const std::lock_guard lock(mutex_);
                ++computed_;
            }
            deliver_(std::get<DigestRequest>(job).seq, digest);
        } catch (const std::exception& error) {
            log::error("Collab", "computing the scene digest failed: {}", error.what());
        }
    }
}

} // namespace orvane::collab
