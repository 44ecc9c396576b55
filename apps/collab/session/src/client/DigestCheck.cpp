/*
 * Hashes a scene document on a worker thread and compares the result with the host's digest.
 * compare() answers from the kept digest, starts the worker, or parks the request in next_ while
 * one is running. The worker hands its result to hashed() through the results queue, so the
 * comparison state is touched on the owner's thread only.
 */
#include "client/DigestCheck.h"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include <orvane/core/Log.h>

#include "session/TaskQueue.h"
#include "wire/SceneDigest.h"

namespace orvane::collab {

DigestCheck::DigestCheck(Verdict verdict) : verdict_(std::move(verdict)), results_(std::make_unique<TaskQueue>()) {}

DigestCheck::~DigestCheck() = default;

void DigestCheck::compare(unsigned long long seq, Document document, QString hostDigest)
{
    Comparison comparison{seq, std::move(document), std::move(hostDigest)};
    if (running_) {
        next_ = std::move(comparison);
        return;
    }
    // The weak pointer does not keep the scene alive, and once expired it locks to null, so a new
    // document at a reused address is not mistaken for the old.
    if (hashedDocument_.lock() == comparison.document) {
        verdict_(comparison.seq, comparison.document, comparison.hostDigest == hashedDigest_);
        return;
    }
    start(std::move(comparison));
}

void DigestCheck::start(Comparison comparison)
{
    Document document = comparison.document;
    running_ = std::move(comparison);
    worker_.post([this, document = std::move(document)] {
        QString digest;
        try {
            digest = sceneDigest(*document);
        } catch (const std::exception& error) {
            log::error("Collab", "computing the scene digest failed: {}", error.what());
        }
        // Pushed even after a failure, with an empty digest: hashed() must run to clear running_
        // and start the waiting comparison.
        results_->push([this, digest] { hashed(digest); });
    });
}

void DigestCheck::hashed(const QString& digest)
{
    const Comparison done = std::move(*running_);
    running_.reset();
    if (!digest.isEmpty()) {
        hashedDocument_ = done.document;
        hashedDigest_ = digest;
        verdict_(done.seq, done.document, digest == done.hostDigest);
    }
    if (next_) {
        Comparison next = std::move(*next_);
        next_.reset();
        compare(next.seq, std::move(next.document), std::move(next.hostDigest));
    }
}

} // namespace orvane::collab
