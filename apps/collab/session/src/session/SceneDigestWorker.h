#pragma once

// Computes the session host's scene digest on a thread of its own, so that a large
// scene never stalls the host's event loop. The thread keeps its own copy of the
// scene, built from the document the host started with and kept in step by the same
// patches in the same order; a digest asked for after patch N therefore describes
// the host's scene at sequence number N.
//
// Each digest is delivered on the worker's thread; the host posts it to its own.
// Patches the copy cannot apply in full log their warnings a second time, from this
// thread, as the host's own scene does. Destruction waits for the job in hand.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include <QString>
#include <nlohmann/json.hpp>

#include <orvane/collab/Export.h>

namespace orvane {
class Scene;
}

namespace orvane::collab {

class ORVANE_COLLAB_API SceneDigestWorker {
public:
    // Called on the worker's thread with the sequence number a digest was asked for.
    using Delivery = std::function<void(std::uint64_t seq, const QString& digest)>;

    SceneDigestWorker(nlohmann::json document, Delivery deliver);
    ~SceneDigestWorker();
    SceneDigestWorker(const SceneDigestWorker&) = delete;
    SceneDigestWorker& operator=(const SceneDigestWorker&) = delete;

    // Both return at once; the work is queued in call order. `patch` is a patch as
    // the host relays it (ScenePatch::toJson).
    void apply(nlohmann::json patch);
    void request(std::uint64_t seq);

    // How many digests were computed so far, and on which thread.
    int computed() const;
    std::thread::id threadId() const { return thread_.get_id(); }

private:
    struct DigestRequest {
        std::uint64_t seq;
    };
    using Job = std::variant<nlohmann::json, DigestRequest>;

    void run(nlohmann::json document);

    Delivery deliver_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    int computed_ = 0;
    std::thread thread_; // last, so that it starts once everything else exists
};

} // namespace orvane::collab
