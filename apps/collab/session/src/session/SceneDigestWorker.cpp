/*
 * Keeps a second copy of the scene, brought up to date by patches, and computes digests from it in
 * tasks posted to worker_. The constructor posts the build, apply() posts each change and
 * request() posts a digest of the copy as it then stands. The tasks share scene_ without a lock,
 * so they must run one at a time and in the order posted.
 */
#include "session/SceneDigestWorker.h"

#include <exception>
#include <utility>

#include <orvane/core/Log.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>

#include "wire/SceneDigest.h"

namespace orvane::collab {

SceneDigestWorker::SceneDigestWorker(nlohmann::json document, Delivery deliver) : deliver_(std::move(deliver))
{
    worker_.post([this, document = std::move(document)] { build(document); });
}

SceneDigestWorker::~SceneDigestWorker() = default;

void SceneDigestWorker::build(const nlohmann::json& document)
{
    try {
        // The host built its own scene from the same document, so this cannot fail
        // where the host's did not.
        if (auto built = SceneSerializer::fromJson(document)) {
            scene_ = std::move(*built);
        } else {
            log::error("Collab", "the scene digest is unavailable: {}", built.error().message);
        }
    } catch (const std::exception& error) {
        log::error("Collab", "the scene digest is unavailable: {}", error.what());
    }
}

void SceneDigestWorker::apply(nlohmann::json patch)
{
    worker_.post([this, patch = std::move(patch)] {
        // After a failed build scene_ stays empty, and later patches are dropped without another
        // log line.
        if (!scene_) {
            return;
        }
        try {
            // The host parsed and applied the same patch and logged the outcome.
            if (const auto parsed = ScenePatch::fromJson(patch)) {
                (void)parsed->applyTo(*scene_);
            }
        } catch (const std::exception& error) {
            log::error("Collab", "computing the scene digest failed: {}", error.what());
        }
    });
}

void SceneDigestWorker::request(std::uint64_t seq)
{
    // The digest reaches deliver_ from inside the task, not from the caller of request(). Without
    // a scene, or when serializing throws, deliver_ is not called for this seq, so a caller can't
    // count on an answer.
    worker_.post([this, seq] {
        if (!scene_) {
            return;
        }
        try {
            const QString digest = sceneDigest(SceneSerializer::toJson(*scene_));
            // Counted before delivery, so the count already includes this digest when deliver_
            // runs.
            ++computed_;
            deliver_(seq, digest);
        } catch (const std::exception& error) {
            log::error("Collab", "computing the scene digest failed: {}", error.what());
        }
    });
}

} // namespace orvane::collab
